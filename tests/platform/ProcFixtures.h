#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTest>

// Fixture trees of /proc and sysfs files for the reader tests.
namespace fixtures {

inline QString path(const QString &name)
{
    return qEnvironmentVariable("LUMADECK_TEST_DATA") + QStringLiteral("/fixtures/") + name;
}

inline QByteArray contents(const QString &name)
{
    QFile f(path(name));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(f.fileName()));
    return f.readAll();
}

// Writes root/relative in place: the same inode, truncated, as the kernel
// changes a file that a reader keeps open. Creates missing folders.
inline bool write(const QString &root, const QString &relative, const QByteArray &text)
{
    const QString file = root + u'/' + relative;
    QDir().mkpath(QFileInfo(file).path());
    QFile f(file);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

} // namespace fixtures
