#pragma once

#include <QKeySequenceEdit>

namespace lumadeck {

// Records one key combination for the global shortcut.
//
// Each combination typed replaces the one before at once (a global shortcut
// is a single combination, not the sequence the base class waits for). A
// combination is offered through shortcutRecorded() only when it is fit to
// be global: it has Ctrl, Alt or Super, or its key is a function or media
// key that no program types text with. Otherwise the recorder goes back to
// the last accepted combination and emits rejected(). The clear button, or
// Backspace or Delete alone, records an empty combination; Escape alone
// stops recording.
//
// recordingChanged() tells when the recorder takes and loses the keyboard,
// so the owner can release the global grab meanwhile: a grabbed combination
// would never reach the recorder.
class ShortcutRecorder final : public QKeySequenceEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShortcutRecorder)

public:
    explicit ShortcutRecorder(QWidget *parent = nullptr);

    // Shows a combination without offering it (the stored one, or the last
    // one after a failure).
    void showShortcut(const QKeySequence &shortcut);

    static bool isFitForGlobalUse(QKeyCombination combination);

Q_SIGNALS:
    void shortcutRecorded(const QKeySequence &shortcut);
    void rejected(const QString &message);
    void recordingChanged(bool recording);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void record(QKeyCombination combination);
    void sequenceChanged(const QKeySequence &sequence);

    QKeySequence m_accepted;
};

} // namespace lumadeck
