/*
 * Checks two start-up decisions through table-driven Qt tests: how CommandLine::parse turns
 * arguments into a CommandLineRequest, and which platform plugin SessionPlatform::choose picks
 * from the session's environment. Each _data slot declares columns and rows, and its partner
 * fetches one row per run. Valid rows compare the request's action, method name, call arguments
 * and startsInstance(). Error rows need only the Invalid action, an error containing the row's
 * fragment, no method and no start. Platform rows compare the chosen plugin name and, where one is
 * expected, a fragment of the notice.
 */
#include "app/CommandLine.h"
#include "app/SessionPlatform.h"

#include <QTest>

using namespace lumadeck;
using namespace Qt::StringLiterals;

using Action = CommandLineRequest::Action;
// QTest columns can only hold types the meta-type system knows, so the enum is declared here
// before commands_data adds its column.
Q_DECLARE_METATYPE(CommandLineRequest::Action)

class TestCommandLine final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void commands_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Action>("action");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariantList>("callArguments");
        QTest::addColumn<bool>("starts");

        // With no arguments the action is Start, yet the call is the same ShowPreferences with a
        // null pane that a bare --preferences gives.
        QTest::newRow("none") << QStringList{} << Action::Start << u"ShowPreferences"_s << QVariantList{QString()}
                              << true;
        QTest::newRow("toggle") << QStringList{u"--toggle"_s} << Action::Toggle << u"Toggle"_s << QVariantList{}
                                << true;
        QTest::newRow("show") << QStringList{u"--show"_s} << Action::Show << u"Show"_s << QVariantList{} << true;
        // Of the panel commands only --hide expects startsInstance() to be false; --toggle and
        // --show both start one.
        QTest::newRow("hide") << QStringList{u"--hide"_s} << Action::Hide << u"Hide"_s << QVariantList{} << false;
        QTest::newRow("page stats") << QStringList{u"--page"_s, u"stats"_s} << Action::Page << u"ShowPage"_s
                                    << QVariantList{u"stats"_s} << true;
        // The '=' form gives the same Page request as the two-word form above it.
        QTest::newRow("page=controls") << QStringList{u"--page=controls"_s} << Action::Page << u"ShowPage"_s
                                       << QVariantList{u"controls"_s} << true;
        QTest::newRow("preferences") << QStringList{u"--preferences"_s} << Action::Preferences << u"ShowPreferences"_s
                                     << QVariantList{QString()} << true;
        QTest::newRow("preferences theme") << QStringList{u"--preferences"_s, u"theme"_s} << Action::Preferences
                                           << u"ShowPreferences"_s << QVariantList{u"theme"_s} << true;
        // A pane name given before --preferences still becomes its argument, so the pane's
        // position among the arguments does not matter.
        QTest::newRow("pane first") << QStringList{u"about"_s, u"--preferences"_s} << Action::Preferences
                                    << u"ShowPreferences"_s << QVariantList{u"about"_s} << true;
        // Help and version carry no method and no call arguments, and start nothing.
        QTest::newRow("help") << QStringList{u"--help"_s} << Action::Help << QString() << QVariantList{} << false;
        // Help wins over a command given with it.
        QTest::newRow("-h with a command")
            << QStringList{u"--show"_s, u"-h"_s} << Action::Help << QString() << QVariantList{} << false;
        QTest::newRow("version") << QStringList{u"-v"_s} << Action::Version << QString() << QVariantList{} << false;
    }

    void commands()
    {
        QFETCH(QStringList, arguments);
        QFETCH(Action, action);
        QFETCH(QString, method);
        QFETCH(QVariantList, callArguments);
        QFETCH(bool, starts);
        // The list starts with a program name, as argv does, so the rows hold only the arguments
        // after it.
        const CommandLineRequest request = CommandLine::parse(QStringList{u"lumadeck"_s} + arguments);
        // Every row in commands_data is valid, so a non-empty error fails the test and is printed
        // with the failure.
        QVERIFY2(request.error.isEmpty(), qPrintable(request.error));
        QCOMPARE(request.action, action);
        QCOMPARE(request.method(), method);
        QCOMPARE(request.arguments(), callArguments);
        QCOMPARE(request.startsInstance(), starts);
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown option") << QStringList{u"--bogus"_s} << u"Unknown option 'bogus'"_s;
        QTest::newRow("page without a name") << QStringList{u"--page"_s} << u"Missing value after '--page'"_s;
        QTest::newRow("unknown page") << QStringList{u"--page"_s, u"charts"_s}
                                      << u"Unknown page \"charts\". Pages: controls, stats."_s;
        // Page names match case-sensitively: 'Stats' is refused although 'stats' is accepted in
        // commands_data.
        QTest::newRow("page name in another case") << QStringList{u"--page"_s, u"Stats"_s} << u"Unknown page"_s;
        QTest::newRow("unknown pane") << QStringList{u"--preferences"_s, u"colours"_s}
                                      << u"Unknown preferences pane \"colours\". Panes: general, display, theme, "
                                         "about."_s;
        // --preferences takes at most one pane name.
        QTest::newRow("two panes") << QStringList{u"--preferences"_s, u"general"_s, u"about"_s} << u"one pane"_s;
        QTest::newRow("pane without --preferences") << QStringList{u"display"_s} << u"Unexpected argument"_s;
        QTest::newRow("two commands") << QStringList{u"--show"_s, u"--hide"_s}
                                      << u"Give one command at a time, not --show --hide."_s;
        // Unlike --page, --preferences refuses the '=value' form.
        QTest::newRow("value on a switch") << QStringList{u"--preferences=about"_s} << u"Unexpected value"_s;
    }

    void usageErrors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const CommandLineRequest request = CommandLine::parse(QStringList{u"lumadeck"_s} + arguments);
        QCOMPARE(request.action, Action::Invalid);
        // Messages are matched as fragments, so a row may quote only the part that matters.
        QVERIFY2(request.error.contains(message), qPrintable(request.error));
        // A refused command line names no method and starts no instance.
        QVERIFY(request.method().isEmpty());
        QVERIFY(!request.startsInstance());
    }

    void helpNamesEveryOption()
    {
        const QString help = CommandLine::helpText();
        // The help must show the page placeholder and the optional pane as well as the option
        // names.
        for (const QString &option : {u"--toggle"_s, u"--show"_s, u"--hide"_s, u"--page <page>"_s, u"--preferences"_s,
                                      u"--version"_s, u"--help"_s, u"[pane]"_s})
            QVERIFY2(help.contains(option), qPrintable(option));
    }

    void sessionPlatform_data()
    {
        QTest::addColumn<QByteArray>("wayland");
        QTest::addColumn<QByteArray>("display");
        QTest::addColumn<QByteArray>("qpa");
        QTest::addColumn<QByteArray>("platform");
        QTest::addColumn<QString>("notice");
        // Without a Wayland display nothing is overridden and no notice is given.
        QTest::newRow("X11") << QByteArray() << ":0"_ba << QByteArray() << QByteArray() << QString();
        // Under Wayland with an X display and no choice by the user, xcb is chosen and the notice
        // mentions XWayland.
        QTest::newRow("Wayland with XWayland") << "wayland-0"_ba
                                               << ":0"_ba << QByteArray() << "xcb"_ba << u"XWayland (xcb)"_s;
        // Qt treats an empty variable as unset.
        QTest::newRow("empty QT_QPA_PLATFORM") << "wayland-0"_ba
                                               << ":1"_ba << QByteArray("") << "xcb"_ba << u"XWayland (xcb)"_s;
        // A QT_QPA_PLATFORM the user set is left alone, whichever plugin it names, and no notice
        // is given.
        QTest::newRow("user chose wayland") << "wayland-0"_ba
                                            << ":0"_ba
                                            << "wayland"_ba << QByteArray() << QString();
        QTest::newRow("user chose xcb") << "wayland-0"_ba
                                        << ":0"_ba
                                        << "xcb"_ba << QByteArray() << QString();
        // xcb would not start at all: Qt keeps its own choice, and the user
        // learns why the panel cannot sit at the edge.
        QTest::newRow("Wayland without XWayland")
            << "wayland-0"_ba << QByteArray() << QByteArray() << QByteArray() << u"without XWayland"_s;
    }

    void sessionPlatform()
    {
        QFETCH(QByteArray, wayland);
        QFETCH(QByteArray, display);
        QFETCH(QByteArray, qpa);
        QFETCH(QByteArray, platform);
        QFETCH(QString, notice);
        // choose takes the three environment values as plain bytes, so the rows exercise it
        // without touching the real environment.
        const SessionPlatform choice = SessionPlatform::choose(wayland, display, qpa);
        QCOMPARE(choice.platform, platform);
        // An empty expected notice demands silence; otherwise the notice must contain the
        // fragment.
        if (notice.isEmpty()) {
            QVERIFY(choice.notice.isEmpty());
        } else {
            QVERIFY2(choice.notice.contains(notice), qPrintable(choice.notice));
            QVERIFY(!choice.notice.contains(u'\n')); // one console line
        }
    }
};

// The parser and platform choice need no widgets, so the test runs under a core application
// without a GUI.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
