/*
 * Carries out the bus calls of the control interface. Each slot first checks its page or pane name
 * against the lists in ControlNames. It then passes the call to the matching ApplicationCommands
 * handler through run(). When a name is unknown or a handler is not set, refuse() sends an error
 * reply in place of the empty reply. The error names the accepted values.
 */
#include "app/ControlAdaptor.h"

#include "app/ControlNames.h"

namespace lumadeck {

ControlAdaptor::ControlAdaptor(QDBusConnection bus, QObject *parent)
    : QDBusAbstractAdaptor(parent)
    , m_bus(std::move(bus))
{}

template<typename Handler, typename... Args>
void ControlAdaptor::run(const QDBusMessage &call, const Handler &handler, Args &&...args)
{
    // An empty std::function tests false. This is the case until setCommands() supplies a handler.
    if (handler) {
        handler(std::forward<Args>(args)...);
        return;
    }
    // Only reachable while start-up runs a nested event loop (an alert
    // about unreadable settings); the caller may simply try again.
    refuse(call, QDBusError::Failed, QStringLiteral("Lumadeck is still starting; try again in a moment."));
}

void ControlAdaptor::refuse(const QDBusMessage &call, QDBusError::ErrorType type, const QString &message)
{
    // The error replaces the empty reply QtDBus would send on return.
    call.setDelayedReply(true);
    // The reply goes out on m_bus, the connection given to the constructor.
    m_bus.send(call.createErrorReply(type, message));
}

void ControlAdaptor::Toggle(const QDBusMessage &call)
{
    run(call, m_commands.toggle);
}

void ControlAdaptor::Show(const QDBusMessage &call)
{
    run(call, m_commands.show);
}

void ControlAdaptor::Hide(const QDBusMessage &call)
{
    run(call, m_commands.hide);
}

void ControlAdaptor::ShowPage(const QString &page, const QDBusMessage &call)
{
    const QStringList pages = control::pageNames();
    // The position in pageNames() is the page index that showPage expects: "controls" gives 0 and
    // "stats" gives 1.
    const qsizetype index = pages.indexOf(page);
    if (index < 0) {
        refuse(call, QDBusError::InvalidArgs,
               QStringLiteral("Unknown page \"%1\". Pages: %2").arg(page, pages.join(QStringLiteral(", "))));
        return;
    }
    run(call, m_commands.showPage, int(index));
}

void ControlAdaptor::ShowPreferences(const QString &pane, const QDBusMessage &call)
{
    const QStringList panes = control::paneNames();
    // An empty pane passes through to the handler and means the pane last shown.
    if (!pane.isEmpty() && !panes.contains(pane)) {
        refuse(
            call, QDBusError::InvalidArgs,
            QStringLiteral("Unknown preferences pane \"%1\". Panes: %2").arg(pane, panes.join(QStringLiteral(", "))));
        return;
    }
    run(call, m_commands.showPreferences, pane);
}

} // namespace lumadeck
