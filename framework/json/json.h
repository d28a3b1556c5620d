#pragma once

// JSON on the wire is nlohmann::json: it keeps integers apart from floats and,
// as ordered_json, keeps key order where a format fixes it. Qt's JSON types
// blur 3 and 3.0 and sort keys, which the service's formats do not allow.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>

namespace orvat {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// Malformed JSON text or a value of the wrong shape for a format.
class JsonFormatError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Arrays and objects nested deeper than this are malformed input. Copying,
// comparing and dumping a value recurse once per level, so a body of a few
// hundred kilobytes of brackets would otherwise overflow the stack.
inline constexpr int kMaxJsonDepth = 256;

// Parse every text from outside the process (REST bodies, stored files, IM
// payloads) through these, never through Json::parse directly: they refuse
// nesting deeper than kMaxJsonDepth before any value is built.
//
// UTF-8 JSON text to a value. Throws JsonFormatError on malformed input.
Json parseJson(const QByteArray &utf8);
OrderedJson parseOrderedJson(const QByteArray &utf8);
// As parseJson, but malformed input gives nothing.
std::optional<Json> tryParseJson(const QByteArray &utf8);
std::optional<OrderedJson> tryParseOrderedJson(const QByteArray &utf8);

// Compact UTF-8 text; invalid UTF-8 inside strings is replaced, never thrown.
QByteArray toJsonBytes(const Json &value);
QByteArray toJsonBytes(const OrderedJson &value);

QString toQString(const std::string &utf8);
std::string toStdString(const QString &text);

// A value rendered as text: a string as itself, null as "", numbers and
// booleans as their JSON text, arrays and objects as compact JSON.
QString jsonValueText(const Json &value);

// Plain Qt values for the platform channels: objects become QVariantMap,
// arrays QVariantList, integers qint64 (or quint64 past its range).
QVariant jsonToVariant(const Json &value);
Json variantToJson(const QVariant &value);

} // namespace orvat

// Lets `json = qstring` and `json.get<QString>()` work.
namespace nlohmann {
template<>
struct adl_serializer<QString>
{
    static void to_json(json &j, const QString &s) { j = s.toStdString(); }
    static void to_json(ordered_json &j, const QString &s) { j = s.toStdString(); }
    template<typename BasicJson>
    static void from_json(const BasicJson &j, QString &s)
    {
        s = QString::fromStdString(j.template get<std::string>());
    }
};

template<>
struct adl_serializer<QStringList>
{
    template<typename BasicJson>
    static void to_json(BasicJson &j, const QStringList &list)
    {
        j = BasicJson::array();
        for (const auto &s : list)
            j.push_back(s.toStdString());
    }
    template<typename BasicJson>
    static void from_json(const BasicJson &j, QStringList &list)
    {
        list.clear();
        for (const auto &item : j)
            list.append(QString::fromStdString(item.template get<std::string>()));
    }
};
} // namespace nlohmann
