#pragma once

#include "core/Color.h"

#include <QString>
#include <QWidget>

class QPropertyAnimation;

namespace lumadeck {

// A one-line label drawn by the widget itself, so it can be moved around
// smoothly (animateOrigin eases in and out). The text sits vertically
// centred in a 12-pixel system font. On a dark theme material the platform
// label colours draw white, like the other themed labels.
class LayerTextField final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LayerTextField)

public:
    static constexpr int kFontPixelSize = 12;

    explicit LayerTextField(QWidget *parent = nullptr);

    QString stringValue() const { return m_string; }
    void setStringValue(const QString &text);

    // The colour set; drawing resolves it against the theme's material.
    Color textColor() const { return m_textColor; }
    void setTextColor(const Color &color);
    Color drawnTextColor() const;

    // Where the text line is drawn: full width, vertically centred.
    QRectF textRect() const;

    // Moves the label to the point over the given seconds, easing in and
    // out. The animation belongs to the label and deletes itself when done.
    QPropertyAnimation *animateOrigin(const QPoint &to, double seconds);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont textFont() const;

    QString m_string;
    Color m_textColor = Color::secondaryLabelColor();
    int m_material;
};

} // namespace lumadeck
