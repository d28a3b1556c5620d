/*
 * Builds the QR text only after the id has matched one of two whole-string forms, so no payload
 * exists for a malformed id.
 */
#include "personal_qr_payload.h"

#include "argument_error.h"

#include <QRegularExpression>

namespace orvat {

namespace {

const QRegularExpression &sorvIdPattern()
{
    // anchoredPattern groups the alternatives, so both are anchored at both ends.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("[A-Za-z][A-Za-z0-9_]{5,19}|[a-f0-9]{24}")));
    return pattern;
}

} // namespace

QString personalQrPayload(const QString &sorvId)
{
    if (!sorvIdPattern().match(sorvId).hasMatch()) {
        throw ArgumentError(sorvId, QStringLiteral("sorvId"), QStringLiteral("不是有效的 Sorv_ID"));
    }
    return QStringLiteral("sorvane://user/") + sorvId;
}

} // namespace orvat
