#pragma once

#include "platform/DesktopPictureLookup.h"
#include "ui/FlatButton.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>

#include <memory>

class QParallelAnimationGroup;
class QScreen;

namespace lumadeck {

class DesktopCoverWindow;

// The "Hide desktop icons" toggle. On, every screen gets a cover window
// showing that screen's desktop picture (DesktopPictureLookup), faded in
// over kFadeInMs, stacked above the desktop window and below every normal
// window; off, the covers fade out over kFadeOutMs and are taken off the
// screen, kept for the next time while nothing changed.
//
// While on, the pictures are looked up every kCheckMs, and at once when the
// desktop's settings change or a screen is added, removed or resized; the
// covers are rebuilt when a picture or the screens differ from what they
// were built for. Pictures are decoded and scaled off the GUI thread.
//
// Covers need an X11 desktop; elsewhere the button stays disabled.
class DesktopController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DesktopController)

public:
    static constexpr int kCheckMs = 3000;
    static constexpr int kFadeInMs = 250;
    static constexpr int kFadeOutMs = 200;

    // Pictures of the running desktop; covers where X11 runs.
    explicit DesktopController(FlatButton *button, QObject *parent = nullptr);
    DesktopController(FlatButton *button, std::unique_ptr<DesktopPictureLookup> lookup, bool coversSupported,
                      QObject *parent = nullptr);
    ~DesktopController() override;

    void globalUpdate();
    void buttonPress(bool on);
    void showOverlayWindows();
    void hideOverlayWindows();
    // Whether covers made for pictures would differ from the ones there.
    bool windowsNeedUpdate(const QList<DesktopPicture> &pictures) const;

    bool isOn() const { return m_on; }
    QList<DesktopCoverWindow *> windows() const;
    QList<DesktopPicture> wallpapers() const { return m_wallpapers; }
    const QTimer &timer() const { return m_timer; }
    DesktopPictureLookup *lookup() const { return m_lookup.get(); }

Q_SIGNALS:
    // The covers were built again (tests and diagnostics).
    void windowsRebuilt();

private:
    void check();
    void checkSoon();
    void pictureFound(const QList<DesktopPicture> &pictures);
    void build(const QList<DesktopPicture> &pictures, const QList<QScreen *> &screens, const QList<QImage> &images);
    void animateWindows(bool visible);
    void followScreens();

    QPointer<FlatButton> m_button;
    std::unique_ptr<DesktopPictureLookup> m_lookup;
    bool m_supported = false;
    bool m_on = false;
    bool m_building = false;
    QTimer m_timer;
    QTimer m_soon;
    QList<QPointer<DesktopCoverWindow>> m_windows;
    QList<DesktopPicture> m_wallpapers;
    QList<DesktopPicture> m_buildingPictures;
    QPointer<QParallelAnimationGroup> m_fade;
    quint64 m_generation = 0;
};

} // namespace lumadeck
