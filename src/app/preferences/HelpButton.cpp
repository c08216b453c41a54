/*
 * A "?" tool button that, when clicked, asks the desktop to open the documentation address and
 * shows a critical alert if nothing can open it.
 */
#include "app/preferences/HelpButton.h"

#include "core/Alerts.h"

#include <QDesktopServices>
#include <QUrl>

namespace lumadeck {

HelpButton::HelpButton(QWidget *parent)
    : QToolButton(parent)
{
    setText(QStringLiteral("?"));
    setIcon(QIcon::fromTheme(QStringLiteral("help-contents")));
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setAccessibleName(tr("Help"));
    setToolTip(tr("Open the Lumadeck documentation"));
    connect(this, &QToolButton::clicked, this, &HelpButton::helpPress);
}

void HelpButton::helpPress()
{
    const QUrl url(kDocumentationUrl);
    // openUrl() returns false when no handler could be started, so the alert quotes the address
    // for the user to open by hand.
    if (!QDesktopServices::openUrl(url))
        Alerts::showWithTitle(tr("Error"),
                              tr("No web browser could be started. The documentation is at %1").arg(url.toString()),
                              AlertStyle::Critical);
}

} // namespace lumadeck
