/*
 * Turns list positions into signed text and back. Encoding joins the integers with dots, signs
 * them together with the scope and base64url-encodes both parts; decoding checks the signature
 * first and parses the numbers only after it matches. Both directions share one secret, loaded or
 * created on first use and then held in memory.
 */
#include "content_cursors.h"

#include "world/database.h"
#include "framework/crypto/base64.h"
#include "framework/crypto/secure_random.h"
#include "http/api_error.h"

#include <QMessageAuthenticationCode>

namespace orvat::standin {

namespace {
constexpr qsizetype kSecretSize = 32;
// A position holds a few values; anything longer is no cursor of ours.
constexpr qsizetype kMaxPayload = 96;
constexpr int kMaxValues = 4;

// Differences are gathered over the full length with no early exit, so the time taken does not
// show where the first differing byte is.
bool constantTimeEqual(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

// Only the spelling that encode writes is accepted: "12.34" gives {12, 34}, while "+12", "012" and
// an empty part fail the round trip through number().
std::optional<QList<qint64>> parsePosition(const QByteArray &payload)
{
    QList<qint64> values;
    for (const QByteArray &part : payload.split('.')) {
        bool ok = false;
        const qint64 value = part.toLongLong(&ok);
        if (!ok || part.isEmpty() || QByteArray::number(value) != part)
            return std::nullopt;
        values.append(value);
    }
    if (values.size() > kMaxValues)
        return std::nullopt;
    return values;
}
} // namespace

ContentCursors::ContentCursors(Database &db)
    : m_db(db)
{}

QByteArray ContentCursors::secret() const
{
    if (!m_secret.isEmpty())
        return m_secret;
    auto row = m_db.prepare("SELECT value FROM content_secrets WHERE name = 'cursor'");
    if (row.next()) {
        m_secret = row.blob(0);
        return m_secret;
    }
    // Stored before it is used, since cursors signed with it must still verify after a restart.
    const QByteArray fresh = SecureRandom::bytes(kSecretSize);
    m_db.prepare("INSERT INTO content_secrets (name, value) VALUES ('cursor', ?1)")
        .bindBlob(1, fresh)
        .run();
    m_secret = fresh;
    return m_secret;
}

QByteArray ContentCursors::signature(const QString &scope, const QByteArray &payload) const
{
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, secret());
    // The scope is text without a NUL, so the two parts cannot run together.
    mac.addData(scope.toUtf8());
    // The length is explicit because "\0" taken as a C string would be empty.
    mac.addData("\0", 1);
    mac.addData(payload);
    return mac.result();
}

// Give at most four values, as decode refuses more. Four of the longest, 20 characters each, with
// three dots make 83 bytes, within kMaxPayload.
QString ContentCursors::encode(const QString &scope, const QList<qint64> &position) const
{
    QByteArray payload;
    for (qint64 value : position) {
        if (!payload.isEmpty())
            payload += '.';
        payload += QByteArray::number(value);
    }
    return Base64::encodeUrl(payload) + u'.' + Base64::encodeUrl(signature(scope, payload));
}

std::optional<QList<qint64>> ContentCursors::decode(const QString &scope, const QString &text) const
{
    const qsizetype dot = text.indexOf(u'.');
    // Base64url has no dot, so the first one is the separator; 0 means an empty payload and -1 no
    // separator. A 96-byte payload takes 128 characters and the signature at most 44, which fits
    // the limit of 192.
    if (dot <= 0 || text.size() > 2 * kMaxPayload)
        return std::nullopt;
    const auto payload = Base64::decodeUrl(QStringView(text).left(dot));
    const auto mac = Base64::decodeUrl(QStringView(text).mid(dot + 1));
    if (!payload || !mac || payload->size() > kMaxPayload)
        return std::nullopt;
    if (!constantTimeEqual(*mac, signature(scope, *payload)))
        return std::nullopt;
    return parsePosition(*payload);
}

std::optional<QList<qint64>> ContentCursors::fromQuery(const Request &request, const QString &scope,
                                                       int arity) const
{
    const auto text = request.queryValue(QStringLiteral("cursor"));
    if (!text || text->isEmpty())
        return std::nullopt;
    const auto position = decode(scope, *text);
    // A correctly signed cursor with another number of values is refused as well, so callers can
    // index the result up to `arity`.
    if (!position || position->size() != arity)
        throw ApiError::invalidParameter(QStringLiteral("cursor 无效"));
    return position;
}

} // namespace orvat::standin
