#pragma once

#include "ui/FlatButton.h"

#include <QObject>
#include <QPointer>

class QGraphicsOpacityEffect;
class QPropertyAnimation;
class QWidget;

namespace lumadeck {

class LayoutConstraint;
class MainTextField;
class PaneResizing;

// The strip under the toggle row that opens while Wi-Fi or Bluetooth is on:
// the Controls page grows by kExpandedHeight points, a band in the theme's
// tint fades in over kTintSeconds, and a line says which radios are on. It
// closes again when both are off. Collapsed, the strip is 0 points high.
class ComsViewController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ComsViewController)

public:
    static constexpr int kExpandedHeight = 36;
    static constexpr int kTintMs = 250;

    ComsViewController(FlatButton *wifiButton, FlatButton *bluetoothButton, QObject *parent = nullptr);
    ~ComsViewController() override;

    QWidget *view() const { return m_view; }
    void setPanel(PaneResizing *panel) { m_panel = panel; }

    // Looks at the two switches again; only comsPress() animates.
    void globalUpdate();
    void comsPress();
    // Fades the tint in (on) or out.
    void animateTint(bool on);

    bool showing() const { return m_showing; }
    // The pane's height now.
    int height() const;
    qreal tintOpacity() const;
    QString text() const;

private:
    void reevaluate(bool animated);
    void resize(int height);

    QPointer<FlatButton> m_wifiButton;
    QPointer<FlatButton> m_bluetoothButton;
    PaneResizing *m_panel = nullptr;
    bool m_showing = false;

    QPointer<QWidget> m_view;
    LayoutConstraint *m_height = nullptr;
    QWidget *m_tintView = nullptr;
    QGraphicsOpacityEffect *m_tintOpacity = nullptr;
    QPointer<QPropertyAnimation> m_tintAnimation;
    MainTextField *m_label = nullptr;
};

} // namespace lumadeck
