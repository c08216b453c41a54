#pragma once

#include "platform/GammaRamps.h"

#include <xcb/randr.h>
#include <xcb/xcb.h>

namespace lumadeck {

// The gamma ramps of one CRTC through the X RandR extension: the CRTC that
// drives the output of the given name, or the first active CRTC when the
// name matches none (or is empty). The connection is not owned.
class XRandrGamma final : public GammaDevice
{
public:
    XRandrGamma(xcb_connection_t *connection, const QString &outputName);

    // The connection Qt's xcb platform uses, or nullptr off X11.
    static xcb_connection_t *applicationConnection();

    bool isValid() const { return m_crtc != XCB_NONE && m_size > 0; }
    QString name() const override { return m_name; }
    int rampSize() const override { return m_size; }
    std::optional<GammaRamps> read() const override;
    bool write(const GammaRamps &ramps) override;

private:
    xcb_connection_t *m_connection;
    xcb_randr_crtc_t m_crtc = XCB_NONE;
    int m_size = 0;
    QString m_name;
};

} // namespace lumadeck
