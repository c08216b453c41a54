#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QStringView>

#include <optional>

// The pieces of the theme server's REST protocol that need no network:
// signing the session request, reading the token's expiry header and the
// error bodies.
namespace lumadeck::themeserver {

// HMAC algorithms, in the order the server's clients number them.
enum class CryptoAlgorithm { MD5, SHA1, SHA224, SHA256, SHA384, SHA512 };

// Digest length in bytes: 16, 20, 28, 32, 48 or 64.
int digestLength(CryptoAlgorithm algorithm);

// HMAC of message under key, as lowercase hexadecimal (two digits a byte).
QString hmacHex(CryptoAlgorithm algorithm, QByteArrayView key, QByteArrayView message);

// What a session is opened with.
struct Credentials {
    qint64 applicationId = 0;
    QString authKey;
    QString authSecret;
    QString login;
    QString password;

    // The application's own account on the hosted theme server.
    static Credentials standard();
};

// The text the session request signs: its parameters in ascending name
// order, values as they are (not percent-encoded), joined with "&".
QString sessionSignatureText(const Credentials &credentials, quint32 nonce, qint64 timestamp);
// HMAC-SHA1 of that text keyed with the auth secret: 40 lowercase hex digits.
QString sessionSignature(const Credentials &credentials, quint32 nonce, qint64 timestamp);
// The form-encoded body of the session request, signature included, pairs
// sorted by name and percent-encoded.
QByteArray sessionRequestBody(const Credentials &credentials, quint32 nonce, qint64 timestamp);

// Reads the expiry header. The server writes "2017-11-29 07:11:18 UTC";
// "GMT", "Z" and numeric offsets ("+0200", "+02:00") are read as well.
// nullopt when the text is none of these.
std::optional<QDateTime> parseExpirationDate(QStringView text);

// The server's own explanation in an error body: the first text of
// {"errors":[...]}, the text of {"errors":"..."}, or the first text of
// {"errors":{"base":[...]}} (another field's first text, prefixed with the
// field's name, when there is no "base"). Cut to kMaxErrorTextLength
// characters on one line; empty when the body holds none.
QString serverErrorText(QByteArrayView body);
inline constexpr qsizetype kMaxErrorTextLength = 200;

} // namespace lumadeck::themeserver
