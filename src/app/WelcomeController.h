#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QPropertyAnimation;
class QPushButton;

namespace lumadeck {

class SettingsStore;

// The first-run window. Step one explains the screen-edge gesture; step two
// (slid in from the right over 0.25 s) points at the tray icon. "Done" hides
// the window and stores "launched" so it never shows again.
class WelcomeController final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WelcomeController)

public:
    static constexpr int kSlideDurationMs = 250;

    explicit WelcomeController(SettingsStore *settings, QWidget *parent = nullptr);

    QWidget *welcomeView() const { return m_welcomeView; }
    QWidget *menubarView() const { return m_menubarView; }
    // True while the first step is still part of the window.
    bool showsFirstStep() const;

    void nextPress();
    void donePress();
    // The panel was shown by the mouse for the first time: if the first step
    // is still up, move on to the second.
    void panelTrigger();

Q_SIGNALS:
    void stepAdvanced();

private:
    struct Step {
        QString objectName;
        QString image;
        int imageSize;
        QString imageName;
        QString heading;
        QString body;
        QString buttonText;
        QString buttonName;
        void (WelcomeController::*action)();
    };

    void advanceToSecondStep();
    QWidget *buildStep(const Step &step);
    QWidget *buildWelcomeView();
    QWidget *buildMenubarView();

    SettingsStore *m_settings;
    QPointer<QWidget> m_welcomeView;
    QWidget *m_menubarView = nullptr;
    QPointer<QPropertyAnimation> m_slide;
};

} // namespace lumadeck
