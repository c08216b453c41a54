#pragma once

#include "core/Color.h"

#include <QWidget>

namespace lumadeck {

// The background of one shelf item: a rounded rectangle (radius 5) that
// shows the item's selection in the theme's active colour.
//
//   highlight ForSelection              active colour at alpha 0.2
//   highlight ForDeselection            clear
//   highlight None, not selected        clear
//   highlight None, selected            active colour at alpha 0.2
//   highlight AsDropTarget              active colour at alpha 0.35
class FileContainerView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileContainerView)

public:
    // The item's transient state while the pointer works on it.
    enum class HighlightState { None = 0, ForSelection = 1, ForDeselection = 2, AsDropTarget = 3 };
    Q_ENUM(HighlightState)

    static constexpr qreal kCornerRadius = 5;
    static constexpr double kSelectionAlpha = 0.2;
    static constexpr double kDropTargetAlpha = 0.35;

    explicit FileContainerView(QWidget *parent = nullptr);
    ~FileContainerView() override;

    HighlightState highlightState() const { return m_highlightState; }
    void setHighlightState(HighlightState state);
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    // What the background is painted with now, for the selected theme.
    Color backgroundColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    HighlightState m_highlightState = HighlightState::None;
    bool m_selected = false;
};

} // namespace lumadeck
