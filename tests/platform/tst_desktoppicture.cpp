/*
 * Checks DesktopPictureLookup, which finds the desktop picture and background colour for each
 * screen. The first tests cover the order in which the desktops' sources are tried for a given
 * XDG_CURRENT_DESKTOP value. The next cover parsing of pcmanfm, pcmanfm-qt, xfconf XML and Plasma
 * appletsrc files into one DesktopPicture per screen, and of gsettings output. The rest cover the
 * asynchronous lookUp with a scripted gsettings, file watching and the plain-colour fallback.
 * Every config home is a fresh folder built by configHome, so the rows cannot see one another's
 * files.
 */
#include "TestFiles.h"
#include "platform/DesktopPictureLookup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace lumadeck;
using namespace Qt::StringLiterals;

using Source = DesktopPictureLookup::Source;
using Files = QMap<QString, QString>;
using Pictures = QList<DesktopPicture>;

// Needed so that the std::optional values can be QTest data columns, QFETCH targets and QCOMPARE
// operands.
Q_DECLARE_METATYPE(std::optional<Pictures>)
Q_DECLARE_METATYPE(std::optional<DesktopPicture>)

namespace {

constexpr int kWaitMs = 10000;

using lumadeck::test::writeFile;

// An empty path means colour only; the colour is black unless given.
DesktopPicture picture(const QString &path, const QColor &color = Qt::black)
{
    return DesktopPicture{path, color};
}

} // namespace

namespace QTest {
// Lets QCOMPARE print a DesktopPicture as (path, colour) when lists differ. QTest frees the string
// that qstrdup allocates.
template<>
char *toString(const DesktopPicture &value)
{
    return qstrdup(qPrintable(u"(%1, %2)"_s.arg(value.path, value.color.name())));
}
} // namespace QTest

class TestDesktopPicture final : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Numbers the config homes home1, home2 and so on, so that each call gets an empty folder.
    int m_row = 0;

    // A config home holding files; "@" in names and contents stands for
    // the folder the test made.
    QString configHome(const Files &files)
    {
        const QString home = m_dir.filePath(u"home%1"_s.arg(++m_row));
        QDir().mkpath(home);
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            writeFile(home + u'/' + it.key(), QString(it.value()).replace(u'@', m_dir.path()).toUtf8());
        return home;
    }

private Q_SLOTS:
    // A package holding two sizes of the same red picture. The Plasma row expects the 3840x2160
    // file to be picked from the folder.
    void initTestCase()
    {
        // A Plasma wallpaper package with two sizes of one picture.
        const QString images = m_dir.filePath(u"wallpapers/Next/contents/images/"_s);
        QDir().mkpath(images);
        QImage small(16, 9, QImage::Format_RGB32);
        small.fill(Qt::red);
        QVERIFY(small.save(images + u"1920x1080.png"_s));
        QImage large(32, 18, QImage::Format_RGB32);
        large.fill(Qt::red);
        QVERIFY(large.save(images + u"3840x2160.png"_s));
    }

    void order_data()
    {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QList<Source>>("order");
        // With no recognised desktop only the file-based sources are tried, in this order.
        QTest::newRow("unknown desktop: files only")
            << u""_s << QList<Source>{Source::Pcmanfm, Source::PcmanfmQt, Source::Xfce, Source::Kde};
        QTest::newRow("GNOME") << u"GNOME"_s
                               << QList<Source>{Source::Gnome, Source::Pcmanfm, Source::PcmanfmQt, Source::Xfce,
                                                Source::Kde};
        // The value is a colon-separated list, and the GNOME element still selects gsettings
        // first.
        QTest::newRow("Ubuntu's GNOME") << u"ubuntu:GNOME"_s
                                        << QList<Source>{Source::Gnome, Source::Pcmanfm, Source::PcmanfmQt,
                                                         Source::Xfce, Source::Kde};
        QTest::newRow("XFCE") << u"XFCE"_s
                              << QList<Source>{Source::Xfce, Source::Pcmanfm, Source::PcmanfmQt, Source::Kde};
        QTest::newRow("Plasma") << u"KDE"_s
                                << QList<Source>{Source::Kde, Source::Pcmanfm, Source::PcmanfmQt, Source::Xfce};
        // LXQt puts pcmanfm-qt first; the rest keep the file order.
        QTest::newRow("LXQt") << u"LXQt"_s
                              << QList<Source>{Source::PcmanfmQt, Source::Pcmanfm, Source::Xfce, Source::Kde};
    }

    void order()
    {
        QFETCH(QString, desktop);
        QFETCH(QList<Source>, order);
        QCOMPARE(DesktopPictureLookup::order(desktop), order);
    }

    void readFiles_data()
    {
        QTest::addColumn<Source>("source");
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<Files>("files");
        QTest::addColumn<QStringList>("screens");
        QTest::addColumn<std::optional<Pictures>>("expected");

        // Two screens, so the results must come in screen order.
        const QStringList two = {u"L"_s, u"R"_s};
        // Each desktop-items-N.conf serves monitor N and desktop_bg gives the colour. The second
        // file's #000000 equals the helper's default black.
        QTest::newRow("pcmanfm, one picture a monitor")
            << Source::Pcmanfm << u""_s
            << Files{{u"pcmanfm/default/desktop-items-0.conf"_s,
                      u"[*]\nwallpaper_mode=crop\nwallpaper_common=0\nwallpaper=/pics/a.png\ndesktop_bg=#102030\n"_s},
                     {u"pcmanfm/default/desktop-items-1.conf"_s,
                      u"[*]\nwallpaper_mode=fit\nwallpaper=/pics/b.png\ndesktop_bg=#000000\n"_s}}
            << two
            << std::optional(Pictures{picture(u"/pics/a.png"_s, QColor(0x10, 0x20, 0x30)), picture(u"/pics/b.png"_s)});
        // With wallpapers_configured set, wallpaper0 wins over wallpaper, and only the first
        // virtual desktop's picture is used.
        QTest::newRow("pcmanfm, a picture a virtual desktop")
            << Source::Pcmanfm << u""_s
            << Files{{u"pcmanfm/default/desktop-items-0.conf"_s,
                      u"[*]\nwallpaper_common=0\nwallpapers_configured=2\nwallpaper0=/pics/first.png\n"
                      "wallpaper1=/pics/second.png\nwallpaper=/pics/old.png\n"_s}}
            << QStringList{u"L"_s} << std::optional(Pictures{picture(u"/pics/first.png"_s)});
        // wallpaper_mode=color drops the picture but keeps desktop_bg. A monitor without a file
        // gets a black, picture-less entry rather than no answer.
        QTest::newRow("pcmanfm, colour only; no file for the second monitor")
            << Source::Pcmanfm << u""_s
            << Files{{u"pcmanfm/default/desktop-items-0.conf"_s,
                      u"[*]\nwallpaper_mode=color\nwallpaper=/pics/a.png\ndesktop_bg=#336699\n"_s}}
            << two << std::optional(Pictures{picture({}, QColor(0x33, 0x66, 0x99)), picture({})});
        QTest::newRow("pcmanfm, LXDE's profile under LXDE")
            << Source::Pcmanfm << u"LXDE"_s
            << Files{{u"pcmanfm/LXDE/desktop-items-0.conf"_s, u"[*]\nwallpaper=file:///pics/lxde.png\n"_s},
                     {u"pcmanfm/default/desktop-items-0.conf"_s, u"[*]\nwallpaper=/pics/default.png\n"_s}}
            << QStringList{u"L"_s} << std::optional(Pictures{picture(u"/pics/lxde.png"_s)});
        // No files at all means no answer from this source, not a list of blank entries.
        QTest::newRow("pcmanfm, nothing") << Source::Pcmanfm << u""_s << Files() << two << std::optional<Pictures>();
        // pcmanfm-qt has one [Desktop] setting, repeated for every screen. The [System] group is
        // ignored.
        QTest::newRow("pcmanfm-qt")
            << Source::PcmanfmQt << u"LXQt"_s
            << Files{{u"pcmanfm-qt/lxqt/settings.conf"_s,
                      u"[System]\nFallbackIconThemeName=oxygen\n\n[Desktop]\nBgColor=#abcdef\nWallpaper=/pics/q.jpg\n"
                      "WallpaperMode=stretch\n"_s}}
            << two
            << std::optional(Pictures{picture(u"/pics/q.jpg"_s, QColor(0xab, 0xcd, 0xef)),
                                      picture(u"/pics/q.jpg"_s, QColor(0xab, 0xcd, 0xef))});
        // Monitors are matched by "monitor" plus the output name. eDP-1 has image-style 0 and no
        // rgba1, so it gets neither picture nor colour. HDMI-1's rgba1 gives (0.5, 0, 1). DP-3 has
        // no entry and is expected to get HDMI-1's picture.
        QTest::newRow("xfconf, monitors by output name")
            << Source::Xfce << u"XFCE"_s
            << Files{{u"xfce4/xfconf/xfce-perchannel-xml/xfce4-desktop.xml"_s,
                      uR"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-desktop" version="1.0">
  <property name="backdrop" type="empty">
    <property name="screen0" type="empty">
      <property name="monitorHDMI-1" type="empty">
        <property name="workspace0" type="empty">
          <property name="color-style" type="int" value="0"/>
          <property name="image-style" type="int" value="5"/>
          <property name="last-image" type="string" value="/pics/hdmi.jpg"/>
          <property name="rgba1" type="array">
            <value type="double" value="0.5"/>
            <value type="double" value="0"/>
            <value type="double" value="1"/>
            <value type="double" value="1"/>
          </property>
        </property>
      </property>
      <property name="monitoreDP-1" type="empty">
        <property name="workspace0" type="empty">
          <property name="image-style" type="int" value="0"/>
          <property name="last-image" type="string" value="/pics/laptop.jpg"/>
        </property>
      </property>
    </property>
  </property>
</channel>
)"_s}} << QStringList{u"eDP-1"_s, u"HDMI-1"_s, u"DP-3"_s}
            << std::optional(Pictures{picture({}), picture(u"/pics/hdmi.jpg"_s, QColor::fromRgbF(0.5f, 0, 1)),
                                      picture(u"/pics/hdmi.jpg"_s, QColor::fromRgbF(0.5f, 0, 1))});
        // Only org.kde.plasma.folder containments count; the panel (formfactor=2) is skipped, and
        // lastScreen maps each one to a screen. Containment 7 on screen 0 points at the package
        // folder, which yields the 3840x2160 file. Containment 1 on screen 1 uses the colour
        // plugin, which gives 10,20,30 with no picture.
        QTest::newRow("Plasma, containments by screen")
            << Source::Kde << u"KDE"_s << Files{{u"plasma-org.kde.plasma.desktop-appletsrc"_s, uR"([ActionPlugins][0]
RightButton;NoModifier=org.kde.contextmenu

[Containments][1]
activityId=4c3b
formfactor=0
lastScreen=1
plugin=org.kde.plasma.folder
wallpaperplugin=org.kde.color

[Containments][1][Wallpaper][org.kde.color][General]
Color=10,20,30

[Containments][2]
activityId=
formfactor=2
lastScreen=0
plugin=org.kde.panel

[Containments][7]
activityId=4c3b
lastScreen=0
plugin=org.kde.plasma.folder

[Containments][7][Wallpaper][org.kde.image][General]
Image=file://@/wallpapers/Next/
)"_s}} << two
            << std::optional(Pictures{picture(m_dir.filePath(u"wallpapers/Next/contents/images/3840x2160.png"_s)),
                                      picture({}, QColor(10, 20, 30))});
        // Only a panel and no desktop containment: no answer.
        QTest::newRow("Plasma, no desktop containment") << Source::Kde << u"KDE"_s
                                                        << Files{{u"plasma-org.kde.plasma.desktop-appletsrc"_s,
                                                                  u"[Containments][2]\nformfactor=2\nlastScreen=0\n"_s}}
                                                        << two << std::optional<Pictures>();
    }

    void readFiles()
    {
        QFETCH(Source, source);
        QFETCH(QString, desktop);
        QFETCH(Files, files);
        QFETCH(QStringList, screens);
        QFETCH(std::optional<Pictures>, expected);
        const std::optional<Pictures> pictures =
            DesktopPictureLookup::readFiles(source, configHome(files), desktop, screens);
        // The presence is compared first; QCOMPARE returns on failure, so the dereference below
        // only happens when both hold a value.
        QCOMPARE(pictures.has_value(), expected.has_value());
        if (expected)
            QCOMPARE(*pictures, *expected);
    }

    void parseGnome_data()
    {
        QTest::addColumn<QByteArray>("keys");
        QTest::addColumn<QByteArray>("scheme");
        QTest::addColumn<std::optional<DesktopPicture>>("expected");
        // Input in the form of gsettings list-recursively lines. picture-options, both URIs and
        // primary-color are all present.
        const QByteArray keys = "org.gnome.desktop.background picture-options 'zoom'\n"
                                "org.gnome.desktop.background picture-uri 'file:///usr/share/backgrounds/l%20a.webp'\n"
                                "org.gnome.desktop.background picture-uri-dark 'file:///usr/share/backgrounds/d.webp'\n"
                                "org.gnome.desktop.background primary-color '#023c88'\n";
        // The 'default' scheme takes picture-uri, with %20 decoded to a space, and primary-color
        // supplies the colour.
        QTest::newRow("light") << keys << QByteArray("'default'\n")
                               << std::optional(
                                      picture(u"/usr/share/backgrounds/l a.webp"_s, QColor(0x02, 0x3c, 0x88)));
        // 'prefer-dark' switches to picture-uri-dark.
        QTest::newRow("dark") << keys << QByteArray("'prefer-dark'\n")
                              << std::optional(picture(u"/usr/share/backgrounds/d.webp"_s, QColor(0x02, 0x3c, 0x88)));
        // picture-options 'none' drops the picture but keeps the colour, even with no scheme
        // output.
        QTest::newRow("no picture") << QByteArray(keys).replace("'zoom'", "'none'") << QByteArray()
                                    << std::optional(picture({}, QColor(0x02, 0x3c, 0x88)));
        // Output that is not the background schema's keys gives no answer, so other sources can be
        // tried.
        QTest::newRow("not GNOME's schema")
            << QByteArray("No such schema\n") << QByteArray() << std::optional<DesktopPicture>();
    }

    void parseGnome()
    {
        QFETCH(QByteArray, keys);
        QFETCH(QByteArray, scheme);
        QFETCH(std::optional<DesktopPicture>, expected);
        QCOMPARE(DesktopPictureLookup::parseGnome(keys, scheme), expected);
    }

    // On GNOME the settings come from gsettings; where it has no answer the
    // files of the other desktops are read.
    void lookUpAsksGsettingsOnGnome()
    {
        const QString gsettings = m_dir.filePath(u"gsettings"_s);
        writeFile(gsettings, R"(#!/bin/sh
case "$*" in
  "list-recursively org.gnome.desktop.background")
    echo "org.gnome.desktop.background picture-uri 'file:///pics/light.png'"
    echo "org.gnome.desktop.background picture-uri-dark 'file:///pics/dark.png'";;
  "get org.gnome.desktop.interface color-scheme") echo "'prefer-dark'";;
  *) exit 1;;
esac
)",
                  true);
        DesktopPictureLookup::Options options;
        // A pcmanfm file is also present, to show that it is not used while gsettings answers.
        options.configHome =
            configHome({{u"pcmanfm/default/desktop-items-0.conf"_s, u"[*]\nwallpaper=/pics/p.png\n"_s}});
        options.currentDesktop = u"GNOME"_s;
        options.gsettings = gsettings;
        DesktopPictureLookup lookup(options);
        QSignalSpy found(&lookup, &DesktopPictureLookup::found);
        lookup.lookUp({u"L"_s, u"R"_s});
        QTRY_COMPARE_WITH_TIMEOUT(found.size(), 1, kWaitMs);
        // Both screens get the dark picture, since the script reports 'prefer-dark'. The script
        // prints no primary-color, so the colour stays black.
        QCOMPARE(found.at(0).at(0).value<Pictures>(),
                 (Pictures{picture(u"/pics/dark.png"_s), picture(u"/pics/dark.png"_s)}));

        // A path with no program behind it: gsettings cannot run, and the pcmanfm file answers
        // instead.
        options.gsettings = m_dir.filePath(u"no-gsettings"_s);
        DesktopPictureLookup withoutGsettings(options);
        QSignalSpy fallback(&withoutGsettings, &DesktopPictureLookup::found);
        withoutGsettings.lookUp({u"L"_s});
        QTRY_COMPARE_WITH_TIMEOUT(fallback.size(), 1, kWaitMs);
        QCOMPARE(fallback.at(0).at(0).value<Pictures>(), Pictures{picture(u"/pics/p.png"_s)});
    }

    // pcmanfm replaces its file on every change; the change is reported
    // and the next look finds the new picture. With no desktop at all every
    // screen gets a plain colour.
    void watchingReportsReplacedFile()
    {
        DesktopPictureLookup::Options options;
        options.configHome =
            configHome({{u"pcmanfm/default/desktop-items-0.conf"_s, u"[*]\nwallpaper=/pics/1.png\n"_s}});
        // No desktop is named, so only the file-based sources are read.
        options.currentDesktop.clear();
        DesktopPictureLookup lookup(options);
        QSignalSpy found(&lookup, &DesktopPictureLookup::found);
        QSignalSpy changed(&lookup, &DesktopPictureLookup::changed);
        lookup.setWatching(true);
        lookup.lookUp({u"L"_s});
        QTRY_COMPARE_WITH_TIMEOUT(found.size(), 1, kWaitMs);
        QCOMPARE(found.at(0).at(0).value<Pictures>(), Pictures{picture(u"/pics/1.png"_s)});

        const QString file = options.configHome + u"/pcmanfm/default/desktop-items-0.conf"_s;
        // Writes a new file, removes the old one and renames the new one into place, as pcmanfm
        // does. The watch must survive the file being replaced by another.
        writeFile(file + u".new"_s, "[*]\nwallpaper=/pics/2.png\n");
        QFile::remove(file);
        QVERIFY(QFile::rename(file + u".new"_s, file));
        // changed only signals that something moved; the picture itself comes from the next
        // lookUp.
        QTRY_VERIFY_WITH_TIMEOUT(!changed.isEmpty(), kWaitMs);
        lookup.lookUp({u"L"_s});
        QTRY_COMPARE_WITH_TIMEOUT(found.size(), 2, kWaitMs);
        QCOMPARE(found.at(1).at(0).value<Pictures>(), Pictures{picture(u"/pics/2.png"_s)});

        // Watching off: no more reports.
        lookup.setWatching(false);
        changed.clear();
        writeFile(file, "[*]\nwallpaper=/pics/3.png\n");
        // Leaves time for a change report to arrive had watching still been on.
        QTest::qWait(300);
        QCOMPARE(changed.size(), 0);

        // An empty config home with no desktop named: no source has an answer.
        options.configHome = configHome({});
        DesktopPictureLookup nothing(options);
        QSignalSpy plain(&nothing, &DesktopPictureLookup::found);
        nothing.lookUp({u"L"_s, u"R"_s});
        QTRY_COMPARE_WITH_TIMEOUT(plain.size(), 1, kWaitMs);
        // Instead of failing, found still reports one black, picture-less entry for each screen.
        QCOMPARE(plain.at(0).at(0).value<Pictures>(), (Pictures{picture({}), picture({})}));
    }
};

QTEST_GUILESS_MAIN(TestDesktopPicture)
#include "tst_desktoppicture.moc"
