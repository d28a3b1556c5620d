/*
 * Reads JSON values strictly, throwing FormatException on a wrong shape. integer() wraps
 * tryInteger(), which chooses a reading by the stored JSON type and passes strings to
 * integerFromText(). object() hands back the reference it was given, so the caller's value has to
 * outlive the result.
 */
#include "api_decoders.h"

#include <cmath>
#include <limits>

namespace orvat {

namespace {
// Exactly representable bounds of qint64 as doubles: [-2^63, 2^63).
constexpr double kMinInt64AsDouble = -9223372036854775808.0;
constexpr double kInt64LimitAsDouble = 9223372036854775808.0;

// Accepts surrounding blanks, one optional sign and decimal digits: " +42 " gives 42, while "4.0",
// "-" and an empty text give nothing.
std::optional<qint64> integerFromText(const std::string &raw)
{
    size_t begin = 0;
    size_t end = raw.size();
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (begin < end && isSpace(raw[begin]))
        ++begin;
    while (end > begin && isSpace(raw[end - 1]))
        --end;
    size_t i = begin;
    bool negative = false;
    if (i < end && (raw[i] == '+' || raw[i] == '-')) {
        negative = raw[i] == '-';
        ++i;
    }
    if (i == end)
        return std::nullopt;
    // Accumulate as a negative number so that the minimum of qint64 fits.
    qint64 value = 0;
    for (; i < end; ++i) {
        const char c = raw[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        const int digit = c - '0';
        // Tests before multiplying, as signed overflow is undefined. Division rounds toward zero:
        // at -922337203685477580 a next digit 8 just fits, but 9 makes the bound
        // -922337203685477579 and is refused.
        if (value < (std::numeric_limits<qint64>::min() + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // The minimum has no positive counterpart, so "9223372036854775808" fails while the same
        // digits after a minus sign pass.
        if (value == std::numeric_limits<qint64>::min())
            return std::nullopt;
        value = -value;
    }
    return value;
}
} // namespace

const nlohmann::json &ApiDecoders::object(const nlohmann::json &value)
{
    if (!value.is_object())
        throw FormatException(QStringLiteral("响应 data 必须是 JSON 对象"));
    return value;
}

qint64 ApiDecoders::integer(const nlohmann::json &value)
{
    if (auto parsed = tryInteger(value))
        return *parsed;
    throw FormatException(QStringLiteral("响应 data 必须是整数"));
}

std::optional<qint64> ApiDecoders::tryInteger(const nlohmann::json &value)
{
    switch (value.type()) {
    case nlohmann::json::value_t::number_integer:
        return value.get<qint64>();
    case nlohmann::json::value_t::number_unsigned: {
        const auto u = value.get<quint64>();
        // Without this check a value above the qint64 maximum would turn negative in the cast.
        if (u > static_cast<quint64>(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return static_cast<qint64>(u);
    }
    case nlohmann::json::value_t::number_float: {
        const double d = std::trunc(value.get<double>());
        // Casting NaN, infinity or an out-of-range double to an integer is undefined. The upper
        // test is >= because 2^63 itself does not fit, whereas -2^63 does.
        if (!std::isfinite(d) || d < kMinInt64AsDouble || d >= kInt64LimitAsDouble)
            return std::nullopt;
        return static_cast<qint64>(d);
    }
    case nlohmann::json::value_t::string:
        return integerFromText(value.get_ref<const std::string &>());
    // Null, booleans, arrays and objects are no integers; true is not read as 1.
    default:
        return std::nullopt;
    }
}

QString ApiDecoders::notAListText()
{
    return QStringLiteral("响应 data 必须是 JSON 数组");
}

} // namespace orvat
