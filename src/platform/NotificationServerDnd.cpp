/*
 * Switches Do Not Disturb through whichever notification server owns
 * org.freedesktop.Notifications. start() follows that owner and calls identify(), which asks
 * GetServerInformation for the server's name and passes it to choose(). choose() builds the
 * matching backend, wires its signals and starts it. The switch becomes available only after the
 * backend's first stateRead. drop() and a lost backend clear the state and keep a reason, and
 * m_generation discards replies to identify() calls that a newer identify() or drop() has
 * superseded.
 */
#include "platform/NotificationServerDnd.h"

#include "platform/DBusCalls.h"

#include <QLoggingCategory>

using namespace Qt::StringLiterals;

Q_DECLARE_LOGGING_CATEGORY(lcDnd)

namespace lumadeck {

namespace {

const QString notificationsService = u"org.freedesktop.Notifications"_s;
const QString notificationsPath = u"/org/freedesktop/Notifications"_s;

} // namespace

NotificationServerDnd::NotificationServerDnd(const QDBusConnection &sessionBus, Programs programs, QObject *parent)
    : ToggleService(parent)
    , m_bus(sessionBus)
    , m_programs(std::move(programs))
    , m_reason(tr("No notification server is running."))
{}

NotificationServerDnd::NotificationServerDnd(const QDBusConnection &sessionBus, QObject *parent)
    : NotificationServerDnd(sessionBus, Programs(), parent)
{}

NotificationServerDnd::~NotificationServerDnd() = default;

NotificationServerDnd::Server NotificationServerDnd::serverFor(const QString &name)
{
    // Matching ignores case and surrounding whitespace but is otherwise exact: " Dunst\n" gives
    // Dunst, "dunst2" gives Unknown and an empty name gives None.
    const QString n = name.trimmed().toLower();
    if (n.isEmpty())
        return Server::None;
    if (n == u"gnome-shell"_s)
        return Server::Gnome;
    if (n == u"plasma"_s)
        return Server::Kde;
    if (n == u"dunst"_s)
        return Server::Dunst;
    if (n == u"swaynotificationcenter"_s)
        return Server::Swaync;
    if (n == u"mako"_s)
        return Server::Mako;
    return Server::Unknown;
}

void NotificationServerDnd::start()
{
    if (m_started)
        return;
    m_started = true;
    if (!m_bus.isConnected()) {
        drop(tr("There is no session bus."));
        return;
    }
    dbus::followOwner(m_watcher, m_bus, notificationsService, this, [this](bool present) {
        if (present)
            identify();
        else
            drop(tr("No notification server is running."));
    });
    // The server may already be on the bus, so it is identified at once rather than waiting for
    // the watcher.
    identify();
}

void NotificationServerDnd::identify()
{
    const quint64 generation = ++m_generation;
    dbus::callAsync(
        m_bus,
        dbus::methodCall(notificationsService, notificationsPath, notificationsService, u"GetServerInformation"_s),
        this, [this, generation](const QDBusMessage &reply) {
            // A reply to an earlier identify(), or one that arrived after drop(), must not install
            // a backend.
            if (generation != m_generation)
                return;
            if (dbus::isError(reply)) {
                if (!dbus::isMissing(reply))
                    qCWarning(lcDnd) << "notification server:" << dbus::plainError(reply);
                drop(tr("No notification server is running."));
                return;
            }
            // The first value GetServerInformation returns is the server's name.
            choose(reply.arguments().value(0).toString());
        });
}

void NotificationServerDnd::choose(const QString &name)
{
    // The old backend is destroyed first, and its on/off state is forgotten until the new backend
    // reads its own.
    m_backend.reset();
    m_known = false;
    m_on = false;
    m_serverName = name;
    m_server = serverFor(name);
    m_backend = makeBackend(m_server);
    // None and Unknown have no backend: the switch stays unavailable with a reason naming the
    // server.
    if (!m_backend) {
        m_reason = tr("Do Not Disturb of the notification server \"%1\" cannot be switched from here.").arg(name);
        notifyIfChanged();
        return;
    }
    // Shown as the reason until the backend's first stateRead makes the switch available.
    m_reason = tr("Waiting for the notification server \"%1\".").arg(name);
    DndBackend *backend = m_backend.get();
    connect(backend, &DndBackend::stateRead, this, [this](bool on) {
        m_known = true;
        m_on = on;
        m_reason.clear();
        notifyIfChanged();
    });
    connect(backend, &DndBackend::failed, this, &ToggleService::failed);
    // m_server and m_serverName are kept, so server() still names the server whose backend was
    // lost.
    connect(backend, &DndBackend::lost, this, [this](const QString &reason) {
        qCWarning(lcDnd) << "Do Not Disturb of" << m_serverName << "unavailable:" << reason;
        // Destroyed later: the backend is still emitting.
        m_backend.release()->deleteLater();
        m_known = false;
        m_on = false;
        m_reason = reason;
        notifyIfChanged();
    });
    // Signals are connected before start(), so a state the backend reports during start() is not
    // missed.
    notifyIfChanged();
    backend->start();
}

void NotificationServerDnd::drop(const QString &reason)
{
    // A GetServerInformation reply still on its way can no longer call choose().
    ++m_generation;
    m_backend.reset();
    m_server = Server::None;
    m_serverName.clear();
    m_known = false;
    m_on = false;
    m_reason = reason;
    notifyIfChanged();
}

std::unique_ptr<DndBackend> NotificationServerDnd::makeBackend(Server server)
{
    switch (server) {
    // The GNOME and mako backends run helper programs; the others talk over the session bus.
    case Server::Gnome: return std::make_unique<GnomeDnd>(m_programs.gsettings);
    case Server::Kde: return std::make_unique<KdeDnd>(m_bus);
    case Server::Dunst: return std::make_unique<DunstDnd>(m_bus);
    case Server::Swaync: return std::make_unique<SwayncDnd>(m_bus);
    case Server::Mako: return std::make_unique<MakoDnd>(m_programs.makoctl);
    case Server::None:
    case Server::Unknown: break;
    }
    return nullptr;
}

void NotificationServerDnd::setOn(bool on)
{
    if (!isAvailable()) {
        Q_EMIT failed(unavailableReason());
        return;
    }
    // The result comes back through the backend's stateRead or failed, not from this call.
    m_backend->setOn(on);
}

} // namespace lumadeck
