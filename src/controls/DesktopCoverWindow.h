#pragma once

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace lumadeck {

// A borderless window over one whole screen that shows the screen's
// desktop picture (already scaled and cropped to the screen) over the
// desktop's background colour. It sits above the desktop window, below
// every normal window, on every virtual desktop, takes no keyboard focus and
// swallows clicks, so the desktop looks and behaves as if it had no icons.
class DesktopCoverWindow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DesktopCoverWindow)

public:
    DesktopCoverWindow(QScreen *screen, const QImage &picture, const QColor &color);

    QScreen *coverScreen() const { return m_screen; }
    // The geometry the window was made for.
    QRect coveredGeometry() const { return m_geometry; }
    QImage picture() const { return m_picture; }
    QColor color() const { return m_color; }

    // Shows the window at opacity 0 (faded in by the caller) and puts it in
    // its layer.
    void present();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<QScreen> m_screen;
    QRect m_geometry;
    QImage m_picture;
    QColor m_color;
};

} // namespace lumadeck
