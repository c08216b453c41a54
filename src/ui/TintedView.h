#pragma once

#include "ui/AnimatedColor.h"

#include <QWidget>

namespace lumadeck {

// A background in the theme's tint colour; a theme change fades it to the
// new tint over 0.2 s.
class TintedView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TintedView)

public:
    static constexpr double kDuration = 0.2;

    explicit TintedView(QWidget *parent = nullptr);

    const AnimatedColor &tint() const { return m_tint; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void themeUpdate();

    AnimatedColor m_tint;
};

} // namespace lumadeck
