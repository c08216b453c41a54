#pragma once

#include "core/Color.h"

#include <QLabel>

namespace lumadeck {

// A label in the theme's secondary label colour, as it reads on the theme's material
// (white on the dark ones). Follows theme changes at once.
class SecondaryTextField final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SecondaryTextField)

public:
    explicit SecondaryTextField(QWidget *parent = nullptr);
    explicit SecondaryTextField(const QString &text, QWidget *parent = nullptr);

    Color textColor() const { return m_textColor; }

private:
    void themeUpdate();

    Color m_textColor;
};

} // namespace lumadeck
