/*
 * Checks the translation from Qt key codes and keyboard modifiers to X keysyms and X modifier
 * masks, with no X server involved. Each case is a data row that pairs a Qt value with the X value
 * expected for it. A keysym of 0 marks a key that has no X equivalent. Modifiers that only
 * describe a key, such as the keypad flag, are expected to drop out of the mask.
 */
#include "platform/X11KeyMapping.h"

#include <QTest>

#include <xcb/xproto.h>

using namespace lumadeck;

class TestX11KeyMapping final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keysym_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<uint>("keysym");
        // Letters are listed lower case first in every keymap.
        QTest::newRow("K") << int(Qt::Key_K) << 0x6bu;
        QTest::newRow("A") << int(Qt::Key_A) << 0x61u;
        QTest::newRow("Z") << int(Qt::Key_Z) << 0x7au;
        QTest::newRow("digit") << int(Qt::Key_5) << 0x35u;
        QTest::newRow("punctuation") << int(Qt::Key_Comma) << 0x2cu;
        QTest::newRow("shifted punctuation") << int(Qt::Key_Exclam) << 0x21u;
        QTest::newRow("space") << int(Qt::Key_Space) << 0x20u;
        // Latin-1 letters are lowered the same way: Key_Adiaeresis is 0xc4 and is expected as
        // 0xe4.
        QTest::newRow("Latin-1 letter") << int(Qt::Key_Adiaeresis) << 0xe4u;
        // 0xd7 lies among the upper case Latin-1 letters but is no letter, so it must not get the
        // 0x20 added to its neighbours.
        QTest::newRow("multiplication sign stays") << int(Qt::Key_multiply) << 0xd7u;
        QTest::newRow("F1") << int(Qt::Key_F1) << 0xffbeu;
        // Function keys form one block: F12 is F1 plus 11 (0xffbe + 11 = 0xffc9), and F35 is F1
        // plus 34 (0xffe0).
        QTest::newRow("F12") << int(Qt::Key_F12) << 0xffc9u;
        QTest::newRow("F35") << int(Qt::Key_F35) << 0xffe0u;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << 0xff1bu;
        QTest::newRow("Return") << int(Qt::Key_Return) << 0xff0du;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << 0xff8du;
        QTest::newRow("Page Down") << int(Qt::Key_PageDown) << 0xff56u;
        QTest::newRow("Delete") << int(Qt::Key_Delete) << 0xffffu;
        // Backtab is Qt's code for Shift+Tab, and the expected keysym is the plain Tab one.
        QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab) << 0xff09u;
        QTest::newRow("play") << int(Qt::Key_MediaPlay) << 0x1008ff14u;
        QTest::newRow("volume up") << int(Qt::Key_VolumeUp) << 0x1008ff13u;
        // 0 means no keysym, which the shortcut binder test relies on when it refuses Launch0.
        QTest::newRow("no keysym") << int(Qt::Key_Launch0) << 0u;
        QTest::newRow("modifier alone") << int(Qt::Key_Control) << 0u;
        QTest::newRow("unknown") << int(Qt::Key_unknown) << 0u;
    }

    void keysym()
    {
        QFETCH(int, key);
        QFETCH(uint, keysym);
        QCOMPARE(X11KeyMapping::keysym(Qt::Key(key)), keysym);
    }

    void modifierMask_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<uint>("mask");
        QTest::newRow("none") << 0 << 0u;
        QTest::newRow("Shift") << int(Qt::ShiftModifier) << uint(XCB_MOD_MASK_SHIFT);
        QTest::newRow("Ctrl+Alt") << int(Qt::ControlModifier | Qt::AltModifier)
                                  << uint(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1);
        // Meta maps to Mod4, while Alt in the row above maps to Mod1.
        QTest::newRow("Super") << int(Qt::MetaModifier) << uint(XCB_MOD_MASK_4);
        // The keypad flag describes where a key sits, not a modifier held.
        QTest::newRow("keypad ignored") << int(Qt::KeypadModifier | Qt::ControlModifier) << uint(XCB_MOD_MASK_CONTROL);
    }

    void modifierMask()
    {
        QFETCH(int, modifiers);
        QFETCH(uint, mask);
        QCOMPARE(uint(X11KeyMapping::modifierMask(Qt::KeyboardModifiers(modifiers))), mask);
    }
};

// No application object is needed because only static functions are called.
QTEST_APPLESS_MAIN(TestX11KeyMapping)
#include "tst_x11keymapping.moc"
