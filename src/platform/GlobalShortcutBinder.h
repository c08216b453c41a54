#pragma once

#include <QKeySequence>
#include <QObject>
#include <QString>

#include <memory>

namespace lumadeck {

// One system-wide key combination that reaches Lumadeck whichever window
// has the keyboard focus.
//
// bind() first releases the combination bound before, then takes the first
// combination of the new sequence (an empty sequence only releases). When it
// cannot be taken, bind() returns false, nothing is bound and errorString()
// says why in words fit for the user. activated() is emitted once per press;
// holding the keys down does not repeat it.
//
// Main thread only.
class GlobalShortcutBinder : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GlobalShortcutBinder)

public:
    using QObject::QObject;

    // The backend for the running platform: X11 when the application runs on
    // the xcb platform, otherwise one that reports that global shortcuts are
    // not available.
    static std::unique_ptr<GlobalShortcutBinder> create();

    virtual bool bind(const QKeySequence &shortcut) = 0;
    // The combination bound now; empty when none.
    virtual QKeySequence shortcut() const = 0;
    virtual QString errorString() const = 0;

Q_SIGNALS:
    void activated();
};

} // namespace lumadeck
