/*
 * Reads and checks a phone number from request fields, and masks one for display.
 */
#include "phone_number.h"

#include "http/json_body.h"

#include <QRegularExpression>

namespace orvat::standin {

QString readPhone(const Fields &fields)
{
    static const QRegularExpression mobile(QStringLiteral("^1[3-9][0-9]{9}$"));
    const auto invalid = ApiError::invalidParameter(QStringLiteral("请输入正确的手机号"));
    // Checked before reading, so that a missing field gets the same message as a malformed number.
    if (!fields.has("phone_country_code") || !fields.has("phone"))
        throw invalid;
    const QString country = fields.text("phone_country_code", 8);
    const QString phone = fields.text("phone", 32);
    if (country != QLatin1String("+86") || !mobile.match(phone).hasMatch())
        throw invalid;
    return phone;
}

QString maskedPhone(const QString &phone)
{
    // Below seven characters the first three and last four would overlap, so nothing is shown.
    if (phone.size() < 7)
        return QStringLiteral("****");
    return phone.left(3) + QStringLiteral("****") + phone.right(4);
}

} // namespace orvat::standin
