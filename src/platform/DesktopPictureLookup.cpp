/*
 * Finds each screen's desktop background, a colour and a picture file where set, in whichever
 * desktop's settings are present, and reports when they change. lookUp tries sources in the order
 * that order() builds for the current desktop. File-based sources (pcmanfm, pcmanfm-qt, xfconf,
 * Plasma) are parsed on a pool thread by readFirstFiles, while GNOME is asked through two
 * gsettings runs. Each lookUp bumps a generation counter so that replies to older lookups are
 * dropped; a current lookup ends in one found() holding one entry per screen. setWatching keeps
 * file-system watches and a gsettings monitor process alive, and any activity they report emits
 * changed().
 */
#include "platform/DesktopPictureLookup.h"

#include "platform/ChildProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHash>
#include <QImageReader>
#include <QLoggingCategory>
#include <QMap>
#include <QUrl>
#include <QXmlStreamReader>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcDesktopPicture, "lumadeck.desktop.picture")

namespace lumadeck {

namespace {

using Picture = DesktopPicture;
using Pictures = QList<DesktopPicture>;
// Keys of one group of an INI-style file, by group header (the text
// between the outer brackets, "Containments][1][Wallpaper" for KDE's
// nested groups).
using IniFile = QHash<QString, QHash<QString, QString>>;

// Only this much of any config file is read; the rest of a larger file is ignored.
constexpr qint64 kMaxConfigBytes = 4 * 1024 * 1024;

QByteArray readSmallFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A file that won't open yields an empty array, which the XML reader parses as having no
    // properties.
    return file.read(kMaxConfigBytes);
}

std::optional<IniFile> readIni(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    IniFile ini;
    // Keys before the first header are filed under an unnamed group.
    QString group;
    const QList<QByteArray> lines = file.read(kMaxConfigBytes).split('\n');
    for (const QByteArray &raw : lines) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            group = line.mid(1, line.size() - 2);
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // equals > 0 skips lines that begin with '='. A repeated key keeps its last value, and
        // values are stored without unescaping.
        if (equals > 0)
            ini[group].insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return ini;
}

// A picture reference as the desktops write it: a file URL or a path.
QString localPath(const QString &reference)
{
    if (reference.isEmpty())
        return {};
    // Absolute paths pass as they are. Anything else must be a file: URL, so relative paths and
    // remote URLs give an empty path.
    if (reference.startsWith(u'/'))
        return reference;
    const QUrl url(reference);
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

bool hasDesktop(const QString &currentDesktop, const QString &name)
{
    // currentDesktop is a colon-separated list, e.g. "ubuntu:GNOME", matched case-insensitively.
    const QStringList desktops = currentDesktop.split(u':', Qt::SkipEmptyParts);
    for (const QString &desktop : desktops) {
        if (desktop.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// pcmanfm: one file per monitor, desktop-items-<n>.conf, in a profile
// folder (LXDE's own under LXDE). A monitor without a file has pcmanfm's
// defaults: no picture. With wallpaper_common=0 each virtual desktop has a
// picture of its own, wallpaper<n>; the first one's stands for all.
std::optional<Pictures> readPcmanfm(const QString &configHome, const QString &currentDesktop,
                                    const QStringList &screens)
{
    QStringList profiles = {u"default"_s};
    if (hasDesktop(currentDesktop, u"LXDE"_s))
        profiles.prepend(u"LXDE"_s);
    for (const QString &profile : profiles) {
        const QString dir = configHome + u"/pcmanfm/"_s + profile + u"/desktop-items-"_s;
        // A profile counts only when its first monitor's file exists; under LXDE the LXDE profile
        // is tried before default.
        if (!QFileInfo::exists(dir + u"0.conf"_s))
            continue;
        Pictures pictures;
        for (qsizetype i = 0; i < screens.size(); ++i) {
            const std::optional<IniFile> ini = readIni(dir + QString::number(i) + u".conf"_s);
            // pcmanfm keeps its keys in the [*] group. A missing file for monitor i gives empty
            // keys, and so a picture with neither colour nor path.
            const QHash<QString, QString> keys = ini ? ini->value(u"*"_s) : QHash<QString, QString>();
            Picture picture;
            const QColor background = QColor::fromString(keys.value(u"desktop_bg"_s));
            if (background.isValid())
                picture.color = background;
            QString wallpaper = keys.value(u"wallpaper"_s);
            if (keys.value(u"wallpaper_common"_s) == u"0"_s && keys.contains(u"wallpaper0"_s))
                wallpaper = keys.value(u"wallpaper0"_s);
            // In colour mode the wallpaper is ignored and only desktop_bg applies.
            if (keys.value(u"wallpaper_mode"_s) != u"color"_s)
                picture.path = localPath(wallpaper);
            pictures << picture;
        }
        return pictures;
    }
    return std::nullopt;
}

std::optional<Pictures> readPcmanfmQt(const QString &configHome, const QString &currentDesktop,
                                      const QStringList &screens)
{
    QStringList profiles = {u"default"_s};
    if (hasDesktop(currentDesktop, u"LXQt"_s))
        profiles.prepend(u"lxqt"_s);
    for (const QString &profile : profiles) {
        const std::optional<IniFile> ini = readIni(configHome + u"/pcmanfm-qt/"_s + profile + u"/settings.conf"_s);
        // A profile without a Desktop group falls through to the next one; under LXQt the lxqt
        // profile comes first.
        if (!ini || !ini->contains(u"Desktop"_s))
            continue;
        const QHash<QString, QString> keys = ini->value(u"Desktop"_s);
        Picture picture;
        const QColor background = QColor::fromString(keys.value(u"BgColor"_s));
        if (background.isValid())
            picture.color = background;
        if (keys.value(u"WallpaperMode"_s) != u"none"_s)
            picture.path = localPath(keys.value(u"Wallpaper"_s));
        // pcmanfm-qt holds one setting for all screens, so it is copied to each of them.
        return Pictures(screens.size(), picture);
    }
    return std::nullopt;
}

// xfconf's channel file: nested <property name= type= value=> elements,
// arrays holding <value type= value=> children.
QMap<QString, QStringList> readXfconfChannel(const QString &path)
{
    QMap<QString, QStringList> properties;
    QXmlStreamReader xml(readSmallFile(path));
    QStringList stack;
    // stack holds the names of the open property elements, so nested properties become paths such
    // as /backdrop/screen0/monitorX/workspace0/last-image. A malformed file stops at the error and
    // keeps what was read so far.
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const auto attributes = xml.attributes();
            if (xml.name() == u"property"_s) {
                stack << attributes.value(u"name"_s).toString();
                if (attributes.hasAttribute(u"value"_s))
                    properties[u"/"_s + stack.join(u'/')] << attributes.value(u"value"_s).toString();
            } else if (xml.name() == u"value"_s && !stack.isEmpty()) {
                // Every value child of an array appends to its enclosing property's list, in
                // document order.
                properties[u"/"_s + stack.join(u'/')] << attributes.value(u"value"_s).toString();
            }
        } else if (token == QXmlStreamReader::EndElement && xml.name() == u"property"_s && !stack.isEmpty()) {
            // Closing a property pops its name, so its siblings get the right parent path.
            stack.removeLast();
        }
    }
    return properties;
}

QColor xfceColor(const QMap<QString, QStringList> &properties, const QString &prefix)
{
    // rgba1 holds floats in 0..1; any alpha value is ignored.
    const QStringList rgba = properties.value(prefix + u"rgba1"_s);
    if (rgba.size() >= 3)
        return QColor::fromRgbF(rgba.at(0).toFloat(), rgba.at(1).toFloat(), rgba.at(2).toFloat());
    // Before XFCE 4.14: 16-bit channels.
    const QStringList color = properties.value(prefix + u"color1"_s);
    // color1 channels run from 0 to 65535, e.g. 65535,0,0 is opaque red.
    if (color.size() >= 3)
        return QColor::fromRgb(
            QRgba64::fromRgba64(color.at(0).toUShort(), color.at(1).toUShort(), color.at(2).toUShort(), 0xffff));
    return {};
}

std::optional<Pictures> readXfce(const QString &configHome, const QStringList &screens)
{
    const QString file = configHome + u"/xfce4/xfconf/xfce-perchannel-xml/xfce4-desktop.xml"_s;
    if (!QFileInfo::exists(file))
        return std::nullopt;
    const QMap<QString, QStringList> properties = readXfconfChannel(file);
    // The first monitor with a backdrop stands in for monitors without one.
    QString anyPrefix;
    // QMap iterates in key order, so the fallback is the alphabetically first monitor with an
    // image key. The prefix is kept up to and including the last slash.
    for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
        if (it.key().startsWith(u"/backdrop/screen0/monitor"_s) &&
            (it.key().endsWith(u"/workspace0/last-image"_s) || it.key().endsWith(u"/image-path"_s))) {
            anyPrefix = it.key().left(it.key().lastIndexOf(u'/') + 1);
            break;
        }
    }
    Pictures pictures;
    for (const QString &screen : screens) {
        // Screens here are names appended as they are, e.g. "eDP-1" gives
        // /backdrop/screen0/monitoreDP-1/workspace0/; pcmanfm and Plasma use the list index
        // instead.
        QString prefix = u"/backdrop/screen0/monitor"_s + screen + u"/workspace0/"_s;
        if (!properties.contains(prefix + u"last-image"_s) && !properties.contains(prefix + u"rgba1"_s))
            prefix = anyPrefix;
        Picture picture;
        const QColor color = xfceColor(properties, prefix);
        if (color.isValid())
            picture.color = color;
        // image-style 0: no picture, the colour alone.
        if (properties.value(prefix + u"image-style"_s).value(0) != u"0"_s) {
            // last-image takes precedence over image-path.
            QString image = properties.value(prefix + u"last-image"_s).value(0);
            if (image.isEmpty())
                image = properties.value(prefix + u"image-path"_s).value(0);
            picture.path = localPath(image);
        }
        pictures << picture;
    }
    return pictures;
}

// A wallpaper package ("/usr/share/wallpapers/Next/") holds one picture per
// size; the largest is the one to scale down.
QString packagePicture(const QString &path)
{
    const QFileInfo info(path);
    // A path that isn't a folder, an empty path included, is returned unchanged.
    if (!info.isDir())
        return path;
    const QDir images(QDir::cleanPath(path + u"/contents/images"_s));
    QString best;
    qint64 bestPixels = -1;
    const QStringList files = images.entryList(QDir::Files, QDir::Name);
    for (const QString &file : files) {
        const QSize size = QImageReader(images.filePath(file)).size();
        const qint64 pixels = qint64(size.width()) * size.height();
        // Only a strictly larger pixel count replaces the current best, so ties keep the earlier
        // file in name order.
        if (pixels > bestPixels) {
            bestPixels = pixels;
            best = images.filePath(file);
        }
    }
    return best;
}

QColor kdeColor(const QString &text)
{
    const QStringList parts = text.split(u',');
    // Plasma writes colours as decimal "r,g,b"; fewer than three parts gives an invalid colour.
    if (parts.size() < 3)
        return {};
    return QColor(parts.at(0).trimmed().toInt(), parts.at(1).trimmed().toInt(), parts.at(2).trimmed().toInt());
}

std::optional<Pictures> readKde(const QString &configHome, const QStringList &screens)
{
    const std::optional<IniFile> ini = readIni(configHome + u"/plasma-org.kde.plasma.desktop-appletsrc"_s);
    if (!ini)
        return std::nullopt;
    // Desktop containments belong to an activity; panels do not.
    QMap<int, QString> byScreen;
    for (auto it = ini->cbegin(); it != ini->cend(); ++it) {
        const QStringList path = it.key().split(u"]["_s);
        // Only two-part headers, Containments][<id>, that carry an activityId are desktops. If two
        // claim the same lastScreen, the one met first in the hash's iteration order is kept.
        if (path.size() != 2 || path.at(0) != u"Containments"_s || it->value(u"activityId"_s).isEmpty())
            continue;
        bool ok = false;
        const int screen = it->value(u"lastScreen"_s).toInt(&ok);
        if (ok && !byScreen.contains(screen))
            byScreen.insert(screen, path.at(1));
    }
    if (byScreen.isEmpty())
        return std::nullopt;
    Pictures pictures;
    for (qsizetype i = 0; i < screens.size(); ++i) {
        // Screen i takes the containment whose lastScreen is i; screens without one take the
        // containment of the lowest-numbered screen.
        const QString id = byScreen.value(int(i), byScreen.first());
        const QString base = u"Containments]["_s + id;
        // A containment without wallpaperplugin is treated as using the image plugin.
        const QString plugin = ini->value(base).value(u"wallpaperplugin"_s, u"org.kde.image"_s);
        const QHash<QString, QString> image = ini->value(base + u"][Wallpaper][org.kde.image][General"_s);
        const QHash<QString, QString> plain = ini->value(base + u"][Wallpaper][org.kde.color][General"_s);
        Picture picture;
        // The colour comes from the colour plugin's group when that plugin is active, otherwise
        // from the image plugin's group.
        const QColor color = kdeColor(plugin == u"org.kde.color"_s ? plain.value(u"Color"_s) : image.value(u"Color"_s));
        if (color.isValid())
            picture.color = color;
        // Only the image plugin yields a path; the colour plugin, or any other plugin, leaves just
        // the colour.
        if (plugin == u"org.kde.image"_s)
            picture.path = packagePicture(localPath(image.value(u"Image"_s)));
        pictures << picture;
    }
    return pictures;
}

// A GVariant string as gsettings prints it: 'text' with \' and \\ escaped.
QString gvariantString(const QString &text)
{
    const QString t = text.trimmed();
    // Single or double quotes are accepted, but the closing quote must match the opening one;
    // anything else gives an empty result.
    if (t.size() < 2 || (t.front() != u'\'' && t.front() != u'"') || t.back() != t.front())
        return {};
    QString out;
    for (qsizetype i = 1; i + 1 < t.size(); ++i) {
        // A backslash is dropped and the character after it is kept, so 'it\'s' gives it's. A
        // backslash right before the closing quote stays literal.
        if (t.at(i) == u'\\' && i + 2 < t.size())
            ++i;
        out += t.at(i);
    }
    return out;
}

std::optional<Pictures> readFirstFiles(QList<DesktopPictureLookup::Source> sources, const QString &configHome,
                                       const QString &currentDesktop, const QStringList &screens)
{
    // Runs on a pool thread and touches only its arguments and the files. The first source
    // returning pictures wins, even when every picture in it is blank.
    for (DesktopPictureLookup::Source source : sources) {
        if (auto pictures = DesktopPictureLookup::readFiles(source, configHome, currentDesktop, screens))
            return pictures;
    }
    return std::nullopt;
}

} // namespace

DesktopPictureLookup::DesktopPictureLookup(Options options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_order(order(m_options.currentDesktop))
{
    // Registers the type with Qt's meta-type system, which queued connections carrying it require.
    qRegisterMetaType<DesktopPicture>();
    // A replaced file drops out of QFileSystemWatcher, so the watches are rebuilt before changed()
    // is sent.
    auto report = [this] {
        updateWatches();
        Q_EMIT changed();
    };
    connect(&m_files, &QFileSystemWatcher::fileChanged, this, report);
    connect(&m_files, &QFileSystemWatcher::directoryChanged, this, report);
    connect(&m_monitor, &QProcess::readyReadStandardOutput, this, [this] {
        // The monitor's output is only drained; any output at all is treated as a change.
        m_monitor.readAllStandardOutput();
        Q_EMIT changed();
    });
}

DesktopPictureLookup::DesktopPictureLookup(QObject *parent)
    : DesktopPictureLookup(Options(), parent)
{}

DesktopPictureLookup::~DesktopPictureLookup()
{
    // Disconnecting first keeps the kill from delivering signals to an object being destroyed.
    m_monitor.disconnect(this);
    if (m_monitor.state() != QProcess::NotRunning) {
        m_monitor.kill();
        // Waits at most one second for the child to exit.
        m_monitor.waitForFinished(1000);
    }
}

QString DesktopPictureLookup::standardConfigHome()
{
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    return config.isEmpty() ? QDir::homePath() + u"/.config"_s : config;
}

QList<DesktopPictureLookup::Source> DesktopPictureLookup::order(const QString &currentDesktop)
{
    // The order used when the desktop matches none of the names below.
    QList<Source> files = {Source::Pcmanfm, Source::PcmanfmQt, Source::Xfce, Source::Kde};
    auto first = [&files](Source source) {
        files.removeAll(source);
        files.prepend(source);
    };
    // Each match moves its source to the front, so later checks win. With "KDE:LXDE", Kde moves
    // first, then Pcmanfm, giving Pcmanfm, Kde, PcmanfmQt, Xfce.
    if (hasDesktop(currentDesktop, u"KDE"_s))
        first(Source::Kde);
    if (hasDesktop(currentDesktop, u"XFCE"_s))
        first(Source::Xfce);
    if (hasDesktop(currentDesktop, u"LXQt"_s))
        first(Source::PcmanfmQt);
    if (hasDesktop(currentDesktop, u"LXDE"_s))
        first(Source::Pcmanfm);
    // Gnome enters the list only for these desktops, and then always at the front.
    for (const QString &gnome : {u"GNOME"_s, u"Unity"_s, u"ubuntu"_s, u"Budgie"_s, u"Pantheon"_s}) {
        if (hasDesktop(currentDesktop, gnome)) {
            files.prepend(Source::Gnome);
            break;
        }
    }
    return files;
}

std::optional<QList<DesktopPicture>> DesktopPictureLookup::readFiles(Source source, const QString &configHome,
                                                                     const QString &currentDesktop,
                                                                     const QStringList &screens)
{
    switch (source) {
    case Source::Pcmanfm: return readPcmanfm(configHome, currentDesktop, screens);
    case Source::PcmanfmQt: return readPcmanfmQt(configHome, currentDesktop, screens);
    case Source::Xfce: return readXfce(configHome, screens);
    case Source::Kde: return readKde(configHome, screens);
    // GNOME has no file here; askGnome reads it through gsettings.
    case Source::Gnome: break;
    }
    return std::nullopt;
}

QStringList DesktopPictureLookup::watchedFiles(Source source, const QString &configHome, const QString &currentDesktop)
{
    switch (source) {
    case Source::Pcmanfm: {
        // pcmanfm's folders are watched rather than single files, since it keeps one file per
        // monitor.
        QStringList dirs = {configHome + u"/pcmanfm/default"_s};
        if (hasDesktop(currentDesktop, u"LXDE"_s))
            dirs << configHome + u"/pcmanfm/LXDE"_s;
        return dirs;
    }
    case Source::PcmanfmQt:
        // Both pcmanfm-qt profiles are watched whatever the desktop, matching the profiles
        // readPcmanfmQt may read.
        return {configHome + u"/pcmanfm-qt/default/settings.conf"_s, configHome + u"/pcmanfm-qt/lxqt/settings.conf"_s};
    case Source::Xfce: return {configHome + u"/xfce4/xfconf/xfce-perchannel-xml/xfce4-desktop.xml"_s};
    case Source::Kde: return {configHome + u"/plasma-org.kde.plasma.desktop-appletsrc"_s};
    case Source::Gnome: break;
    }
    return {};
}

std::optional<DesktopPicture> DesktopPictureLookup::parseGnome(const QByteArray &backgroundKeys,
                                                               const QByteArray &colorScheme)
{
    QHash<QString, QString> keys;
    const QList<QByteArray> lines = backgroundKeys.split('\n');
    for (const QByteArray &raw : lines) {
        // "org.gnome.desktop.background picture-uri 'file:///...'"
        const QString line = QString::fromUtf8(raw).trimmed();
        // Each line holds schema, key and value separated by spaces; the value is the rest of the
        // line, inner spaces included.
        const qsizetype first = line.indexOf(u' ');
        const qsizetype second = first < 0 ? -1 : line.indexOf(u' ', first + 1);
        if (second < 0)
            continue;
        keys.insert(line.mid(first + 1, second - first - 1), line.mid(second + 1));
    }
    // Without picture-uri the output isn't taken as a GNOME background, and the lookup moves on to
    // the next source.
    if (!keys.contains(u"picture-uri"_s))
        return std::nullopt;
    DesktopPicture picture;
    const QColor color = QColor::fromString(gvariantString(keys.value(u"primary-color"_s)));
    if (color.isValid())
        picture.color = color;
    // picture-options 'none' means the colour alone.
    if (gvariantString(keys.value(u"picture-options"_s)) == u"none"_s)
        return picture;
    QString uri = gvariantString(keys.value(u"picture-uri"_s));
    const QString dark = gvariantString(keys.value(u"picture-uri-dark"_s));
    // The dark picture is used only when color-scheme is 'prefer-dark' and picture-uri-dark is
    // set.
    if (gvariantString(QString::fromUtf8(colorScheme)) == u"prefer-dark"_s && !dark.isEmpty())
        uri = dark;
    picture.path = localPath(uri);
    return picture;
}

void DesktopPictureLookup::lookUp(const QStringList &screens)
{
    // Bumping the generation makes every pending reply from an earlier lookup return without
    // emitting.
    tryFrom(0, screens, ++m_generation);
}

void DesktopPictureLookup::tryFrom(qsizetype index, const QStringList &screens, quint64 generation)
{
    // Gnome needs processes, so it goes through askGnome. Every other source from index onwards is
    // read in a single pool task, where a Gnome entry would read as nothing.
    if (index < m_order.size() && m_order.at(index) == Source::Gnome) {
        askGnome(index, screens, generation);
        return;
    }
    auto *watcher = new QFutureWatcher<std::optional<Pictures>>(this);
    connect(watcher, &QFutureWatcher<std::optional<Pictures>>::finished, this, [this, watcher, screens, generation] {
        // deleteLater, because the watcher is still inside its own finished signal.
        watcher->deleteLater();
        if (generation != m_generation)
            return;
        const std::optional<Pictures> pictures = watcher->result();
        // When no source matched, each screen gets a default picture, so found() always carries
        // screens.size() entries.
        Q_EMIT found(pictures ? *pictures : Pictures(screens.size(), Picture()));
    });
    watcher->setFuture(
        QtConcurrent::run(readFirstFiles, m_order.mid(index), m_options.configHome, m_options.currentDesktop, screens));
}

void DesktopPictureLookup::askGnome(qsizetype index, const QStringList &screens, quint64 generation)
{
    // First lists every key of the background schema. A failed gsettings run, such as a missing
    // program, moves on to the next source.
    runProcess(m_options.gsettings, {u"list-recursively"_s, u"org.gnome.desktop.background"_s}, this,
               [this, index, screens, generation](const ProcessResult &background) {
                   if (generation != m_generation)
                       return;
                   if (!background.ok()) {
                       qCInfo(lcDesktopPicture) << "GNOME background:" << background.failure(m_options.gsettings);
                       tryFrom(index + 1, screens, generation);
                       return;
                   }
                   // Then asks for the colour scheme. Its failure only loses the dark variant,
                   // since an empty scheme is passed to parseGnome.
                   runProcess(m_options.gsettings, {u"get"_s, u"org.gnome.desktop.interface"_s, u"color-scheme"_s},
                              this, [this, index, screens, generation, background](const ProcessResult &scheme) {
                                  if (generation != m_generation)
                                      return;
                                  const std::optional<Picture> picture =
                                      parseGnome(background.output, scheme.ok() ? scheme.output : QByteArray());
                                  if (!picture) {
                                      tryFrom(index + 1, screens, generation);
                                      return;
                                  }
                                  // The GNOME picture is used for every screen.
                                  Q_EMIT found(Pictures(screens.size(), *picture));
                              });
               });
}

void DesktopPictureLookup::setWatching(bool on)
{
    // Repeating the current state leaves the watches and the monitor process untouched.
    if (on == m_watching)
        return;
    m_watching = on;
    updateWatches();
}

void DesktopPictureLookup::updateWatches()
{
    // All watches are dropped and rebuilt from scratch, so paths that have appeared since the last
    // build get picked up.
    if (!m_files.files().isEmpty())
        m_files.removePaths(m_files.files());
    if (!m_files.directories().isEmpty())
        m_files.removePaths(m_files.directories());
    if (!m_watching) {
        // Turning watching off also stops the gsettings monitor.
        if (m_monitor.state() != QProcess::NotRunning) {
            m_monitor.kill();
            m_monitor.waitForFinished(1000);
        }
        return;
    }
    QStringList paths;
    for (Source source : std::as_const(m_order)) {
        if (source == Source::Gnome) {
            // The monitor is started once and left running across rebuilds.
            if (m_monitor.state() == QProcess::NotRunning)
                m_monitor.start(m_options.gsettings, {u"monitor"_s, u"org.gnome.desktop.background"_s});
            continue;
        }
        // A file is often replaced rather than rewritten: its folder is
        // watched too.
        const QStringList files = watchedFiles(source, m_options.configHome, m_options.currentDesktop);
        for (const QString &file : files) {
            const QFileInfo info(file);
            // Only existing paths can be watched; a file that doesn't exist yet is noticed through
            // its folder, when that folder exists.
            if (info.exists())
                paths << file;
            if (info.dir().exists())
                paths << info.dir().path();
        }
    }
    // Sources sharing a folder, like the two pcmanfm-qt profiles' parents, would otherwise add it
    // twice.
    paths.removeDuplicates();
    if (!paths.isEmpty())
        m_files.addPaths(paths);
}

} // namespace lumadeck
