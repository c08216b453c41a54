#pragma once

#include <QWidget>

namespace lumadeck {

// A frameless utility window that stays above normal windows and can still
// take the keyboard: ordering it front also makes it the active window.
// Losing activation runs nothing of its own, so a window that hands focus
// back to another application keeps its state and stays where it is.
class KeyWindow : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KeyWindow)

public:
    explicit KeyWindow(QWidget *parent = nullptr);
    ~KeyWindow() override;

    // Shows, raises and activates the window.
    void showActivated();
};

} // namespace lumadeck
