/*
 * Implements the network-free protocol helpers. It maps the algorithm enum onto Qt's hash
 * algorithms and builds the signed, form-encoded session request from credentials, a nonce and a
 * timestamp. It also parses the expiry header into UTC and pulls a one-line explanation out of
 * JSON error bodies. The signature and the request body are built from the same parameter values,
 * so sessionRequestBody carries the signature of exactly the text that sessionSignatureText
 * produces.
 */
#include "themes/ThemeServerProtocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>
#include <QUrl>

#include <utility>

using namespace Qt::StringLiterals;

namespace lumadeck::themeserver {

namespace {

// Every enumerator has a case, so the trailing return is reached only for a value outside the
// enum, which then falls back to SHA-1.
QCryptographicHash::Algorithm qtAlgorithm(CryptoAlgorithm algorithm)
{
    switch (algorithm) {
    case CryptoAlgorithm::MD5: return QCryptographicHash::Md5;
    case CryptoAlgorithm::SHA1: return QCryptographicHash::Sha1;
    case CryptoAlgorithm::SHA224: return QCryptographicHash::Sha224;
    case CryptoAlgorithm::SHA256: return QCryptographicHash::Sha256;
    case CryptoAlgorithm::SHA384: return QCryptographicHash::Sha384;
    case CryptoAlgorithm::SHA512: return QCryptographicHash::Sha512;
    }
    return QCryptographicHash::Sha1;
}

// Collapses runs of whitespace, newlines included, into single spaces and trims the ends, then
// cuts to kMaxErrorTextLength so an alert stays one short line.
QString oneLine(const QString &text)
{
    return text.simplified().left(kMaxErrorTextLength);
}

// Accepts a plain string or an array whose first element is a string; any other shape, or an array
// that starts with a non-string, gives an empty string.
QString firstText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isArray()) {
        const QJsonArray list = value.toArray();
        if (!list.isEmpty() && list.first().isString())
            return list.first().toString();
    }
    return {};
}

} // namespace

int digestLength(CryptoAlgorithm algorithm)
{
    return QCryptographicHash::hashLength(qtAlgorithm(algorithm));
}

QString hmacHex(CryptoAlgorithm algorithm, QByteArrayView key, QByteArrayView message)
{
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(message.toByteArray(), key.toByteArray(), qtAlgorithm(algorithm)).toHex());
}

Credentials Credentials::standard()
{
    return Credentials{61937, u"qTzRmBvNcXhLpWd"_s, u"Kx4t-9PqLNZEwrd"_s, u"appuser"_s, u"h5n8TuR$Lw2ab"_s};
}

// Values are joined raw, not percent-encoded; the server checks the signature against this exact
// text, so changing the order or encoding here breaks it.
QString sessionSignatureText(const Credentials &c, quint32 nonce, qint64 timestamp)
{
    return u"application_id="_s + QString::number(c.applicationId) + u"&auth_key="_s + c.authKey + u"&nonce="_s +
           QString::number(nonce) + u"&timestamp="_s + QString::number(timestamp) + u"&user[login]="_s + c.login +
           u"&user[password]="_s + c.password;
}

QString sessionSignature(const Credentials &c, quint32 nonce, qint64 timestamp)
{
    return hmacHex(CryptoAlgorithm::SHA1, c.authSecret.toUtf8(), sessionSignatureText(c, nonce, timestamp).toUtf8());
}

QByteArray sessionRequestBody(const Credentials &c, quint32 nonce, qint64 timestamp)
{
    // Already in ascending name order.
    const std::pair<QByteArray, QString> pairs[] = {
        {"application_id", QString::number(c.applicationId)},
        {"auth_key", c.authKey},
        {"nonce", QString::number(nonce)},
        {"signature", sessionSignature(c, nonce, timestamp)},
        {"timestamp", QString::number(timestamp)},
        {"user[login]", c.login},
        {"user[password]", c.password},
    };
    // Puts '&' only between pairs: two pairs give "a=1&b=2", never a leading or trailing '&'.
    QByteArray body;
    for (const auto &[name, value] : pairs) {
        if (!body.isEmpty())
            body += '&';
        // Names are percent-encoded as well as values, so "user[login]" goes on the wire as
        // "user%5Blogin%5D".
        body += QUrl::toPercentEncoding(QString::fromLatin1(name)) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

std::optional<QDateTime> parseExpirationDate(QStringView text)
{
    // Static, so the pattern is compiled once. Group 1 is the date and time, group 2 the zone; the
    // space before the zone is optional, so "07:11:18Z" and "07:11:18 UTC" both match.
    static const QRegularExpression pattern(
        u"^(\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2})(?: ?(UTC|GMT|Z|[+-]\\d{2}:?\\d{2}))$"_s);
    const QRegularExpressionMatch match = pattern.match(text.trimmed().toString());
    if (!match.hasMatch())
        return std::nullopt;
    // The pattern only checks digit counts; fromString rejects impossible values such as month 13,
    // and the validity check below catches them.
    QDateTime local = QDateTime::fromString(match.captured(1), u"yyyy-MM-dd HH:mm:ss"_s);
    if (!local.isValid())
        return std::nullopt;
    const QString zone = match.captured(2);
    int offsetSeconds = 0;
    // UTC, GMT and Z leave the offset at zero. For "-02:30" the colon is removed to give "0230",
    // so hours is 2, minutes is 30 and the offset is -(7200 + 1800) = -9000 seconds.
    if (zone.startsWith(u'+') || zone.startsWith(u'-')) {
        QString digits = zone.mid(1);
        digits.remove(u':');
        const int hours = digits.left(2).toInt();
        const int minutes = digits.mid(2, 2).toInt();
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        offsetSeconds = (hours * 3600 + minutes * 60) * (zone.startsWith(u'-') ? -1 : 1);
    }
    // The clock time is read as wall time at that offset and then converted, so "10:00:00 +0200"
    // yields 08:00 UTC.
    local.setOffsetFromUtc(offsetSeconds);
    return local.toUTC();
}

QString serverErrorText(QByteArrayView body)
{
    // An empty body, a body that is not JSON, or JSON that is not an object gives no explanation.
    if (body.isEmpty())
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(body.toByteArray());
    if (!document.isObject())
        return {};
    const QJsonValue errors = document.object().value("errors"_L1);
    // Handles the string and array forms of "errors"; a missing key or a number yields an empty
    // string through firstText.
    if (!errors.isObject())
        return oneLine(firstText(errors));
    const QJsonObject fields = errors.toObject();
    // "base" wins over the other fields whatever their order.
    if (const QString base = firstText(fields.value("base"_L1)); !base.isEmpty())
        return oneLine(base);
    // QJsonObject keeps its keys sorted, so the first field with text is picked alphabetically;
    // for example {"name":["taken"]} gives "name taken".
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it) {
        if (const QString text = firstText(it.value()); !text.isEmpty())
            return oneLine(it.key() + u' ' + text);
    }
    return {};
}

} // namespace lumadeck::themeserver
