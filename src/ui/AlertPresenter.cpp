#include "ui/AlertPresenter.h"

#include "core/Alerts.h"

#include <QMessageBox>

namespace lumadeck {

void installWidgetAlertPresenter()
{
    Alerts::setPresenter([](const QString &title, const QString &message, AlertStyle style) {
        auto *box = new QMessageBox(style == AlertStyle::Critical ? QMessageBox::Critical : QMessageBox::Information,
                                    title, title, QMessageBox::Ok);
        box->setInformativeText(message);
        box->setAccessibleName(title);
        box->setAccessibleDescription(message);
        box->setAttribute(Qt::WA_DeleteOnClose);
        // Modal for the whole application, but shown without a nested event
        // loop so that timers and bus calls keep running behind it.
        box->setWindowModality(Qt::ApplicationModal);
        box->show();
    });
}

} // namespace lumadeck
