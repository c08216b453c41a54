#include "app/ControlAdaptor.h"

#include "app/ControlNames.h"

#include <QDBusError>

namespace lumadeck {

ControlAdaptor::ControlAdaptor(QObject *parent)
    : QDBusAbstractAdaptor(parent)
{}

template<typename Handler, typename... Args>
void ControlAdaptor::run(const Handler &handler, Args &&...args)
{
    if (handler) {
        handler(std::forward<Args>(args)...);
        return;
    }
    // Only reachable while start-up runs a nested event loop (an alert
    // about unreadable settings); the caller may simply try again.
    if (calledFromDBus())
        sendErrorReply(QDBusError::Failed, QStringLiteral("Lumadeck is still starting; try again in a moment."));
}

void ControlAdaptor::Toggle()
{
    run(m_commands.toggle);
}

void ControlAdaptor::Show()
{
    run(m_commands.show);
}

void ControlAdaptor::Hide()
{
    run(m_commands.hide);
}

void ControlAdaptor::ShowPage(const QString &page)
{
    const QStringList pages = control::pageNames();
    const qsizetype index = pages.indexOf(page);
    if (index < 0) {
        sendErrorReply(QDBusError::InvalidArgs,
                       QStringLiteral("Unknown page \"%1\". Pages: %2").arg(page, pages.join(QStringLiteral(", "))));
        return;
    }
    run(m_commands.showPage, int(index));
}

void ControlAdaptor::ShowPreferences(const QString &pane)
{
    const QStringList panes = control::paneNames();
    if (!pane.isEmpty() && !panes.contains(pane)) {
        sendErrorReply(
            QDBusError::InvalidArgs,
            QStringLiteral("Unknown preferences pane \"%1\". Panes: %2").arg(pane, panes.join(QStringLiteral(", "))));
        return;
    }
    run(m_commands.showPreferences, pane);
}

} // namespace lumadeck
