#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>

namespace lumadeck {

// Other programs that set the screen's colours and would fight night mode:
// a running redshift or gammastep, GNOME's Night Light, KDE's Night Color.
// find() looks for all of them and answers once with the names of those
// found (empty when none); every look is asynchronous.
class GammaOwners final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GammaOwners)

public:
    static constexpr int kTimeoutMs = 3000;

    explicit GammaOwners(const QString &procRoot = QStringLiteral("/proc"),
                         const QDBusConnection &sessionBus = QDBusConnection::sessionBus(),
                         const QString &gsettings = QStringLiteral("gsettings"), QObject *parent = nullptr);

    void find();

    // The message of the warning for what was found.
    static QString message(const QStringList &owners);

Q_SIGNALS:
    void found(const QStringList &owners);

private:
    QStringList runningPrograms() const;
    void askGnome();
    void askKWin(const QString &path, const QString &interface);
    void answered(const QString &owner);

    QString m_procRoot;
    QDBusConnection m_bus;
    QString m_gsettings;
    QStringList m_found;
    int m_pending = 0;
    quint64 m_generation = 0;
};

} // namespace lumadeck
