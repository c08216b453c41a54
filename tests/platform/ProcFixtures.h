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
    const QString data = qEnvironmentVariable("LUMADECK_TEST_DATA");
    if (data.isEmpty())
        qFatal("LUMADECK_TEST_DATA is not set (ctest sets it to the test's source folder)");
    return data + QStringLiteral("/fixtures/") + name;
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
