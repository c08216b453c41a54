/*
 * Implements Do Not Disturb for five notification servers, turning each server's own setting into
 * the shared stateRead(), failed() and lost() signals. The GNOME and mako backends run the
 * gsettings and makoctl tools through runProcess. The KDE, dunst and swaync backends use the D-Bus
 * helpers. Each start() arranges to hear about changes and also takes a first reading. A second
 * start() does nothing, because of m_started, a monitor that is already running, or a poll timer
 * that is already active. setOn() only reports refusals itself; the new state comes back as a
 * normal reading.
 */
#include "platform/DndBackends.h"

#include "platform/ChildProcess.h"
#include "platform/DBusCalls.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QLoggingCategory>

#include <optional>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcDnd, "lumadeck.dnd")

namespace lumadeck {

namespace {

// KDE and dunst both listen for PropertiesChanged on this bus name and path. dunst keeps its own
// property there, under its own interface.
const QString notificationsService = u"org.freedesktop.Notifications"_s;
const QString notificationsPath = u"/org/freedesktop/Notifications"_s;
const QString notificationsInterface = u"org.freedesktop.Notifications"_s;
const QString propertiesInterface = u"org.freedesktop.DBus.Properties"_s;

const QString gnomeSchema = u"org.gnome.desktop.notifications"_s;
const QString gnomeKey = u"show-banners"_s;

const QString dunstInterface = u"org.dunstproject.cmd0"_s;
const QString dunstPaused = u"paused"_s;

const QString swayncService = u"org.erikreider.swaync.cc"_s;
const QString swayncPath = u"/org/erikreider/swaync/cc"_s;
const QString swayncInterface = u"org.erikreider.swaync.cc"_s;

// gsettings prints a boolean as "true" or "false".
std::optional<bool> gvariantBool(const QByteArray &text)
{
    // Trimming drops the newline that gsettings prints. Any other word, or no output at all, gives
    // nullopt, and callers treat that as unreadable.
    const QByteArray word = text.trimmed();
    if (word == "true")
        return true;
    if (word == "false")
        return false;
    return std::nullopt;
}

} // namespace

// GNOME

GnomeDnd::GnomeDnd(const QString &gsettings, QObject *parent)
    : DndBackend(parent)
    , m_gsettings(gsettings)
{
    // Output can arrive in pieces at any moment; monitorOutput() puts it back into lines before
    // parsing.
    connect(&m_monitor, &QProcess::readyReadStandardOutput, this, &GnomeDnd::monitorOutput);
    // The first reading waits for the monitor to start. If the tool cannot start, read() never
    // runs and errorOccurred reports the loss instead.
    connect(&m_monitor, &QProcess::started, this, &GnomeDnd::read);
    // Only a failure to start counts here. A monitor that crashes later still emits finished, and
    // the handler below reports it.
    connect(&m_monitor, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart && !m_lost) {
            m_lost = true;
            Q_EMIT lost(tr("The gsettings tool is missing, so GNOME's Do Not Disturb cannot be followed."));
        }
    });
    // Setting m_lost also keeps start() from launching the monitor again.
    connect(&m_monitor, &QProcess::finished, this, [this] {
        // The monitor runs as long as the session bus does.
        if (!m_lost) {
            m_lost = true;
            Q_EMIT lost(tr("GNOME's notification settings can no longer be followed."));
        }
    });
}

GnomeDnd::~GnomeDnd()
{
    // Disconnecting first means the kill below cannot reach the finished handler and emit lost()
    // from a half-destroyed object.
    m_monitor.disconnect(this);
    if (m_monitor.state() != QProcess::NotRunning) {
        m_monitor.kill();
        // Waits up to one second so the child process has exited before the QProcess member is
        // destroyed.
        m_monitor.waitForFinished(1000);
    }
}

void GnomeDnd::start()
{
    // After a loss the backend stays stopped, and no new monitor is started.
    if (m_monitor.state() != QProcess::NotRunning || m_lost)
        return;
    // Changes are followed from before the first reading, so none falls
    // between the two.
    m_monitor.start(m_gsettings, {u"monitor"_s, gnomeSchema, gnomeKey});
}

void GnomeDnd::read()
{
    // A failed run, or output other than true/false, means the key is unreadable. m_lost ensures
    // lost() is emitted only once for this backend.
    runProcess(m_gsettings, {u"get"_s, gnomeSchema, gnomeKey}, this, [this](const ProcessResult &result) {
        const std::optional<bool> shown = result.ok() ? gvariantBool(result.output) : std::nullopt;
        if (!shown) {
            if (!m_lost) {
                m_lost = true;
                qCWarning(lcDnd) << "GNOME notification settings unreadable:" << result.failure(m_gsettings);
                Q_EMIT lost(tr("GNOME's notification settings are not installed."));
            }
            return;
        }
        // The key says whether banners are shown, so its value is inverted: show-banners false
        // gives stateRead(true).
        Q_EMIT stateRead(!*shown);
    });
}

void GnomeDnd::monitorOutput()
{
    // m_pending holds any unfinished line until its newline arrives. For example, "show-ban" then
    // "ners: true\n" is parsed once, as one line.
    m_pending += m_monitor.readAllStandardOutput();
    qsizetype end;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QByteArray line = m_pending.left(end);
        m_pending.remove(0, end + 1);
        // "show-banners: false"
        const qsizetype colon = line.indexOf(':');
        // Lines for any other key are skipped; only the text before the colon is compared.
        if (colon < 0 || line.left(colon).trimmed() != gnomeKey.toLatin1())
            continue;
        // A value that is not true/false is ignored, and no loss is reported for it.
        if (const std::optional<bool> shown = gvariantBool(line.mid(colon + 1)))
            Q_EMIT stateRead(!*shown);
    }
}

void GnomeDnd::setOn(bool on)
{
    // Inverted as in read(): switching Do Not Disturb on writes show-banners false. The new value
    // is expected back through the running monitor, so success emits nothing here.
    runProcess(m_gsettings, {u"set"_s, gnomeSchema, gnomeKey, on ? u"false"_s : u"true"_s}, this,
               [this](const ProcessResult &result) {
                   if (!result.ok())
                       Q_EMIT failed(result.failure(m_gsettings));
               });
}

// KDE

KdeDnd::KdeDnd(const QDBusConnection &bus, QObject *parent)
    : DndBackend(parent)
    , m_bus(bus)
{}

KdeDnd::~KdeDnd()
{
    // The connection was made only if start() ran, so it is removed only then.
    if (m_started) {
        m_bus.disconnect(notificationsService, notificationsPath, propertiesInterface, u"PropertiesChanged"_s, this,
                         SLOT(propertiesChanged(QDBusMessage)));
    }
    // An inhibition of ours ends with this backend (the server also ends it
    // when the connection closes).
    if (m_cookie != 0 && m_bus.isConnected()) {
        // send() waits for no reply, because the backend is being destroyed.
        m_bus.send(dbus::methodCall(notificationsService, notificationsPath, notificationsInterface, u"UnInhibit"_s,
                                    {m_cookie}));
    }
}

void KdeDnd::start()
{
    if (m_started)
        return;
    m_started = true;
    // Subscribing before the first read means a change made while the read is in flight is still
    // heard.
    m_bus.connect(notificationsService, notificationsPath, propertiesInterface, u"PropertiesChanged"_s, this,
                  SLOT(propertiesChanged(QDBusMessage)));
    read();
}

void KdeDnd::read()
{
    // Anything other than a bool value for Inhibited means the server lacks the property, and the
    // backend reports itself lost.
    dbus::callAsync(m_bus,
                    dbus::propertyGet(notificationsService, notificationsPath, notificationsInterface, u"Inhibited"_s),
                    this, [this](const QDBusMessage &reply) {
                        const QVariant value = dbus::propertyValue(reply);
                        if (value.metaType() != QMetaType::fromType<bool>()) {
                            Q_EMIT lost(tr("This version of Plasma does not let other programs hold notifications "
                                           "back."));
                            return;
                        }
                        m_inhibited = value.toBool();
                        Q_EMIT stateRead(m_inhibited);
                    });
}

void KdeDnd::propertiesChanged(const QDBusMessage &message)
{
    // Argument 0 of PropertiesChanged is the interface whose properties changed; other interfaces
    // on the same object are ignored.
    if (message.arguments().value(0).toString() != notificationsInterface)
        return;
    // Argument 1 holds the changed values and argument 2 the names of properties invalidated
    // without a value. An invalidated Inhibited is fetched again with read().
    const QVariantMap changed = dbus::propertyMap(message, 1);
    if (changed.contains(u"Inhibited"_s)) {
        m_inhibited = changed.value(u"Inhibited"_s).toBool();
        Q_EMIT stateRead(m_inhibited);
    } else if (message.arguments().value(2).toStringList().contains(u"Inhibited"_s)) {
        read();
    }
}

void KdeDnd::setOn(bool on)
{
    if (on) {
        // Only one inhibition of ours is held at a time; while its cookie is kept, a further
        // setOn(true) does nothing.
        if (m_cookie != 0)
            return;
        dbus::callAsync(m_bus,
                        dbus::methodCall(notificationsService, notificationsPath, notificationsInterface, u"Inhibit"_s,
                                         {u"org.pelmora.Lumadeck"_s, tr("Do Not Disturb"), QVariantMap()}),
                        this, [this](const QDBusMessage &reply) {
                            if (dbus::isError(reply)) {
                                Q_EMIT failed(dbus::plainError(reply));
                                return;
                            }
                            // The cookie in the reply is the only way to release this inhibition
                            // later. The state itself arrives through PropertiesChanged.
                            m_cookie = reply.arguments().value(0).toUInt();
                        });
        return;
    }
    // Without a cookie of ours there is no inhibition this backend can release.
    if (m_cookie == 0) {
        Q_EMIT failed(tr("Another program holds notifications back; Do Not Disturb can only be switched off there."));
        return;
    }
    // The cookie is cleared before the reply comes back. A repeated setOn(false) therefore sends
    // no second UnInhibit, and a following setOn(true) asks for a fresh inhibition.
    const quint32 cookie = m_cookie;
    m_cookie = 0;
    dbus::callAsync(
        m_bus,
        dbus::methodCall(notificationsService, notificationsPath, notificationsInterface, u"UnInhibit"_s, {cookie}),
        this, [this](const QDBusMessage &reply) {
            if (dbus::isError(reply))
                Q_EMIT failed(dbus::plainError(reply));
        });
}

// dunst

DunstDnd::DunstDnd(const QDBusConnection &bus, QObject *parent)
    : DndBackend(parent)
    , m_bus(bus)
{}

DunstDnd::~DunstDnd()
{
    if (m_started) {
        m_bus.disconnect(notificationsService, notificationsPath, propertiesInterface, u"PropertiesChanged"_s, this,
                         SLOT(propertiesChanged(QDBusMessage)));
    }
}

void DunstDnd::start()
{
    if (m_started)
        return;
    m_started = true;
    m_bus.connect(notificationsService, notificationsPath, propertiesInterface, u"PropertiesChanged"_s, this,
                  SLOT(propertiesChanged(QDBusMessage)));
    // The value of paused is passed on as it is (paused true means Do Not Disturb is on). A value
    // that is not a bool means the property is missing, and the backend is lost.
    dbus::callAsync(m_bus, dbus::propertyGet(notificationsService, notificationsPath, dunstInterface, dunstPaused),
                    this, [this](const QDBusMessage &reply) {
                        const QVariant value = dbus::propertyValue(reply);
                        if (value.metaType() != QMetaType::fromType<bool>()) {
                            // dunst before 1.5 could only be paused by signals.
                            Q_EMIT lost(tr("This version of dunst cannot be paused over the bus."));
                            return;
                        }
                        Q_EMIT stateRead(value.toBool());
                    });
}

void DunstDnd::propertiesChanged(const QDBusMessage &message)
{
    // PropertiesChanged for the notifications interface on the same path also arrives here and is
    // skipped.
    if (message.arguments().value(0).toString() != dunstInterface)
        return;
    const QVariantMap changed = dbus::propertyMap(message, 1);
    const QVariant paused = changed.value(dunstPaused);
    // A change that leaves out paused, or gives it a non-bool value, emits nothing. An invalidated
    // paused is not fetched again.
    if (paused.metaType() == QMetaType::fromType<bool>())
        Q_EMIT stateRead(paused.toBool());
}

void DunstDnd::setOn(bool on)
{
    // Only errors are reported here; the new value is announced through PropertiesChanged.
    dbus::callAsync(m_bus, dbus::propertySet(notificationsService, notificationsPath, dunstInterface, dunstPaused, on),
                    this, [this](const QDBusMessage &reply) {
                        if (dbus::isError(reply))
                            Q_EMIT failed(dbus::plainError(reply));
                    });
}

// swaync

SwayncDnd::SwayncDnd(const QDBusConnection &bus, QObject *parent)
    : DndBackend(parent)
    , m_bus(bus)
{}

SwayncDnd::~SwayncDnd()
{
    if (m_started) {
        // Both signal names were connected in start(), so both are disconnected.
        for (const QString &signal : {u"Subscribe"_s, u"SubscribeV2"_s})
            m_bus.disconnect(swayncService, swayncPath, swayncInterface, signal, this, SLOT(subscribed(QDBusMessage)));
    }
}

void SwayncDnd::start()
{
    if (m_started)
        return;
    m_started = true;
    // Versions differ in the signal's name and length; the state is the
    // second argument of each.
    for (const QString &signal : {u"Subscribe"_s, u"SubscribeV2"_s})
        m_bus.connect(swayncService, swayncPath, swayncInterface, signal, this, SLOT(subscribed(QDBusMessage)));
    // Reading after subscribing means no change falls between the two.
    read();
}

void SwayncDnd::read()
{
    dbus::callAsync(m_bus, dbus::methodCall(swayncService, swayncPath, swayncInterface, u"GetDnd"_s), this,
                    [this](const QDBusMessage &reply) {
                        const QVariant value = reply.arguments().value(0);
                        // An error reply or a non-bool answer means the backend is lost. setOn()
                        // calls read() as well, so a later failed answer is also reported as a
                        // loss.
                        if (dbus::isError(reply) || value.metaType() != QMetaType::fromType<bool>()) {
                            Q_EMIT lost(tr("SwayNotificationCenter does not answer about Do Not Disturb."));
                            return;
                        }
                        Q_EMIT stateRead(value.toBool());
                    });
}

void SwayncDnd::subscribed(const QDBusMessage &message)
{
    // Argument 1 is the state in both signal forms; a signal without a bool there is ignored.
    const QVariant dnd = message.arguments().value(1);
    if (dnd.metaType() == QMetaType::fromType<bool>())
        Q_EMIT stateRead(dnd.toBool());
}

void SwayncDnd::setOn(bool on)
{
    dbus::callAsync(m_bus, dbus::methodCall(swayncService, swayncPath, swayncInterface, u"SetDnd"_s, {on}), this,
                    [this](const QDBusMessage &reply) {
                        if (dbus::isError(reply)) {
                            Q_EMIT failed(dbus::plainError(reply));
                            return;
                        }
                        // Not every version signals a change made through
                        // SetDnd.
                        read();
                    });
}

// mako

MakoDnd::MakoDnd(const QString &makoctl, QObject *parent)
    : DndBackend(parent)
    , m_makoctl(makoctl)
{
    // Modes are polled every 2000 ms, because mako announces no change.
    m_poll.setInterval(kPollMs);
    connect(&m_poll, &QTimer::timeout, this, [this] {
        // A tick is skipped while an earlier reading is still running, so a slow makoctl cannot
        // pile up processes. Changes do not set m_reading.
        if (!m_reading)
            runMode({}, false);
    });
}

void MakoDnd::start()
{
    // Calling start() twice, or after a loss, does nothing.
    if (m_poll.isActive() || m_lost)
        return;
    m_poll.start();
    // The first reading happens at once rather than after the first tick.
    runMode({}, false);
}

void MakoDnd::setOn(bool on)
{
    // -a adds the mode and -r removes it. Because makoctl prints the new set, the state is read
    // from the output of the change itself.
    runMode({on ? u"-a"_s : u"-r"_s, kMode}, true);
}

void MakoDnd::runMode(const QStringList &arguments, bool isChange)
{
    if (m_lost)
        return;
    // Only readings mark m_reading; the poll timer checks it.
    if (!isChange)
        m_reading = true;
    // With no arguments, the command is plain "makoctl mode", which lists the active modes.
    runProcess(m_makoctl, QStringList{u"mode"_s} + arguments, this, [this, isChange](const ProcessResult &result) {
        if (!isChange)
            m_reading = false;
        // A failed change is reported through failed(). A reading that could not start makoctl
        // stops polling for good. A reading that ran but failed is only logged, and the next tick
        // tries again.
        if (!result.ok()) {
            if (isChange) {
                Q_EMIT failed(result.failure(m_makoctl));
            } else if (!result.started) {
                m_lost = true;
                m_poll.stop();
                Q_EMIT lost(tr("The makoctl tool is missing, so mako's Do Not Disturb cannot be followed."));
            } else {
                qCWarning(lcDnd) << "makoctl mode:" << result.failure(m_makoctl);
            }
            return;
        }
        // One mode a line, the active ones; a change prints the new set.
        const QList<QByteArray> modes = result.output.split('\n');
        // Each line is trimmed and compared with kMode. For example, "default\ndo-not-disturb\n"
        // gives on = true, and "default\n" gives false.
        bool on = false;
        for (const QByteArray &mode : modes)
            on = on || mode.trimmed() == kMode.toLatin1();
        Q_EMIT stateRead(on);
    });
}

} // namespace lumadeck
