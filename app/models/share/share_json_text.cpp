/*
 * Reads members of share records as text, and such text as integers, giving nothing or 0 where
 * input does not fit.
 */
#include "share_json_text.h"

#include <QRegularExpression>

namespace orvat::sharejson {

std::optional<QString> plainText(const Json &object, const char *key)
{
    if (!object.is_object())
        return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    return jsonValueText(*it);
}

qint64 integerOrZero(const std::optional<QString> &text)
{
    // Stricter than toLongLong alone, which would also accept surrounding blanks.
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    if (!text || !decimal.match(*text).hasMatch())
        return 0;
    bool ok = false;
    const qint64 value = text->toLongLong(&ok);
    // Digits beyond the 64-bit range pass the pattern but fail the conversion, and give 0 too.
    return ok ? value : 0;
}

} // namespace orvat::sharejson
