#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QTimer>

#include <memory>

namespace lumadeck {

// Do Not Disturb as one notification server keeps it. start() reads the
// state and follows it; every reading, first one included, comes through
// stateRead(). setOn() asks the server; the new state arrives through
// stateRead() when the server has switched, a refusal through failed().
// lost() says the backend cannot work with this server at all (a tool or a
// property missing); nothing more is reported after it.
class DndBackend : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DndBackend)

public:
    using QObject::QObject;

    virtual void start() = 0;
    virtual void setOn(bool on) = 0;

Q_SIGNALS:
    void stateRead(bool on);
    void failed(const QString &message);
    void lost(const QString &reason);
};

// GNOME Shell: banners shown or not, org.gnome.desktop.notifications
// show-banners (false is Do Not Disturb), read, written and followed with
// the gsettings tool so that whatever settings backend the desktop uses
// (dconf) is honoured.
class GnomeDnd final : public DndBackend
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GnomeDnd)

public:
    explicit GnomeDnd(const QString &gsettings = QStringLiteral("gsettings"), QObject *parent = nullptr);
    ~GnomeDnd() override;

    void start() override;
    void setOn(bool on) override;

private:
    void read();
    void monitorOutput();

    QString m_gsettings;
    QProcess m_monitor;
    QByteArray m_pending;
    bool m_lost = false;
};

// KDE Plasma: notifications are held back while any program holds an
// inhibition (org.freedesktop.Notifications Inhibit / UnInhibit, property
// Inhibited). Ours is held as long as this connection lives; one taken by
// another program cannot be released here.
class KdeDnd final : public DndBackend
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KdeDnd)

public:
    explicit KdeDnd(const QDBusConnection &bus, QObject *parent = nullptr);
    ~KdeDnd() override;

    void start() override;
    void setOn(bool on) override;

private Q_SLOTS:
    void propertiesChanged(const QDBusMessage &message);

private:
    void read();

    QDBusConnection m_bus;
    quint32 m_cookie = 0;
    bool m_inhibited = false;
    bool m_started = false;
};

// dunst: the property "paused" of org.dunstproject.cmd0, which dunst
// announces with PropertiesChanged.
class DunstDnd final : public DndBackend
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DunstDnd)

public:
    explicit DunstDnd(const QDBusConnection &bus, QObject *parent = nullptr);
    ~DunstDnd() override;

    void start() override;
    void setOn(bool on) override;

private Q_SLOTS:
    void propertiesChanged(const QDBusMessage &message);

private:
    QDBusConnection m_bus;
    bool m_started = false;
};

// SwayNotificationCenter: GetDnd / SetDnd on its own bus name; every change
// is announced with its Subscribe signal (SubscribeV2 in newer versions),
// whose second argument is the Do Not Disturb state.
class SwayncDnd final : public DndBackend
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SwayncDnd)

public:
    explicit SwayncDnd(const QDBusConnection &bus, QObject *parent = nullptr);
    ~SwayncDnd() override;

    void start() override;
    void setOn(bool on) override;

private Q_SLOTS:
    void subscribed(const QDBusMessage &message);

private:
    void read();

    QDBusConnection m_bus;
    bool m_started = false;
};

// mako: Do Not Disturb is the mode "do-not-disturb" (which the user's mako
// configuration hides notifications in), set and read with makoctl. mako
// announces no mode change, so the modes are read again every kPollMs.
class MakoDnd final : public DndBackend
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MakoDnd)

public:
    static constexpr int kPollMs = 2000;
    static inline const QString kMode = QStringLiteral("do-not-disturb");

    explicit MakoDnd(const QString &makoctl = QStringLiteral("makoctl"), QObject *parent = nullptr);

    void start() override;
    void setOn(bool on) override;

private:
    // Runs makoctl mode with arguments; its output is the list of modes.
    void runMode(const QStringList &arguments, bool isChange);

    QString m_makoctl;
    QTimer m_poll;
    bool m_reading = false;
    bool m_lost = false;
};

} // namespace lumadeck
