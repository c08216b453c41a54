/*
 * Maps a theme material to the panel background colour, falling back to the light colour for
 * unknown values, and lowers alpha only when translucency is requested.
 */
#include "panel/PanelMaterial.h"

#include "themes/Theme.h"

namespace lumadeck::panel {

QColor materialColor(int materialValue, bool translucent)
{
    QColor color;
    switch (materialValue) {
    case material::MediumLight: color = QColor(0xdd, 0xdd, 0xdd); break;
    case material::Dark: color = QColor(0x3a, 0x3a, 0x3c); break;
    case material::UltraDark: color = QColor(0x1e, 0x1e, 0x20); break;
    case material::Light:
    default: color = QColor(0xf0, 0xf0, 0xf0); break;
    }
    if (translucent)
        color.setAlpha(kTranslucentAlpha);
    return color;
}

} // namespace lumadeck::panel
