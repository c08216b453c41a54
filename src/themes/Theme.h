#pragma once

#include "core/Color.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace lumadeck {

// How the edges of the statistics graphs are drawn. The values are the
// integers stored in theme dictionaries; 2 is not used.
enum class BorderStyle : int {
    lighter = 0, // graph colour tinted lighter, alpha 1
    darker = 1,  // graph colour tinted darker, alpha 1
    none = 3,    // no edge (clear)
};

// "Lighter", "Darker" or "None", as the theme editor titles them.
QString borderStyleTitle(BorderStyle style);

// Raw values of the panel background material. Other stored integers pass
// through unchanged.
namespace material {
inline constexpr int Light = 1;
inline constexpr int Dark = 2;
inline constexpr int MediumLight = 8;
inline constexpr int UltraDark = 9;
} // namespace material

// The complete look of the panel: background material, vibrancy switch,
// eleven colours, graph-edge style, and the identity fields used to match
// stored, downloaded and uploaded copies.
//
// Themes are values; the theme store shares them as ThemePtr so that the
// editor, the store and every view see the same object.
//
// Three colours have an effective (read) value that differs from what is
// stored: panelColor() is clear while vibrancy is on, and labelColor() /
// secondaryLabelColor() go through vibrantColor() or nonVibrantColor() by
// the vibrancy switch. Their setters write the stored value only; the
// stored*() accessors read it back.
class Theme
{
public:
    // Plain construction: every field at its default.
    Theme();

    // The four built-in themes, fresh objects each call, in store order.
    static Theme light();
    static Theme lightGlass();
    static Theme dark();
    static Theme darkGlass();
    static QList<Theme> builtInThemes();

    // Loads a theme from its dictionary form. Each field is taken only when
    // its value is present and usable; anything else leaves that field at
    // its default, so loading never fails as a whole. When problems is given,
    // it receives one line per key that was present but could not be used.
    static Theme fromDictionary(const QJsonObject &dictionary, QStringList *problems = nullptr);
    // The dictionary form (nineteen keys), with the effective values of the
    // three derived colours.
    QJsonObject dictionary() const;

    // Equality of identity, colours (effective values), style and dates.
    // The author does not take part.
    bool isEqual(const Theme &other) const;
    friend bool operator==(const Theme &a, const Theme &b) { return a.isEqual(b); }

    // 1.0 for the built-in themes, none for any other theme. Not stored.
    std::optional<double> version() const { return m_version; }

    QString id() const { return m_id; }
    void setId(const QString &id) { m_id = id; }
    // Seconds since 1970-01-01 00:00 UTC.
    double createdAt() const { return m_createdAt; }
    void setCreatedAt(double seconds) { m_createdAt = seconds; }
    double updatedAt() const { return m_updatedAt; }
    void setUpdatedAt(double seconds) { m_updatedAt = seconds; }
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    QString author() const { return m_author; }
    void setAuthor(const QString &author) { m_author = author; }
    int material() const { return m_material; }
    void setMaterial(int material) { m_material = material; }

    Color tintColor() const { return m_tintColor; }
    void setTintColor(const Color &color) { m_tintColor = color; }
    Color controlColor() const { return m_controlColor; }
    void setControlColor(const Color &color) { m_controlColor = color; }
    Color activeColor() const { return m_activeColor; }
    void setActiveColor(const Color &color) { m_activeColor = color; }
    Color buttonColor() const { return m_buttonColor; }
    void setButtonColor(const Color &color) { m_buttonColor = color; }
    Color buttonDetailColor() const { return m_buttonDetailColor; }
    void setButtonDetailColor(const Color &color) { m_buttonDetailColor = color; }
    Color activeButtonDetailColor() const { return m_activeButtonDetailColor; }
    void setActiveButtonDetailColor(const Color &color) { m_activeButtonDetailColor = color; }
    Color knobColor() const { return m_knobColor; }
    void setKnobColor(const Color &color) { m_knobColor = color; }
    Color graphColor() const { return m_graphColor; }
    void setGraphColor(const Color &color) { m_graphColor = color; }

    BorderStyle graphBorderStyle() const { return m_graphBorderStyle; }
    void setGraphBorderStyle(BorderStyle style) { m_graphBorderStyle = style; }
    bool enableVibrancy() const { return m_enableVibrancy; }
    void setEnableVibrancy(bool enable) { m_enableVibrancy = enable; }

    // Effective values (see the class comment).
    Color panelColor() const;
    Color labelColor() const;
    Color secondaryLabelColor() const;
    void setPanelColor(const Color &color) { m_panelColor = color; }
    void setLabelColor(const Color &color) { m_labelColor = color; }
    void setSecondaryLabelColor(const Color &color) { m_secondaryLabelColor = color; }
    Color storedPanelColor() const { return m_panelColor; }
    Color storedLabelColor() const { return m_labelColor; }
    Color storedSecondaryLabelColor() const { return m_secondaryLabelColor; }

    // The effective label colours as a view draws them on this theme's
    // material (see resolvedLabelColor()).
    Color resolvedLabelColor() const { return resolvedLabelColor(labelColor(), m_material); }
    Color resolvedSecondaryLabelColor() const { return resolvedLabelColor(secondaryLabelColor(), m_material); }

    // A colour as used while vibrancy is on: black at alpha 0.5 or 0.85
    // (alpha rounded to two decimals) becomes the platform secondary label or
    // label colour; anything else is returned unchanged.
    static Color vibrantColor(const Color &color);
    // A colour as used while vibrancy is off: black at exactly alpha 0.5 or
    // 0.85 becomes black at 0.51 or 0.86, so it is no longer taken for a
    // platform label colour; anything else is returned unchanged.
    static Color nonVibrantColor(const Color &color);

    // The colour a label actually draws with. The platform label colours are
    // black at fixed alphas, which would be unreadable on the dark materials
    // (2 and 9); there a label given the platform label or secondary label
    // colour draws white at the same alpha. Any other colour is returned
    // unchanged.
    static Color resolvedLabelColor(const Color &color, int material);
    static bool isDarkMaterial(int material) { return material == material::Dark || material == material::UltraDark; }

private:
    static Theme builtIn(const QString &name, int material, const Color &tint, const Color &control,
                         const Color &active, const Color &button, const Color &buttonDetail,
                         const Color &activeButtonDetail, const Color &graph, BorderStyle borderStyle);

    QString m_id;
    double m_createdAt = 0.0;
    double m_updatedAt = 0.0;
    QString m_name;
    QString m_author;
    int m_material = material::Light;
    Color m_tintColor;
    Color m_controlColor;
    Color m_activeColor;
    Color m_buttonColor;
    Color m_buttonDetailColor;
    Color m_activeButtonDetailColor;
    Color m_knobColor;
    Color m_graphColor;
    BorderStyle m_graphBorderStyle = BorderStyle::lighter;
    bool m_enableVibrancy = false;
    Color m_panelColor;
    Color m_labelColor;
    Color m_secondaryLabelColor;
    std::optional<double> m_version;
};

using ThemePtr = std::shared_ptr<Theme>;

} // namespace lumadeck
