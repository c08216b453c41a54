#pragma once

#include "core/Color.h"

#include <QWidget>

namespace lumadeck {

// A rectangle with rounded corners (radius 6) filled with backgroundColor.
// color is kept for the owner; the bar itself draws only the background.
class BarView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BarView)

public:
    static constexpr qreal kCornerRadius = 6.0;

    explicit BarView(QWidget *parent = nullptr);

    Color backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const Color &color);
    Color color() const { return m_color; }
    void setColor(const Color &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Color m_backgroundColor = Color::grayColor();
    Color m_color = Color::whiteColor();
};

} // namespace lumadeck
