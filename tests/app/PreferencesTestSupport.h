#pragma once

#include "app/AppDelegate.h"
#include "core/SettingsStore.h"
#include "panel/PanelControlling.h"
#include "platform/GlobalShortcutBinder.h"

#include <QAccessible>
#include <QPointer>
#include <QScreen>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace lumadeck::test {

// Runs a checkbox's Toggle action, as a screen reader does.
inline void toggleAccessibly(QWidget *control)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(control);
    QVERIFY(accessible && accessible->actionInterface());
    QVERIFY(accessible->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
}

// Records what the preferences ask of the screen-edge tracker.
class FakeTracker final : public TrackingControlling
{
public:
    double showSensitivity() const override { return show; }
    void setShowSensitivity(double value) override { show = value; }
    double hideSensitivity() const override { return hide; }
    void setHideSensitivity(double value) override { hide = value; }
    void updateTrackingRect() override { calls << QStringLiteral("updateTrackingRect"); }
    void enableTracking() override { calls << QStringLiteral("enableTracking"); }
    void disableTracking() override { calls << QStringLiteral("disableTracking"); }

    double show = -1;
    double hide = -1;
    QStringList calls;
};

// Records what the preferences ask of the panel, in order. Starts as the
// real one does after start-up: closed, and not "hiding" (no hide yet).
class FakePanel final : public PanelControlling
{
public:
    void animatePanel(bool show) override
    {
        calls << (show ? QStringLiteral("show") : QStringLiteral("hide"));
        shown = show;
        m_hiding = !show;
    }
    bool hiding() const override { return m_hiding; }
    bool isShown() const override { return shown; }
    void windowLocationUpdate() override { calls << QStringLiteral("windowLocationUpdate"); }
    double animationDuration() const override { return duration; }
    void setAnimationDuration(double seconds) override
    {
        duration = seconds;
        calls << QStringLiteral("setAnimationDuration %1").arg(seconds);
    }
    QScreen *panelScreen() const override { return screen; }
    TrackingControlling *trackingController() const override { return const_cast<FakeTracker *>(&tracker); }

    bool shown = false;
    double duration = 0.2;
    QPointer<QScreen> screen;
    FakeTracker tracker;
    QStringList calls;

private:
    bool m_hiding = false;
};

// A binder that takes any combination except those in `taken`.
class FakeBinder final : public GlobalShortcutBinder
{
public:
    bool bind(const QKeySequence &shortcut) override
    {
        binds << shortcut;
        if (taken.contains(shortcut)) {
            m_bound = QKeySequence();
            return false;
        }
        m_bound = shortcut;
        return true;
    }
    QKeySequence shortcut() const override { return m_bound; }
    QString errorString() const override { return QStringLiteral("This shortcut is used by another program."); }
    void press() { Q_EMIT activated(); }

    QList<QKeySequence> taken;
    QList<QKeySequence> binds;

private:
    QKeySequence m_bound;
};

// A settings file and an autostart folder of the test's own, and the
// application delegate through which panes reach the panel.
struct PreferencesFixture {
    PreferencesFixture()
    {
        qputenv("XDG_CONFIG_HOME", configRoot().toUtf8());
        settings = std::make_unique<SettingsStore>(home.filePath(QStringLiteral("config/lumadeck/defaults.json")));
        app = std::make_unique<AppDelegate>(settings.get());
        app->setPanelController(&panel);
    }
    ~PreferencesFixture() { qunsetenv("XDG_CONFIG_HOME"); }
    Q_DISABLE_COPY_MOVE(PreferencesFixture)

    QString configRoot() const { return home.filePath(QStringLiteral("config")); }

    QTemporaryDir home;
    std::unique_ptr<SettingsStore> settings;
    FakePanel panel;
    std::unique_ptr<AppDelegate> app;
};

} // namespace lumadeck::test
