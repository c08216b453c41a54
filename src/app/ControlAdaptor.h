#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusContext>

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
class ControlAdaptor final : public QDBusAbstractAdaptor, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.pelmora.Lumadeck")
    Q_DISABLE_COPY_MOVE(ControlAdaptor)

public:
    explicit ControlAdaptor(QObject *parent);

    void setCommands(ApplicationCommands commands) { m_commands = std::move(commands); }

public Q_SLOTS:
    void Toggle();
    void Show();
    void Hide();
    void ShowPage(const QString &page);
    void ShowPreferences(const QString &pane);

private:
    // Runs handler, or answers the call with an error when it is missing.
    template<typename Handler, typename... Args>
    void run(const Handler &handler, Args &&...args);

    ApplicationCommands m_commands;
};

} // namespace lumadeck
