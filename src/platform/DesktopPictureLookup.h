#pragma once

#include <QColor>
#include <QFileSystemWatcher>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>

namespace lumadeck {

// What a desktop shows on one screen: a picture over a background colour,
// or the colour alone (path empty).
struct DesktopPicture {
    QString path;
    QColor color = Qt::black;

    bool operator==(const DesktopPicture &) const = default;
};

// The desktop picture of each screen, as the running desktop keeps it:
// GNOME's org.gnome.desktop.background (picture-uri, or picture-uri-dark
// under a dark colour scheme) through gsettings; XFCE's xfce4-desktop
// channel of xfconf (the backdrop of each monitor); KDE Plasma's desktop
// containments in plasma-org.kde.plasma.desktop-appletsrc; pcmanfm's and
// pcmanfm-qt's desktop settings. XDG_CURRENT_DESKTOP says which to ask
// first; the others' files are tried after it, and the first that has an
// answer gives it. With none, every screen gets a plain colour.
//
// Asynchronous: files are read off the GUI thread and gsettings runs as a
// child process. Each lookUp() is answered by one found(); an answer to an
// older lookUp() still pending is dropped.
class DesktopPictureLookup final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DesktopPictureLookup)

public:
    enum class Source { Gnome, Xfce, Kde, Pcmanfm, PcmanfmQt };
    Q_ENUM(Source)

    struct Options {
        // $XDG_CONFIG_HOME, or ~/.config.
        QString configHome = standardConfigHome();
        QString currentDesktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
        QString gsettings = QStringLiteral("gsettings");
    };

    explicit DesktopPictureLookup(Options options, QObject *parent = nullptr);
    explicit DesktopPictureLookup(QObject *parent = nullptr);
    ~DesktopPictureLookup() override;

    static QString standardConfigHome();
    // The sources to try, in order, for an XDG_CURRENT_DESKTOP value. GNOME's
    // settings are only asked on a GNOME desktop: their defaults answer on
    // any machine that has the schemas.
    static QList<Source> order(const QString &currentDesktop);

    // screens: output names in screen order (the first is screen 0).
    void lookUp(const QStringList &screens);

    // While on, changed() reports edits of the desktop's picture settings
    // as they happen (the watched files, or gsettings monitor on GNOME).
    void setWatching(bool on);
    bool isWatching() const { return m_watching; }

    // Readers of the files, for one source; none when it has no answer.
    static std::optional<QList<DesktopPicture>> readFiles(Source source, const QString &configHome,
                                                          const QString &currentDesktop, const QStringList &screens);
    // GNOME's answer from the output of "gsettings list-recursively
    // org.gnome.desktop.background" and the colour scheme.
    static std::optional<DesktopPicture> parseGnome(const QByteArray &backgroundKeys, const QByteArray &colorScheme);
    // The files a source reads (for watching).
    static QStringList watchedFiles(Source source, const QString &configHome, const QString &currentDesktop);

Q_SIGNALS:
    void found(const QList<DesktopPicture> &pictures);
    void changed();

private:
    void tryFrom(qsizetype index, const QStringList &screens, quint64 generation);
    void askGnome(qsizetype index, const QStringList &screens, quint64 generation);
    void updateWatches();

    Options m_options;
    QList<Source> m_order;
    quint64 m_generation = 0;
    bool m_watching = false;
    QFileSystemWatcher m_files;
    QProcess m_monitor;
};

} // namespace lumadeck

Q_DECLARE_METATYPE(lumadeck::DesktopPicture)
