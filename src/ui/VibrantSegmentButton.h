#pragma once

#include "core/Color.h"
#include "ui/AnimatedColor.h"

#include <QRectF>
#include <QString>
#include <QWidget>

namespace lumadeck {

class Theme;

// The two-segment page switch at the top of the panel: "Control" on the left
// (segment 0, selected at first) and "Monitor" on the right (segment 1).
//
// A press highlights the half under the pointer; leaving the control while
// the button is held cancels the press; the release chooses the segment
// under the release point, and only a change of the selected segment emits
// triggered(). The halves recolour quickly (0.01 s) when the pressed segment
// is already the selected one, and over 0.2 s otherwise.
class VibrantSegmentButton final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VibrantSegmentButton)

public:
    static constexpr int kNoSegment = -1;
    static constexpr int kSegmentCount = 2;
    static constexpr double kPressedAlpha = 0.35;
    static constexpr double kQuickDuration = 0.01;
    static constexpr double kDuration = 0.2;
    static constexpr qreal kCornerRadius = 5.0;
    static constexpr int kFontPixelSize = 13;

    explicit VibrantSegmentButton(QWidget *parent = nullptr);

    // "Control" or "Monitor".
    static QString segmentTitle(int segment);

    // Background of an unselected half.
    Color buttonColor() const { return m_buttonColor; }
    void setButtonColor(const Color &color);
    // Background of the selected half; at 35 % alpha, of a pressed half.
    Color activeButtonColor() const { return m_activeButtonColor; }
    void setActiveButtonColor(const Color &color);
    // Title of the unselected half.
    Color textColor() const { return m_textColor; }
    void setTextColor(const Color &color);
    // Title of the selected half.
    Color activeTextColor() const { return m_activeTextColor; }
    void setActiveTextColor(const Color &color);
    // The four colours from a theme: buttonColor, activeColor,
    // buttonDetailColor and activeButtonDetailColor.
    void applyTheme(const Theme &theme);

    int selectedSegment() const { return m_selectedSegment; }
    // Selects a half from code, for a choice made elsewhere; emits no
    // triggered(). Values other than 0 and 1 are ignored.
    void setSelectedSegment(int segment);
    // The half under a held mouse button, or kNoSegment.
    int highlightedSegment() const { return m_highlightedSegment; }

    QRectF segmentRect(int segment) const;
    // 0 when the left half contains the point, else 1.
    int segmentAt(const QPointF &point) const;

    // The background of a half and the colour of its title.
    const AnimatedColor &segmentColor(int segment) const;
    Color titleColor(int segment) const;

    // Shows every half at its final colour at once.
    void removeAnimations();

    QSize sizeHint() const override;

Q_SIGNALS:
    // The user chose the other segment; selectedSegment() is the new one.
    void triggered(lumadeck::VibrantSegmentButton *sender);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void animateColor();
    void cancelPress();
    void select(int segment);
    Color halfColor(int segment) const;

    Color m_buttonColor = Color::darkGrayColor();
    Color m_activeButtonColor = Color::whiteColor();
    Color m_textColor = Color::grayColor();
    Color m_activeTextColor = Color::blackColor();
    AnimatedColor m_left;
    AnimatedColor m_right;
    int m_selectedSegment = 0;
    int m_highlightedSegment = kNoSegment;
};

} // namespace lumadeck
