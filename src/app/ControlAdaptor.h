#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>

#include <functional>

namespace lumadeck {

// What the running instance does when asked over the bus (the command line,
// a key binding of the desktop). Each handler may be missing while start-up
// runs; a call then fails with a message saying so.
struct ApplicationCommands {
    std::function<void()> toggle;
    std::function<void()> show;
    std::function<void()> hide;
    std::function<void(int page)> showPage;
    // pane is one of control::paneNames(), or empty for the pane last shown.
    std::function<void(const QString &pane)> showPreferences;
};

// The public control interface, org.pelmora.Lumadeck:
//   Toggle(), Show(), Hide()   the panel
//   ShowPage(s page)           "controls" or "stats"; opens the panel
//   ShowPreferences(s pane)    "general", "display", "theme", "about", or ""
//                              for the pane last shown
// An unknown page or pane is an org.freedesktop.DBus.Error.InvalidArgs
// error whose message lists the names that exist.
class ControlAdaptor final : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.pelmora.Lumadeck")
    Q_DISABLE_COPY_MOVE(ControlAdaptor)

public:
    // Registered with parent on bus, which carries the error replies.
    ControlAdaptor(QDBusConnection bus, QObject *parent);

    void setCommands(ApplicationCommands commands) { m_commands = std::move(commands); }

    // The trailing message is the call itself, which QtDBus hands over
    // without listing it in the interface.
public Q_SLOTS:
    void Toggle(const QDBusMessage &call);
    void Show(const QDBusMessage &call);
    void Hide(const QDBusMessage &call);
    void ShowPage(const QString &page, const QDBusMessage &call);
    void ShowPreferences(const QString &pane, const QDBusMessage &call);

private:
    // Runs handler, or answers the call with an error when it is missing.
    template<typename Handler, typename... Args>
    void run(const QDBusMessage &call, const Handler &handler, Args &&...args);
    void refuse(const QDBusMessage &call, QDBusError::ErrorType type, const QString &message);

    QDBusConnection m_bus;
    ApplicationCommands m_commands;
};

} // namespace lumadeck
