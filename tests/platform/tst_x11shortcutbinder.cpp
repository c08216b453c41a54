/*
 * Runs the X11 global shortcut binder against a private Xvfb server and drives it with real key
 * events sent through xdotool. main starts the server and points DISPLAY and the Qt platform at it
 * before any X connection is made. init makes a fresh binder for each test and cleanup destroys
 * it, so grabs never carry over from one test to the next. OtherClient opens a second connection
 * to show which grabs the binder holds: a grab it can take is one the binder has released or never
 * held. The checks cover single firing, lock keys, conflicts with other clients, rebinding,
 * autorepeat, keys without a keysym and release on destruction.
 */
#include "platform/GlobalShortcutBinder.h"
#include "platform/X11ShortcutBinder.h"

#include "XvfbServer.h"

#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace lumadeck;
using namespace Qt::StringLiterals;

namespace {

// Presses keys through the XTEST extension, as a keyboard would.
void xdotool(const QStringList &arguments)
{
    // QProcess::execute waits for xdotool to finish, and any exit status other than 0 fails the
    // test, including the one reported when xdotool cannot be started.
    QCOMPARE(QProcess::execute(u"xdotool"_s, arguments), 0);
}

// Another X client, holding grabs of its own.
class OtherClient final
{
public:
    // Members are initialised in declaration order, which matters here because the key symbol
    // table and the root window both need the connection made first. A null display name makes xcb
    // use DISPLAY, so this client reaches the same Xvfb server as the binder.
    OtherClient()
        : m_connection(xcb_connect(nullptr, nullptr))
        , m_symbols(xcb_key_symbols_alloc(m_connection))
        , m_root(xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root)
    {}
    ~OtherClient()
    {
        xcb_key_symbols_free(m_symbols);
        xcb_disconnect(m_connection);
    }
    Q_DISABLE_COPY_MOVE(OtherClient)

    // Grabs keysym with modifiers; returns the X error code, 0 on success.
    int grab(xcb_keysym_t keysym, quint16 modifiers)
    {
        // Uses the first keycode that produces the keysym, with 0 when there is none; xcb
        // allocates the list and it is freed here.
        xcb_keycode_t *codes = xcb_key_symbols_get_keycode(m_symbols, keysym);
        const xcb_keycode_t code = codes ? codes[0] : 0;
        std::free(codes);
        // The checked request combined with xcb_request_check waits for the server's answer, so a
        // refused grab shows up here as an error code instead of arriving later.
        xcb_generic_error_t *error =
            xcb_request_check(m_connection, xcb_grab_key_checked(m_connection, 0, m_root, modifiers, code,
                                                                 XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        const int result = error ? error->error_code : 0;
        std::free(error);
        return result;
    }

private:
    xcb_connection_t *m_connection;
    xcb_key_symbols_t *m_symbols;
    xcb_window_t m_root;
};

// Ctrl+Alt as X masks: the same Control and Mod1 bits that X11KeyMapping gives for Ctrl+Alt.
constexpr quint16 kCtrlAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
// The keysym of lower case k equals its character code.
constexpr xcb_keysym_t kKeysymK = 'k';

} // namespace

class TestX11ShortcutBinder final : public QObject
{
    Q_OBJECT

    std::unique_ptr<GlobalShortcutBinder> m_binder;

private Q_SLOTS:
    void init()
    {
        m_binder = GlobalShortcutBinder::create();
        // Fails unless the factory chose the X11 binder.
        QVERIFY(dynamic_cast<X11ShortcutBinder *>(m_binder.get()));
    }

    // Destroying the binder releases its grabs before the next test starts.
    void cleanup() { m_binder.reset(); }

    void pressesFireOnceEach()
    {
        QSignalSpy spy(m_binder.get(), &GlobalShortcutBinder::activated);
        QVERIFY(m_binder->bind(QKeySequence(u"Ctrl+Alt+K"_s)));
        QCOMPARE(m_binder->shortcut(), QKeySequence(u"Ctrl+Alt+K"_s));

        xdotool({u"key"_s, u"ctrl+alt+k"_s});
        QTRY_COMPARE(spy.count(), 1);
        // Other combinations with the same key are not ours.
        xdotool({u"key"_s, u"k"_s, u"ctrl+k"_s, u"ctrl+alt+shift+k"_s, u"ctrl+alt+k"_s});
        QTRY_COMPARE(spy.count(), 2);
        // Waits a little longer to catch late or duplicate signals.
        QTest::qWait(200);
        QCOMPARE(spy.count(), 2);
    }

    void lockKeysDoNotDisableIt()
    {
        QSignalSpy spy(m_binder.get(), &GlobalShortcutBinder::activated);
        QVERIFY(m_binder->bind(QKeySequence(u"Ctrl+Alt+K"_s)));
        // Num Lock and Caps Lock add their own modifier bits to every later press, and the
        // shortcut must still fire with each of them on.
        xdotool({u"key"_s, u"Num_Lock"_s, u"ctrl+alt+k"_s});
        QTRY_COMPARE(spy.count(), 1);
        xdotool({u"key"_s, u"Caps_Lock"_s, u"ctrl+alt+k"_s});
        QTRY_COMPARE(spy.count(), 2);
        // Toggles Num Lock back off, presses with only Caps Lock on, then toggles Caps Lock off,
        // so both locks end as they started.
        xdotool({u"key"_s, u"Num_Lock"_s, u"ctrl+alt+k"_s, u"Caps_Lock"_s});
        QTRY_COMPARE(spy.count(), 3);
    }

    void combinationHeldByAnotherProgramIsRefused()
    {
        OtherClient other;
        // Another client must hold the combination first for the binder's grab to be refused.
        QCOMPARE(other.grab(kKeysymK, kCtrlAlt), 0);

        QVERIFY(!m_binder->bind(QKeySequence(u"Ctrl+Alt+K"_s)));
        QCOMPARE(m_binder->errorString(), u"This shortcut is used by another program."_s);
        QVERIFY(m_binder->shortcut().isEmpty());

        // Another combination is free.
        QVERIFY(m_binder->bind(QKeySequence(u"Ctrl+Alt+L"_s)));
        // A successful bind clears the earlier error text.
        QVERIFY(m_binder->errorString().isEmpty());
    }

    void rebindingReleasesTheOldCombination()
    {
        QSignalSpy spy(m_binder.get(), &GlobalShortcutBinder::activated);
        QVERIFY(m_binder->bind(QKeySequence(u"Ctrl+Alt+K"_s)));
        QVERIFY(m_binder->bind(QKeySequence(u"Meta+F7"_s)));

        // Every lock variant of the old combination is free again.
        OtherClient other;
        // Plain, Lock, Mod2, and Lock plus Mod2: the other client can grab each variant only if
        // the binder released every one of them.
        for (const int locks : {0, int(XCB_MOD_MASK_LOCK), int(XCB_MOD_MASK_2), XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2})
            QCOMPARE(other.grab(kKeysymK, quint16(kCtrlAlt | locks)), 0);

        xdotool({u"key"_s, u"super+F7"_s});
        QTRY_COMPARE(spy.count(), 1);

        // An empty sequence unbinds and still counts as success.
        QVERIFY(m_binder->bind(QKeySequence()));
        QVERIFY(m_binder->shortcut().isEmpty());
        // 0xffc4 is F1's 0xffbe plus 6; with Mod4 this is Meta+F7, which is free again once
        // unbound.
        QCOMPARE(other.grab(0xffc4 /* F7 */, XCB_MOD_MASK_4), 0);
    }

    void holdingTheKeysDoesNotRepeat()
    {
        QSignalSpy spy(m_binder.get(), &GlobalShortcutBinder::activated);
        QVERIFY(m_binder->bind(QKeySequence(u"Ctrl+Alt+K"_s)));
        // The server repeats a held key after 660 ms by default, 25 times a
        // second.
        xdotool({u"keydown"_s, u"ctrl+alt+k"_s, u"sleep"_s, u"1.2"_s, u"keyup"_s, u"k"_s, u"alt"_s, u"ctrl"_s});
        // Holding for 1.2 s sends about (1.2 − 0.66) × 25 ≈ 13 repeats. Only the held press and
        // this separate one may count, so the total must be 2.
        xdotool({u"key"_s, u"ctrl+alt+k"_s});
        QTRY_COMPARE(spy.count(), 2);
        QTest::qWait(200);
        QCOMPARE(spy.count(), 2);
    }

    void keyWithoutKeysymIsRefused()
    {
        // Launch0 has no keysym (X11KeyMapping gives 0), so there is no key to grab for it.
        QVERIFY(!m_binder->bind(QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key_Launch0))));
        QCOMPARE(m_binder->errorString(), u"This key cannot be used for a global shortcut."_s);
        QVERIFY(m_binder->shortcut().isEmpty());
    }

    void releasedWhenDestroyed()
    {
        QVERIFY(m_binder->bind(QKeySequence(u"Ctrl+Alt+K"_s)));
        // Only the destructor releases the grab here; nothing unbinds first.
        m_binder.reset();
        OtherClient other;
        QCOMPARE(other.grab(kKeysymK, kCtrlAlt), 0);
    }
};

int main(int argc, char **argv)
{
    test::XvfbServer server;
    // A negative display number means the server did not start.
    const int display = server.start();
    if (display < 0) {
        std::fprintf(stderr, "Xvfb could not be started (is the xvfb package installed?)\n");
        return 1;
    }
    // Set before QGuiApplication, so that Qt's connection and every OtherClient reach the Xvfb
    // display rather than the desktop's.
    qputenv("DISPLAY", ":" + QByteArray::number(display));
    // Forces the X11 platform even where Qt would pick another one, which the check in init
    // requires.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    TestX11ShortcutBinder test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_x11shortcutbinder.moc"
