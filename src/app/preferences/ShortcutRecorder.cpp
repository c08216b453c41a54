/*
 * A key sequence edit limited to single combinations. keyPressEvent() filters out bare modifiers
 * and the Backspace, Delete and Escape commands, and passes everything else to record(). record()
 * either shows and offers the combination, or restores m_accepted and emits rejected(). m_accepted
 * holds the last combination shown through showShortcut(), which blocks signals, so only record()
 * and clearing emit shortcutRecorded(). Gaining and losing focus are reported through
 * recordingChanged().
 */
#include "app/preferences/ShortcutRecorder.h"

#include <QKeyEvent>
#include <QSignalBlocker>

namespace lumadeck {

ShortcutRecorder::ShortcutRecorder(QWidget *parent)
    : QKeySequenceEdit(parent)
{
    setClearButtonEnabled(true);
    setAccessibleName(tr("Global shortcut"));
    setAccessibleDescription(tr("Press the key combination that shows and hides the panel"));
    connect(this, &QKeySequenceEdit::keySequenceChanged, this, &ShortcutRecorder::sequenceChanged);
}

void ShortcutRecorder::showShortcut(const QKeySequence &shortcut)
{
    m_accepted = shortcut;
    // Blocking keeps the keySequenceChanged() from setKeySequence() away from sequenceChanged(),
    // which would take an empty sequence for the user clearing it.
    const QSignalBlocker blocker(this);
    setKeySequence(shortcut);
}

bool ShortcutRecorder::isFitForGlobalUse(QKeyCombination combination)
{
    const int key = combination.key();
    if (key == 0 || key == Qt::Key_unknown)
        return false;
    if (combination.keyboardModifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return true;
    // Keys that type no text: function keys and the media and launch keys.
    return (key >= Qt::Key_F1 && key <= Qt::Key_F35) || (key >= Qt::Key_Back && key <= Qt::Key_MediaLast);
}

void ShortcutRecorder::keyPressEvent(QKeyEvent *event)
{
    // The event is always accepted and never passed to the base class, so the base class never
    // builds a sequence of several combinations.
    event->accept();
    const int key = event->key();
    switch (key) {
    case 0:
    case Qt::Key_unknown:
    case Qt::Key_Control:
    case Qt::Key_Shift:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
        // A modifier on its own: wait for the key that goes with it.
        return;
    default: break;
    }
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (modifiers == Qt::NoModifier && (key == Qt::Key_Backspace || key == Qt::Key_Delete)) {
        // clear() empties the sequence; the keySequenceChanged() it causes reaches
        // sequenceChanged(), which offers the empty combination.
        clear();
        return;
    }
    if (modifiers == Qt::NoModifier && key == Qt::Key_Escape) {
        // Losing focus emits recordingChanged(false) through focusOutEvent().
        clearFocus();
        return;
    }
    record(QKeyCombination(modifiers, Qt::Key(key)));
}

void ShortcutRecorder::keyReleaseEvent(QKeyEvent *event)
{
    // The base class would start its wait for a further combination here.
    event->accept();
}

void ShortcutRecorder::record(QKeyCombination combination)
{
    if (!isFitForGlobalUse(combination)) {
        showShortcut(m_accepted);
        Q_EMIT rejected(tr("Use Ctrl, Alt or Super with this key."));
        return;
    }
    showShortcut(QKeySequence(combination));
    Q_EMIT shortcutRecorded(m_accepted);
}

void ShortcutRecorder::sequenceChanged(const QKeySequence &sequence)
{
    // Only clearing changes the sequence without going through record().
    if (sequence.isEmpty()) {
        m_accepted = QKeySequence();
        Q_EMIT shortcutRecorded(m_accepted);
    }
}

void ShortcutRecorder::focusInEvent(QFocusEvent *event)
{
    QKeySequenceEdit::focusInEvent(event);
    Q_EMIT recordingChanged(true);
}

void ShortcutRecorder::focusOutEvent(QFocusEvent *event)
{
    QKeySequenceEdit::focusOutEvent(event);
    Q_EMIT recordingChanged(false);
}

} // namespace lumadeck
