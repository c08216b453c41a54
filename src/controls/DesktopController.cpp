/*
 * Hides desktop icons by covering each screen with a window that shows its wallpaper. Turning the
 * button on starts the lookup's watching and a periodic check. Each check asks the lookup for
 * pictures by screen name. pictureFound() compares the answer with what the covers were built for,
 * decodes the pictures on a worker thread and, if the result is still current when it arrives,
 * build() replaces the covers and fades them in. Turning the button off bumps m_generation so that
 * pending loads are dropped, stops both timers and fades the covers out, hiding them but keeping
 * them. m_windows and m_wallpapers are index-aligned with QGuiApplication::screens().
 */
#include "controls/DesktopController.h"

#include "controls/DesktopCoverWindow.h"
#include "core/NotificationCenter.h"
#include "core/SettingsKeys.h"
#include "platform/X11WindowHints.h"
#include "ui/FlatButton.h"
#include "ui/ImageToFit.h"

#include <QFutureWatcher>
#include <QGuiApplication>
#include <QHash>
#include <QImageReader>
#include <QLoggingCategory>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QScreen>
#include <QtConcurrent/QtConcurrentRun>

Q_LOGGING_CATEGORY(lcDesktop, "lumadeck.controls.desktop")

namespace lumadeck {

namespace {

// One decode request: the file path, the target size in device pixels, and the ratio to tag the
// scaled image with.
struct Target {
    QString path;
    QSize pixels;
    qreal ratio = 1;
};

// Runs off the GUI thread: decodes every picture once per size and scales
// it to fill its screen.
QList<QImage> loadPictures(const QList<Target> &targets)
{
    QHash<QString, QImage> decoded;
    QList<QImage> images;
    for (const Target &target : targets) {
        // An empty path or size yields a null image in its place, so the results stay
        // index-aligned with the targets.
        if (target.path.isEmpty() || target.pixels.isEmpty()) {
            images << QImage();
            continue;
        }
        // Two screens showing the same file decode it only once. Each screen still gets its own
        // scaled copy at its own size.
        if (!decoded.contains(target.path)) {
            QImageReader reader(target.path);
            // Applies the orientation stored in the file, so rotated photos appear upright.
            reader.setAutoTransform(true);
            const QImage image = reader.read();
            if (image.isNull())
                qCWarning(lcDesktop).noquote()
                    << "desktop picture" << target.path << "unreadable:" << reader.errorString();
            // A failed read stores the null image too, so the same file is not retried within this
            // call.
            decoded.insert(target.path, image);
        }
        QImage fitted = imageToFitSize(decoded.value(target.path), target.pixels);
        fitted.setDevicePixelRatio(target.ratio);
        images << fitted;
    }
    return images;
}

// Names are passed to the lookup in QGuiApplication::screens() order. pictureFound relies on that
// order.
QStringList screenNames(const QList<QScreen *> &screens)
{
    QStringList names;
    for (const QScreen *screen : screens)
        names << screen->name();
    return names;
}

} // namespace

DesktopController::DesktopController(FlatButton *button, QObject *parent)
    : DesktopController(button, std::make_unique<DesktopPictureLookup>(), X11WindowHints::available(), parent)
{}

DesktopController::DesktopController(FlatButton *button, std::unique_ptr<DesktopPictureLookup> lookup,
                                     bool coversSupported, QObject *parent)
    : QObject(parent)
    , m_button(button)
    , m_lookup(std::move(lookup))
    , m_supported(coversSupported)
{
    m_timer.setInterval(kCheckMs);
    connect(&m_timer, &QTimer::timeout, this, &DesktopController::check);
    // Several changes at once (a file replaced, a folder touched) make one
    // look.
    m_soon.setSingleShot(true);
    // A 150 ms single-shot window: every checkSoon() within it restarts the timer, and check()
    // runs once afterwards.
    m_soon.setInterval(150);
    connect(&m_soon, &QTimer::timeout, this, &DesktopController::check);
    connect(m_lookup.get(), &DesktopPictureLookup::found, this, &DesktopController::pictureFound);
    connect(m_lookup.get(), &DesktopPictureLookup::changed, this, &DesktopController::checkSoon);
    if (m_button)
        connect(m_button, &FlatButton::userToggled, this, &DesktopController::buttonPress);
    if (qGuiApp) {
        connect(qGuiApp, &QGuiApplication::screenAdded, this, &DesktopController::followScreens);
        connect(qGuiApp, &QGuiApplication::screenRemoved, this, &DesktopController::followScreens);
        // Connects the screens that exist at startup. The two signals above repeat this for
        // screens added later.
        followScreens();
    }
    NotificationCenter::defaultCenter()->addObserver(notifications::GlobalUpdate, this, [this] { globalUpdate(); });
}

DesktopController::~DesktopController()
{
    // Disconnects first, so nothing the lookup emits while its member is being destroyed reaches
    // this half-destroyed object.
    m_lookup->disconnect(this);
    // Covers are top-level windows with no parent, so they are deleted here. A QPointer to a
    // window already gone yields null, and deleting null does nothing.
    for (const QPointer<DesktopCoverWindow> &window : std::as_const(m_windows))
        delete window.data();
}

void DesktopController::globalUpdate()
{
    if (!m_button)
        return;
    // On an unsupported desktop, the button is disabled and its tooltip explains why.
    m_button->setEnabled(m_supported);
    m_button->setToolTip(
        m_supported
            ? m_button->accessibleName()
            : tr("%1: the desktop icons can only be hidden on an X11 desktop.").arg(m_button->accessibleName()));
}

void DesktopController::followScreens()
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (QScreen *screen : screens)
        connect(screen, &QScreen::geometryChanged, this, &DesktopController::checkSoon, Qt::UniqueConnection);
    checkSoon();
}

void DesktopController::checkSoon()
{
    // Changes are ignored while off. showOverlayWindows() runs its own check when the button is
    // turned on.
    if (m_on)
        m_soon.start();
}

QList<DesktopCoverWindow *> DesktopController::windows() const
{
    QList<DesktopCoverWindow *> list;
    for (const QPointer<DesktopCoverWindow> &window : m_windows)
        list << window.data();
    return list;
}

void DesktopController::buttonPress(bool on)
{
    if (on)
        showOverlayWindows();
    else
        hideOverlayWindows();
}

void DesktopController::showOverlayWindows()
{
    if (!m_supported) {
        // Reverts the button's checked state, because no cover can be shown.
        if (m_button)
            m_button->setState(false);
        return;
    }
    m_on = true;
    m_lookup->setWatching(true);
    m_timer.start();
    // Covers made for these very screens come back at once; whether their
    // pictures are still right is found out next.
    const QList<QScreen *> screens = QGuiApplication::screens();
    // Reuse requires the same number of covers as screens, with each cover made for the screen at
    // its index and that screen's current geometry.
    bool reusable = !m_windows.isEmpty() && m_windows.size() == screens.size();
    for (qsizetype i = 0; reusable && i < m_windows.size(); ++i) {
        const DesktopCoverWindow *window = m_windows.at(i);
        reusable =
            window && window->coverScreen() == screens.at(i) && window->coveredGeometry() == screens.at(i)->geometry();
    }
    // Reused covers reappear at once. The check() below still runs, and pictureFound rebuilds the
    // covers if a wallpaper has changed since.
    if (reusable) {
        for (const QPointer<DesktopCoverWindow> &window : std::as_const(m_windows))
            window->present();
        animateWindows(true);
    }
    check();
}

void DesktopController::hideOverlayWindows()
{
    m_on = false;
    m_building = false;
    // Any load still running finishes with an older generation, and its result is discarded.
    ++m_generation;
    m_timer.stop();
    m_soon.stop();
    m_lookup->setWatching(false);
    animateWindows(false);
}

void DesktopController::check()
{
    if (m_on)
        m_lookup->lookUp(screenNames(QGuiApplication::screens()));
}

bool DesktopController::windowsNeedUpdate(const QList<DesktopPicture> &pictures) const
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    // A different screen count or any changed picture means the covers must be rebuilt, even if
    // every window still matches its screen.
    if (m_windows.size() != screens.size() || pictures != m_wallpapers)
        return true;
    for (qsizetype i = 0; i < screens.size(); ++i) {
        const DesktopCoverWindow *window = m_windows.at(i);
        if (!window || window->coverScreen() != screens.at(i) || window->coveredGeometry() != screens.at(i)->geometry())
            return true;
    }
    return false;
}

void DesktopController::pictureFound(const QList<DesktopPicture> &pictures)
{
    if (!m_on)
        return;
    const QList<QScreen *> screens = QGuiApplication::screens();
    // The answer was made for a different screen list, so a new check is scheduled 150 ms later.
    if (pictures.size() != screens.size()) {
        // The screens changed while the pictures were looked up.
        m_soon.start();
        return;
    }
    // Skips the rebuild if nothing would change, or if the same pictures are already loading. A
    // different set starts a new load that supersedes the current one.
    if (!windowsNeedUpdate(pictures) || (m_building && pictures == m_buildingPictures))
        return;
    m_building = true;
    m_buildingPictures = pictures;
    QList<Target> targets;
    for (qsizetype i = 0; i < screens.size(); ++i) {
        const qreal ratio = screens.at(i)->devicePixelRatio();
        // Targets the physical size: a 1920×1080 screen at ratio 1.5 becomes a 2880×1620 image
        // tagged with 1.5.
        targets << Target{pictures.at(i).path, screens.at(i)->geometry().size() * ratio, ratio};
    }
    const quint64 generation = ++m_generation;
    auto *watcher = new QFutureWatcher<QList<QImage>>(this);
    // pictures and screens are captured by value, so build() receives exactly the lists the images
    // were made for.
    connect(watcher, &QFutureWatcher<QList<QImage>>::finished, this, [this, watcher, pictures, screens, generation] {
        watcher->deleteLater();
        // A stale result, from an older load or arriving after the button was turned off, is
        // dropped. m_building is left as the newer load set it.
        if (generation != m_generation || !m_on)
            return;
        m_building = false;
        // A screen may have gone while the pictures were read.
        if (QGuiApplication::screens() != screens) {
            m_soon.start();
            return;
        }
        build(pictures, screens, watcher->result());
    });
    // Runs loadPictures on Qt's global thread pool. finished is delivered back on this object's
    // thread.
    watcher->setFuture(QtConcurrent::run(loadPictures, targets));
}

void DesktopController::build(const QList<DesktopPicture> &pictures, const QList<QScreen *> &screens,
                              const QList<QImage> &images)
{
    // The old covers are kept until the new fade ends, then deleted.
    const QList<QPointer<DesktopCoverWindow>> old = m_windows;
    m_windows.clear();
    for (qsizetype i = 0; i < screens.size(); ++i) {
        // images.value(i) yields a null image if there are fewer images than screens, in which
        // case the cover shows only the colour.
        auto *window = new DesktopCoverWindow(screens.at(i), images.value(i), pictures.at(i).color);
        window->present();
        m_windows << window;
    }
    m_wallpapers = pictures;
    // The old covers stay under the new ones until these have faded in, so
    // the icons never show through.
    animateWindows(true);
    // m_fade is the fade just started for the new covers, if there is one. Otherwise there is
    // nothing to wait for, and the old covers go at once.
    if (m_fade) {
        connect(m_fade, &QAbstractAnimation::finished, this, [old] {
            for (const QPointer<DesktopCoverWindow> &window : old)
                delete window.data();
        });
    } else {
        for (const QPointer<DesktopCoverWindow> &window : old)
            delete window.data();
    }
    qCDebug(lcDesktop) << "covers rebuilt for" << screens.size() << "screens";
    Q_EMIT windowsRebuilt();
}

void DesktopController::animateWindows(bool visible)
{
    // Jumping a running fade to its end makes it finish, so the handlers connected to it run
    // before the new fade replaces it.
    if (m_fade) {
        // A fade that is cut short still finishes its work (old covers go,
        // hidden ones are taken off the screen).
        m_fade->setCurrentTime(m_fade->totalDuration());
    }
    if (m_windows.isEmpty())
        return;
    auto *group = new QParallelAnimationGroup(this);
    for (const QPointer<DesktopCoverWindow> &window : std::as_const(m_windows)) {
        if (!window)
            continue;
        // Animates the top-level window's opacity from its current value, so a reversed fade
        // continues from where the last one stopped.
        auto *fade = new QPropertyAnimation(window.data(), "windowOpacity", group);
        fade->setDuration(visible ? kFadeInMs : kFadeOutMs);
        fade->setStartValue(window->windowOpacity());
        fade->setEndValue(visible ? 1.0 : 0.0);
    }
    if (!visible) {
        // Hides the covers only if the button is still off when the fade ends. If it was turned
        // back on meanwhile, the covers stay mapped.
        connect(group, &QAbstractAnimation::finished, this, [this] {
            if (m_on)
                return;
            for (const QPointer<DesktopCoverWindow> &window : std::as_const(m_windows)) {
                if (window)
                    window->hide();
            }
        });
    }
    m_fade = group;
    // The group deletes itself when it stops, and the QPointer in m_fade then becomes null.
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace lumadeck
