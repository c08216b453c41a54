#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

// Fixture files for tests: written whole, their folders made as needed. A
// fixture that cannot be written ends the test run, since every check after
// it would be meaningless.
namespace lumadeck::test {

inline void writeFile(const QString &path, const QByteArray &text, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    file.write(text);
    file.close();
    if (executable)
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace lumadeck::test
