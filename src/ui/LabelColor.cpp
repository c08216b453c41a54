#include "ui/LabelColor.h"

#include <QLabel>

namespace lumadeck {

// The palette is copied, changed and set back; QLabel draws its text in WindowText.
void setLabelTextColor(QLabel *label, const Color &color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color.toQColor());
    label->setPalette(palette);
}

} // namespace lumadeck
