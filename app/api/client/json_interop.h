#pragma once

// Text conversions between Qt and nlohmann::json used by the REST client.
// Kept in one place so they can give way to the shared JSON helpers.

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace orvat::jsoninterop {

inline std::string toStdString(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return std::string(utf8.constData(), static_cast<size_t>(utf8.size()));
}

inline QString toQString(const std::string &text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Parses UTF-8 JSON text; nothing when it is not JSON.
inline std::optional<nlohmann::json> tryParseJson(const QByteArray &bytes)
{
    auto value =
        nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

template <typename Json> QByteArray toJsonBytes(const Json &value)
{
    const std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// A value "rendered as text": a string as it is, null as nothing, anything
// else in its JSON form.
inline std::optional<QString> jsonValueText(const nlohmann::json &value)
{
    if (value.is_null())
        return std::nullopt;
    if (value.is_string())
        return toQString(value.get_ref<const std::string &>());
    return toQString(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

} // namespace orvat::jsoninterop
