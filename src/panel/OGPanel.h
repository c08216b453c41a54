#pragma once

#include "panel/KeyWindow.h"

#include <QPointer>
#include <QRect>
#include <QScreen>

namespace lumadeck {

// The panel's window: a dock on every desktop, above normal windows, kept
// vertically centred in the part of its screen below the top panel.
//
// The frame is kept here rather than read back from the window system: a
// closed panel is 0 pixels wide, which X cannot show (the window is unmapped
// then), and a window manager may report a frame a moment late.
class OGPanel final : public KeyWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OGPanel)
    // Animated by the slide: x and width change, the height stays the
    // panel's own and every step is centred.
    Q_PROPERTY(QRect slideFrame READ frame WRITE setSlideFrame)

public:
    explicit OGPanel(QWidget *parent = nullptr);
    ~OGPanel() override;

    QScreen *panelScreen() const { return m_panelScreen; }
    void setPanelScreen(QScreen *screen);
    // Height of the top panel on panelScreen (0 when there is none).
    int menuBarHeight() const;
    // Geometry of panelScreen, or of the primary screen once it is gone.
    QRect screenGeometry() const;

    QRect frame() const { return m_frame; }
    // rect centred vertically on panelScreen; a zero height keeps the
    // current one.
    QRect centerFrame(const QRect &rect) const;
    // A frame asked for by the layout: a closed panel asked for the open
    // width only takes the new height (and nothing at all when the height
    // is unchanged); anything else is centred and taken.
    void setFrame(const QRect &rect);
    void setSlideFrame(const QRect &rect);
    // The open panel at x with the given height, centred (and capped) on
    // panelScreen as it is now.
    void setOpenFrame(int x, int height);

Q_SIGNALS:
    // The frame moved or changed size.
    void frameChanged();
    // The window is about to be mapped (true) or was unmapped (false).
    void shownChanged(bool shown);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void applyFrame(const QRect &rect);

    QPointer<QScreen> m_panelScreen;
    QRect m_frame;
};

} // namespace lumadeck
