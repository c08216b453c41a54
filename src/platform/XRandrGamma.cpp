/*
 * Reads and writes the gamma ramps of one CRTC through RandR. The constructor picks the CRTC that
 * drives the named output, or the first active output when no active output has that name, and
 * records its gamma size. read and write then exchange whole red, green and blue ramps of exactly
 * that size. When the constructor finds no connection, screen, resources or active output, the
 * object is left without a CRTC.
 */
#include "platform/XRandrGamma.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <cstdlib>
#include <memory>

namespace lumadeck {

namespace {

struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};
template<typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

} // namespace

xcb_connection_t *XRandrGamma::applicationConnection()
{
    auto *native = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return native ? native->connection() : nullptr;
}

XRandrGamma::XRandrGamma(xcb_connection_t *connection, const QString &outputName)
    : m_connection(connection)
{
    if (!m_connection || xcb_connection_has_error(m_connection))
        return;
    const xcb_setup_t *setup = xcb_get_setup(m_connection);
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    if (!screens.rem)
        return;
    // Only the first screen's root is used.
    const xcb_window_t root = screens.data->root;

    // The current resources come from the server's cached state and do not make it probe the
    // outputs.
    const Reply<xcb_randr_get_screen_resources_current_reply_t> resources(xcb_randr_get_screen_resources_current_reply(
        m_connection, xcb_randr_get_screen_resources_current(m_connection, root), nullptr));
    if (!resources)
        return;
    const xcb_randr_output_t *outputs = xcb_randr_get_screen_resources_current_outputs(resources.get());
    const int outputCount = xcb_randr_get_screen_resources_current_outputs_length(resources.get());
    xcb_randr_crtc_t first = XCB_NONE;
    QString firstName;
    for (int i = 0; i < outputCount; ++i) {
        const Reply<xcb_randr_get_output_info_reply_t> info(xcb_randr_get_output_info_reply(
            m_connection, xcb_randr_get_output_info(m_connection, outputs[i], resources->config_timestamp), nullptr));
        // Outputs without a CRTC are not active and are skipped.
        if (!info || info->crtc == XCB_NONE)
            continue;
        const QString name =
            QString::fromUtf8(reinterpret_cast<const char *>(xcb_randr_get_output_info_name(info.get())),
                              xcb_randr_get_output_info_name_length(info.get()));
        // The first active output is kept as the fallback, for example when outputName names a
        // disabled output.
        if (first == XCB_NONE) {
            first = info->crtc;
            firstName = name;
        }
        if (name == outputName) {
            m_crtc = info->crtc;
            m_name = name;
            break;
        }
    }
    if (m_crtc == XCB_NONE) {
        m_crtc = first;
        m_name = firstName;
    }
    if (m_crtc == XCB_NONE)
        return;
    const Reply<xcb_randr_get_crtc_gamma_size_reply_t> size(xcb_randr_get_crtc_gamma_size_reply(
        m_connection, xcb_randr_get_crtc_gamma_size(m_connection, m_crtc), nullptr));
    // A failed size reply leaves the size at 0.
    m_size = size ? size->size : 0;
}

std::optional<GammaRamps> XRandrGamma::read() const
{
    if (!isValid())
        return std::nullopt;
    const Reply<xcb_randr_get_crtc_gamma_reply_t> reply(
        xcb_randr_get_crtc_gamma_reply(m_connection, xcb_randr_get_crtc_gamma(m_connection, m_crtc), nullptr));
    // A reply whose size differs from the one recorded at construction is refused.
    if (!reply || reply->size != m_size)
        return std::nullopt;
    const auto channel = [&](const uint16_t *data, int length) {
        // Each channel is cut to m_size entries.
        return QList<quint16>(data, data + qMin(length, m_size));
    };
    GammaRamps ramps{
        channel(xcb_randr_get_crtc_gamma_red(reply.get()), xcb_randr_get_crtc_gamma_red_length(reply.get())),
        channel(xcb_randr_get_crtc_gamma_green(reply.get()), xcb_randr_get_crtc_gamma_green_length(reply.get())),
        channel(xcb_randr_get_crtc_gamma_blue(reply.get()), xcb_randr_get_crtc_gamma_blue_length(reply.get()))};
    if (!ramps.isValid() || ramps.size() != m_size)
        return std::nullopt;
    return ramps;
}

bool XRandrGamma::write(const GammaRamps &ramps)
{
    if (!isValid() || !ramps.isValid() || ramps.size() != m_size)
        return false;
    // The checked request waits for the server's answer, so an X error such as a rejected ramp
    // turns into false.
    const xcb_void_cookie_t cookie = xcb_randr_set_crtc_gamma_checked(
        m_connection, m_crtc, quint16(m_size), ramps.red.constData(), ramps.green.constData(), ramps.blue.constData());
    const Reply<xcb_generic_error_t> error(xcb_request_check(m_connection, cookie));
    return !error;
}

} // namespace lumadeck
