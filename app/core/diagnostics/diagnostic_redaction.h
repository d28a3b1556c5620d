#pragma once

#include <QString>
#include <QUrl>
#include <nlohmann/json.hpp>
#include <optional>

namespace orvat {

// The rules that make recorded API failures safe to hand to support staff:
// every input is untrusted, so values are cut, cleaned and redacted.
class DiagnosticRedaction
{
public:
    // A server message: control and direction characters removed, anything
    // mentioning credentials hidden whole, links, mobile numbers, e-mail
    // addresses and verification codes replaced, length capped; "未返回" when empty.
    static QString message(const nlohmann::json &value);
    // The body's code: an integer, a whole float, or a text of up to 12 digits.
    static std::optional<qint64> code(const nlohmann::json &body);
    // The body's trace id: shown when it is a plain id, "未返回" when absent
    // or empty, "[已隐藏]" otherwise.
    static QString traceId(const nlohmann::json &body);
    // The URL's path without query, share tokens hidden, control characters
    // removed and length capped.
    static QString path(const QUrl &url);
    // "METHOD path", or the path alone when the method looks odd.
    static QString call(const QByteArray &method, const QString &path);

    static QString notReturned() { return QStringLiteral("未返回"); }
    static QString hidden() { return QStringLiteral("[已隐藏]"); }
};

} // namespace orvat
