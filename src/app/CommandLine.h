#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace lumadeck {

// What the command line asks for: one command for the running instance (or
// for the one this start becomes), help, the version, or a usage error.
struct CommandLineRequest {
    enum class Action { Start, Toggle, Show, Hide, Page, Preferences, Help, Version, Invalid };

    Action action = Action::Start;
    // The page of Page; the pane of Preferences (empty: the pane last shown).
    QString name;
    // What is wrong, for Invalid.
    QString error;

    // The call of the control interface that carries the command out (the
    // plain start asks a running instance for its preferences); empty for
    // Help, Version and Invalid.
    QString method() const;
    QVariantList arguments() const;
    // Whether the command starts Lumadeck when none runs. Hiding a panel
    // that does not exist does not.
    bool startsInstance() const;
};

class CommandLine final
{
public:
    // arguments[0] is the program, as in QCoreApplication::arguments().
    static CommandLineRequest parse(const QStringList &arguments);
    // The usage, options and names; uses the program name when a
    // QCoreApplication exists.
    static QString helpText();
};

} // namespace lumadeck
