#pragma once

#include <QWindow>

namespace lumadeck {

// The invisible one-pixel window along the screen edge that notices the
// pointer arriving there. It is never painted (X leaves the pixels under a
// window without background untouched, and a compositor is told it is fully
// transparent), takes no focus and is not managed by the window manager, so
// it stays exactly where it is placed, above the windows already shown.
class ActivationStrip final : public QWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ActivationStrip)

public:
    explicit ActivationStrip(QScreen *screen = nullptr);
    ~ActivationStrip() override;

    // Shows the strip above the windows already shown.
    void showOnTop();

Q_SIGNALS:
    void mouseEntered();
    void mouseExited();

protected:
    bool event(QEvent *event) override;
};

} // namespace lumadeck
