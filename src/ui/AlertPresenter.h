#pragma once

namespace lumadeck {

// Installs the widget presenter of the alert helper: an application-modal
// message box with one "OK" button. Call once the QApplication exists.
void installWidgetAlertPresenter();

} // namespace lumadeck
