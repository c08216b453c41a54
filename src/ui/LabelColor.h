#pragma once

#include "core/Color.h"

class QLabel;

namespace lumadeck {

// Shared by the themed labels: draw the label's text in the colour, now.
void setLabelTextColor(QLabel *label, const Color &color);

} // namespace lumadeck
