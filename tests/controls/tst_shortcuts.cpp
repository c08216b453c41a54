/*
 * Tests the shortcut pane's six buttons: four session actions sent to a fake session, a camera
 * launcher that searches the given data directories for desktop entries, and a preferences button
 * that runs a handler the application hands in. Pane builds the controller from a FakeSession it
 * keeps a pointer to and a DesktopApps reader over the test's directories on a connection named
 * none, and finds buttons by accessible name. Failures the session reports through its failed
 * signal are expected as critical alerts, captured by an AlertRecorder, and as logged warnings.
 */
#include "controls/ShortcutViewController.h"
#include "ui/FlatButton.h"

#include "ControlsTestSupport.h"
#include "ThemeFixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace lumadeck;
using namespace lumadeck::test;
using namespace Qt::StringLiterals;

namespace {

// Records each requested action instead of performing it; tests simulate failures by emitting its
// failed signal.
class FakeSession final : public SessionActions
{
public:
    void perform(Action action) override { performed << action; }
    QList<Action> performed;
};

struct Pane {
    explicit Pane(const QStringList &dataDirs)
    {
        auto ownedSession = std::make_unique<FakeSession>();
        // The raw pointer is kept before the session moves into the controller, which then owns
        // it.
        session = ownedSession.get();
        controller = std::make_unique<ShortcutViewController>(
            std::move(ownedSession), std::make_unique<DesktopApps>(QDBusConnection(u"none"_s), dataDirs));
    }

    // Returns the first button whose accessible name matches exactly, or null if none does.
    FlatButton *button(const QString &name) const
    {
        const QList<FlatButton *> buttons = controller->buttons();
        for (FlatButton *b : buttons) {
            if (b->accessibleName() == name)
                return b;
        }
        return nullptr;
    }

    FakeSession *session = nullptr;
    std::unique_ptr<ShortcutViewController> controller;
};

} // namespace

class TestShortcuts final : public QObject
{
    Q_OBJECT

    ThemeFixture m_themes;
    // Shared by both panes of the camera test.
    QTemporaryDir m_dir;

private Q_SLOTS:
    void buttonsInOrder()
    {
        // No data directories at all.
        Pane pane({});
        QStringList names;
        const QList<FlatButton *> buttons = pane.controller->buttons();
        for (const FlatButton *button : buttons) {
            names << button->accessibleName();
            QVERIFY(!button->isCheckable());
            QVERIFY(button->isEnabled());
        }
        QCOMPARE(names,
                 (QStringList{u"Shut down"_s, u"Restart"_s, u"Log out"_s, u"Sleep"_s, u"Camera"_s, u"Preferences"_s}));
    }

    void sessionButtons_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<SessionActions::Action>("action");
        QTest::addColumn<QString>("title");
        QTest::newRow("shut down") << u"Shut down"_s << SessionActions::Action::ShutDown
                                   << u"The computer could not be shut down"_s;
        QTest::newRow("restart") << u"Restart"_s << SessionActions::Action::Restart
                                 << u"The computer could not be restarted"_s;
        QTest::newRow("log out") << u"Log out"_s << SessionActions::Action::LogOut << u"You could not be logged out"_s;
        QTest::newRow("sleep") << u"Sleep"_s << SessionActions::Action::Sleep
                               << u"The computer could not be put to sleep"_s;
    }

    // One action a press; what the system refuses is told in an alert.
    void sessionButtons()
    {
        QFETCH(QString, name);
        QFETCH(SessionActions::Action, action);
        QFETCH(QString, title);
        AlertRecorder alerts;
        Pane pane({});
        pane.button(name)->click();
        QCOMPARE(pane.session->performed, QList<SessionActions::Action>{action});

        // Declares the expected warning, in the form title, dash, message, so the test does not
        // fail on it.
        QTest::ignoreMessage(QtWarningMsg, qPrintable(u"%1 - You are not allowed to do this."_s.arg(title)));
        Q_EMIT pane.session->failed(action, u"You are not allowed to do this."_s);
        QCOMPARE(alerts.alerts.size(), 1);
        QCOMPARE(alerts.alerts.at(0).title, title);
        QCOMPARE(alerts.alerts.at(0).message, u"You are not allowed to do this."_s);
        QCOMPARE(alerts.alerts.at(0).style, AlertStyle::Critical);
    }

    void cameraStartsFirstInstalledOrSaysNoneIs()
    {
        AlertRecorder alerts;
        // A directory that does not exist, so no camera application can be found.
        Pane none({m_dir.filePath(u"nothing"_s)});
        QTest::ignoreMessage(QtWarningMsg, "no camera application installed");
        none.button(u"Camera"_s)->click();
        QCOMPARE(alerts.alerts.size(), 1);
        QCOMPARE(alerts.alerts.at(0).title, u"No camera application is installed"_s);

        const QString data = m_dir.filePath(u"data"_s);
        const QString marker = m_dir.filePath(u"camera-ran"_s);
        QDir().mkpath(data + u"/applications"_s);
        QFile entry(data + u"/applications/org.kde.kamoso.desktop"_s);
        QVERIFY(entry.open(QIODevice::WriteOnly));
        // The entry's Exec line creates a marker file, so the test can tell that the program was
        // started.
        entry.write(u"[Desktop Entry]\nName=Kamoso\nExec=touch %1\n"_s.arg(marker).toUtf8());
        entry.close();
        Pane pane({data});
        pane.button(u"Camera"_s)->click();
        // Starting is asynchronous, so the marker is awaited.
        QTRY_VERIFY(QFile::exists(marker));
        // Still one alert: the successful start added none.
        QCOMPARE(alerts.alerts.size(), 1);
    }

    void preferencesShowsTheWindowTheApplicationHandsIn()
    {
        Pane pane({});
        // Nothing handed in yet: nothing happens.
        pane.button(u"Preferences"_s)->click();
        int shown = 0;
        pane.controller->setPreferencesHandler([&shown] { ++shown; });
        pane.button(u"Preferences"_s)->click();
        QCOMPARE(shown, 1);
        // The preferences press reaches only the handler; no session action is recorded.
        QVERIFY(pane.session->performed.isEmpty());
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TestShortcuts test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_shortcuts.moc"
