#pragma once

#include "app/preferences/PreferencePane.h"

#include <QList>
#include <QPointer>

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QScreen;

namespace lumadeck {

class HelpButton;
class PositionFields;
class ScaledSlider;
class SettingsStore;

// The Display pane: the panel's screen, side and slide duration.
//
// Creating it writes "location" and "animationDuration" when they are
// missing, so the panel finds them when it places itself. A change closes
// the panel, and half a second later, when the slide out is over, places it
// anew and opens it again. When the screen holding the panel goes away, the
// panel moves, closed, to the first remaining screen.
class DisplayViewController final : public PreferencePane
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DisplayViewController)

public:
    static constexpr int kReplaceDelayMs = 500;

    explicit DisplayViewController(SettingsStore *settings, QWidget *parent = nullptr);

    QString identifier() const override { return QStringLiteral("display"); }
    QIcon toolbarItemImage() const override;
    QString toolbarItemLabel() const override;

    // The screen chosen for the panel: the one whose id is stored under
    // "screen", else the primary screen.
    QScreen *selectedScreen() const;
    // The screens listed in the screen popup, in the popup's order.
    QList<QScreen *> screens() const;
    void loadScreens();

    void screenPress(int index);
    void locationPress();
    void animationDurationPress();
    void resetPress();
    // Screens were added or removed, or the primary screen changed.
    void screenUpdate();

    QComboBox *screenButton() const { return m_screenButton; }
    QComboBox *locationButton() const { return m_locationButton; }
    ScaledSlider *animationSlider() const { return m_animationSlider; }
    QLabel *animationDurationLabel() const { return m_animationDurationLabel; }
    QPushButton *resetButton() const { return m_resetButton; }
    HelpButton *helpButton() const { return m_helpButton; }
    PositionFields *positionFields() const { return m_position; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildLayout();
    void selectStoredLocation();
    void showStoredDuration();
    void storeLocationFromPopup();
    void later(std::function<void()> step);
    // Places the closed panel at the stored screen and side, and opens it.
    void placePanel(bool open);

    SettingsStore *m_settings;
    QList<QPointer<QScreen>> m_screens;
    QLabel *m_screenLabel;
    QComboBox *m_screenButton;
    QLabel *m_locationLabel;
    QComboBox *m_locationButton;
    QLabel *m_animationLabel;
    ScaledSlider *m_animationSlider;
    QLabel *m_animationDurationLabel;
    QPushButton *m_resetButton;
    HelpButton *m_helpButton;
    PositionFields *m_position;
};

} // namespace lumadeck
