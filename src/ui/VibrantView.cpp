/*
 * Constructs the container with automatic background filling switched off.
 */
#include "ui/VibrantView.h"

namespace lumadeck {

VibrantView::VibrantView(QWidget *parent)
    : QWidget(parent)
{
    setAutoFillBackground(false);
}

} // namespace lumadeck
