/*
 * Each hook returns a qstrdup copy that QTest deletes after printing; they live in namespace
 * lumadeck, beside their types, so argument lookup finds them.
 */
#pragma once

#include "core/Color.h"
#include "themes/Theme.h"

#include <QJsonDocument>
#include <QTest>

// Readable failure output for the theme tests: QCOMPARE prints both sides
// through these.
namespace lumadeck {

// Nine significant digits in 'g' form tell apart any two distinct floats, so colours that differ
// only in the last bit print differently.
inline QByteArray describe(const Color &c)
{
    return QStringLiteral("Color(%1, %2, %3, %4)")
        .arg(double(c.red()), 0, 'g', 9)
        .arg(double(c.green()), 0, 'g', 9)
        .arg(double(c.blue()), 0, 'g', 9)
        .arg(double(c.alpha()), 0, 'g', 9)
        .toUtf8();
}

inline char *toString(const Color &c)
{
    return qstrdup(describe(c).constData());
}

inline char *toString(const Theme &t)
{
    return qstrdup(QJsonDocument(t.dictionary()).toJson(QJsonDocument::Compact).constData());
}

inline char *toString(BorderStyle style)
{
    return QTest::toString(borderStyleTitle(style));
}

} // namespace lumadeck
