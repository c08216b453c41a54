#pragma once

#include "platform/GlobalShortcutBinder.h"

namespace lumadeck {

// The backend where no global shortcut mechanism is known (Wayland, the
// offscreen platform): clearing succeeds, binding fails with a message.
class NullShortcutBinder final : public GlobalShortcutBinder
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NullShortcutBinder)

public:
    using GlobalShortcutBinder::GlobalShortcutBinder;

    bool bind(const QKeySequence &shortcut) override;
    QKeySequence shortcut() const override { return {}; }
    QString errorString() const override { return m_error; }

private:
    QString m_error;
};

} // namespace lumadeck
