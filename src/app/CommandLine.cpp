/*
 * Turns the program's arguments into one CommandLineRequest and maps each request to a call of the
 * control interface. parse() and helpText() each build the same Options and pass them through
 * setUp(), so the help text lists exactly the options that parse() accepts. parse() checks in a
 * fixed order. Parser errors come first, then help, then version, then the rule of a single
 * command, then the positional pane, and last the page name. Every rejection comes back as an
 * Invalid request with a translated message rather than ending the process.
 */
#include "app/CommandLine.h"

#include "app/ControlNames.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>

namespace lumadeck {

namespace {

using Action = CommandLineRequest::Action;

// Built anew in each parse() and helpText(), so the translated descriptions are looked up at that
// moment.
struct Options {
    QCommandLineOption toggle{
        QStringLiteral("toggle"),
        QCoreApplication::translate("CommandLine", "Open the panel, or close it when it is open.")};
    QCommandLineOption show{QStringLiteral("show"), QCoreApplication::translate("CommandLine", "Open the panel.")};
    QCommandLineOption hide{QStringLiteral("hide"), QCoreApplication::translate("CommandLine", "Close the panel.")};
    // The third argument gives --page a required value. --preferences takes its pane as a
    // positional argument instead.
    QCommandLineOption page{QStringLiteral("page"),
                            QCoreApplication::translate("CommandLine", "Open the panel on <page>: %1.")
                                .arg(control::pageNames().join(QStringLiteral(" or "))),
                            QStringLiteral("page")};
    QCommandLineOption preferences{
        QStringLiteral("preferences"),
        QCoreApplication::translate("CommandLine", "Open the preferences, on [pane] when given: %1.")
            .arg(control::paneNames().join(QStringLiteral(", ")))};
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                            QCoreApplication::translate("CommandLine", "Show this help and exit.")};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                               QCoreApplication::translate("CommandLine", "Show the version and exit.")};
};

void setUp(QCommandLineParser &parser, const Options &options)
{
    parser.setApplicationDescription(QCoreApplication::translate(
        "CommandLine", "A panel at the screen edge with quick controls and system statistics.\n\n"
                       "Without an option, starts Lumadeck, or opens the preferences of the Lumadeck already "
                       "running. The options send a command to the running Lumadeck; --toggle, --show, --page "
                       "and --preferences start it first when none runs."));
    parser.addOptions(
        {options.toggle, options.show, options.hide, options.page, options.preferences, options.help, options.version});
    parser.addPositionalArgument(
        QStringLiteral("pane"), QCoreApplication::translate("CommandLine", "The preferences pane, with --preferences."),
        QStringLiteral("[pane]"));
}

CommandLineRequest invalid(const QString &error)
{
    CommandLineRequest request;
    request.action = Action::Invalid;
    request.error = error;
    return request;
}

QString quotedList(const QStringList &names)
{
    return names.join(QStringLiteral(", "));
}

} // namespace

QString CommandLineRequest::method() const
{
    switch (action) {
    // A plain start becomes ShowPreferences with an empty pane, so a second start opens the
    // running instance's preferences on the pane last shown.
    case Action::Start: return QStringLiteral("ShowPreferences");
    case Action::Toggle: return QStringLiteral("Toggle");
    case Action::Show: return QStringLiteral("Show");
    case Action::Hide: return QStringLiteral("Hide");
    case Action::Page: return QStringLiteral("ShowPage");
    case Action::Preferences: return QStringLiteral("ShowPreferences");
    case Action::Help:
    case Action::Version:
    case Action::Invalid: break;
    }
    return {};
}

QVariantList CommandLineRequest::arguments() const
{
    switch (action) {
    // A single empty string fills ShowPreferences' one argument and means the pane last shown.
    case Action::Start: return {QString()};
    case Action::Page:
    case Action::Preferences: return {name};
    default: return {};
    }
}

bool CommandLineRequest::startsInstance() const
{
    switch (action) {
    case Action::Start:
    case Action::Toggle:
    case Action::Show:
    case Action::Page:
    case Action::Preferences: return true;
    // Hide, Help, Version and Invalid never start an instance.
    default: return false;
    }
}

CommandLineRequest CommandLine::parse(const QStringList &arguments)
{
    const Options options;
    QCommandLineParser parser;
    setUp(parser, options);
    // parse() rather than process(), so an unknown option becomes an Invalid request instead of
    // ending the program.
    if (!parser.parse(arguments))
        return invalid(parser.errorText());
    // Help and version win over any command: "--help --toggle" gives Help.
    if (parser.isSet(options.help))
        return {Action::Help, {}, {}};
    if (parser.isSet(options.version))
        return {Action::Version, {}, {}};

    const std::pair<const QCommandLineOption *, Action> commands[] = {
        {&options.toggle, Action::Toggle},
        {&options.show, Action::Show},
        {&options.hide, Action::Hide},
        {&options.page, Action::Page},
        {&options.preferences, Action::Preferences},
    };
    CommandLineRequest request;
    QStringList given;
    // Every set command is collected so that conflicts can be reported. For example, "--show
    // --hide" yields given = ["--show", "--hide"] and the error "Give one command at a time, not
    // --show --hide."
    for (const auto &[option, action] : commands) {
        if (parser.isSet(*option)) {
            // Each command option has a single name, so constFirst() is its long name.
            given << QStringLiteral("--") + option->names().constFirst();
            request.action = action;
        }
    }
    if (given.size() > 1)
        return invalid(
            QCoreApplication::translate("CommandLine", "Give one command at a time, not %1.").arg(given.join(u' ')));

    const QStringList positional = parser.positionalArguments();
    if (request.action == Action::Preferences) {
        if (positional.size() > 1)
            return invalid(QCoreApplication::translate("CommandLine", "--preferences takes one pane, not %1.")
                               .arg(positional.join(u' ')));
        // value(0) yields an empty string when no pane was given, which means the pane last shown.
        request.name = positional.value(0);
        if (!request.name.isEmpty() && !control::paneNames().contains(request.name))
            return invalid(QCoreApplication::translate("CommandLine", "Unknown preferences pane \"%1\". Panes: %2.")
                               .arg(request.name, quotedList(control::paneNames())));
        return request;
    }
    // Outside --preferences, any positional argument is rejected: "lumadeck general" is Invalid.
    if (!positional.isEmpty())
        return invalid(
            QCoreApplication::translate("CommandLine", "Unexpected argument \"%1\".").arg(positional.constFirst()));
    if (request.action == Action::Page) {
        request.name = parser.value(options.page);
        // The match is case-sensitive: "--page stats" passes, but "--page Stats" is rejected.
        if (!control::pageNames().contains(request.name))
            return invalid(QCoreApplication::translate("CommandLine", "Unknown page \"%1\". Pages: %2.")
                               .arg(request.name, quotedList(control::pageNames())));
    }
    return request;
}

QString CommandLine::helpText()
{
    const Options options;
    QCommandLineParser parser;
    setUp(parser, options);
    return parser.helpText();
}

} // namespace lumadeck
