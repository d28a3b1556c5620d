/*
 * Reduces the method, URL, code, trace id and message of an API call to short text for a report.
 * Each function handles one part on its own and gives a placeholder or no value when that part is
 * missing or has an unexpected form. Messages are masked by pattern, while trace ids and methods
 * must match a narrow form to be shown at all.
 */
#include "diagnostic_redaction.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace orvat {

namespace {
// White space as the rules mean it: ASCII and the Unicode spaces, so that an
// ideographic space ends a link like an ASCII one does.
const QString kSpace = QStringLiteral(
    "\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}"
    "\\x{205F}\\x{3000}\\x{FEFF}");

QRegularExpression
rx(const QString &pattern,
   QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption)
{
    return QRegularExpression(pattern, options);
}

// Covers the ASCII and C1 controls, the line and paragraph separators, and the bidirectional marks
// that could reorder the text around them.
bool isControlOrDirection(char32_t c)
{
    return c <= 0x1F || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// A surrogate pair counts as one point but two units, so the cut never falls inside a pair: 256
// such characters take 512 units. A lone surrogate counts as one point.
QString firstCodePoints(const QString &text, qsizetype count, bool *cut)
{
    qsizetype units = 0;
    qsizetype points = 0;
    while (units < text.size() && points < count) {
        units += (text.at(units).isHighSurrogate() && units + 1 < text.size() &&
                  text.at(units + 1).isLowSurrogate())
                     ? 2
                     : 1;
        ++points;
    }
    *cut = units < text.size();
    return text.left(units);
}
} // namespace

QString DiagnosticRedaction::message(const nlohmann::json &value)
{
    if (!value.is_string())
        return notReturned();
    QString text = QString::fromStdString(value.get<std::string>());
    if (text.trimmed().isEmpty())
        return notReturned();
    // Bounds the text the patterns have to scan. The limit is in UTF-16 units and may split a
    // pair, so a trailing high surrogate is dropped.
    if (text.size() > 2048) {
        text.truncate(2048);
        if (text.back().isHighSurrogate())
            text.chop(1);
    }

    QString cleaned;
    cleaned.reserve(text.size());
    // Replaced by spaces rather than removed, so the words on both sides stay apart and a link
    // ends there.
    for (const char32_t c : text.toUcs4())
        cleaned += isControlOrDirection(c) ? QString(QLatin1Char(' ')) : QString::fromUcs4(&c, 1);
    text = cleaned;

    // One such word hides the whole message. An underscore counts as a word character, so the
    // bounded word token does not match inside access_token; the three compound names are
    // therefore listed separately.
    static const QRegularExpression credentials =
        rx(QStringLiteral("\\b(?:password|passwd|token|secret|authorization|cookie|access_key"
                          "|access-key|accesskey)\\b|access_token|refresh_token|id_token"),
           QRegularExpression::CaseInsensitiveOption);
    if (credentials.match(text).hasMatch())
        return QStringLiteral("[包含凭据信息，已隐藏]");

    static const QRegularExpression links =
        rx(QStringLiteral("https?://[^%1]+|www\\.[^%1]+").arg(kSpace),
           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression mobile = rx(QStringLiteral("\\b1[3-9][0-9]{9}\\b"));
    static const QRegularExpression email =
        rx(QStringLiteral("[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\\.[a-zA-Z]{2,}"));
    static const QRegularExpression code =
        rx(QStringLiteral("(?:验证码|短信码|校验码)[%1]*[:：=]?[%1]*[0-9]{4,8}").arg(kSpace));
    static const QRegularExpression spaces = rx(QStringLiteral("[%1]+").arg(kSpace));
    // Links go first, so a number or address inside one vanishes with it. Mobile numbers go before
    // codes, or the code pattern could take eight of the eleven digits after 验证码 and leave three.
    text.replace(links, QStringLiteral("[链接已隐藏]"));
    text.replace(mobile, QStringLiteral("[手机号已隐藏]"));
    text.replace(email, QStringLiteral("[邮箱已隐藏]"));
    text.replace(code, QStringLiteral("验证码[已隐藏]"));
    text.replace(spaces, QStringLiteral(" "));
    text = text.trimmed();
    // Possible even for input that passed the first test, such as a lone control character that
    // became a space.
    if (text.isEmpty())
        return notReturned();

    bool cut = false;
    const QString head = firstCodePoints(text, 256, &cut);
    return cut ? head + QStringLiteral("…") : head;
}

std::optional<qint64> DiagnosticRedaction::code(const nlohmann::json &body)
{
    if (!body.is_object())
        return std::nullopt;
    const auto it = body.find("code");
    if (it == body.end())
        return std::nullopt;
    if (it->is_number_integer())
        return it->get<qint64>();
    if (it->is_number_unsigned()) {
        const auto u = it->get<quint64>();
        return u <= quint64(std::numeric_limits<qint64>::max()) ? std::optional<qint64>(qint64(u))
                                                                : std::nullopt;
    }
    if (it->is_number_float()) {
        const double d = it->get<double>();
        // Whole values only: 2.0 gives 2, 2.5 gives nothing. The upper bound is exclusive because
        // it is one above the largest qint64, and converting a value outside the range is
        // undefined.
        if (std::isfinite(d) && std::trunc(d) == d && d >= -9223372036854775808.0 &&
            d < 9223372036854775808.0)
            return static_cast<qint64>(d);
        return std::nullopt;
    }
    if (it->is_string()) {
        // Twelve digits at most, so toLongLong cannot overflow. "-15" gives -15, while "1.5" gives
        // nothing.
        static const QRegularExpression digits(
            QRegularExpression::anchoredPattern(QStringLiteral("-?[0-9]{1,12}")));
        const QString text = QString::fromStdString(it->get<std::string>());
        if (digits.match(text).hasMatch())
            return text.toLongLong();
    }
    return std::nullopt;
}

QString DiagnosticRedaction::traceId(const nlohmann::json &body)
{
    if (!body.is_object())
        return notReturned();
    auto it = body.find("trace_id");
    // The second spelling is tried when the first is missing or null, but not when it is an empty
    // string.
    if (it == body.end() || it->is_null())
        it = body.find("traceId");
    if (it == body.end() || it->is_null())
        return notReturned();
    if (!it->is_string())
        return hidden();
    const QString text = QString::fromStdString(it->get<std::string>());
    if (text.isEmpty())
        return notReturned();
    static const QRegularExpression plain(
        QRegularExpression::anchoredPattern(QStringLiteral("[a-zA-Z0-9_-]{1,80}")));
    return plain.match(text).hasMatch() ? text : hidden();
}

QString DiagnosticRedaction::path(const QUrl &url)
{
    if (!url.isValid())
        return QStringLiteral("路径不可用");
    // Taking the path alone leaves out host, query and fragment.
    QString text = url.path(QUrl::FullyEncoded);
    // Share tokens open shared content to whoever holds them.
    static const QRegularExpression shareResolver(
        QStringLiteral("(/api/public/v[0-9]+/shares/)[^/]+"));
    static const QRegularExpression shareLink(QStringLiteral("^(/s/)[^/]+"));
    // Group 1 keeps the part before the token, and the match ends at the next slash, so /s/abc/x
    // loses only abc.
    text.replace(shareResolver, QStringLiteral("\\1") + hidden());
    text.replace(shareLink, QStringLiteral("\\1") + hidden());
    text.removeIf([](QChar c) { return c.unicode() <= 0x1F || c.unicode() == 0x7F; });
    if (text.isEmpty())
        return QStringLiteral("/");
    // The encoded path is ASCII, so this cut cannot split a surrogate pair.
    if (text.size() > 512)
        return text.left(512) + QStringLiteral("…");
    return text;
}

// Upper-cased before the test, so "get" and /home give "GET /home". A method that is not 3 to 12
// letters is dropped and the path stands alone.
QString DiagnosticRedaction::call(const QByteArray &method, const QString &path)
{
    const QString upper = QString::fromLatin1(method).toUpper();
    static const QRegularExpression plain(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Z]{3,12}")));
    return plain.match(upper).hasMatch() ? upper + QLatin1Char(' ') + path : path;
}

} // namespace orvat
