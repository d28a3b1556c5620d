/*
 * Keeps the preferences as one JSON object and converts between its values and QVariant. toJson
 * decides what can be stored: booleans, whole numbers that fit qint64, finite floating-point
 * numbers, text and lists of text. fromJson goes the other way, and entries leaves out what it
 * cannot express. Such a value still stays in the document and is written back by serialize, so it
 * survives a change to another key.
 */
#include "preferences_document.h"

#include "framework/json/json.h"
#include "method_arguments.h"

#include <cmath>

namespace orvat {

namespace {

std::string utf8(const QString &text)
{
    return text.toStdString();
}

std::optional<OrderedJson> toJson(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return OrderedJson(value.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return OrderedJson(static_cast<std::int64_t>(value.toLongLong()));
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        if (value.toULongLong() > static_cast<quint64>(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return OrderedJson(static_cast<std::int64_t>(value.toLongLong()));
    case QMetaType::Float:
    case QMetaType::Double: {
        const double d = value.toDouble();
        // JSON has no notation for NaN or infinity; they would be written as null and lost on the
        // next read.
        if (!std::isfinite(d))
            return std::nullopt;
        return OrderedJson(d);
    }
    case QMetaType::QString:
        return OrderedJson(utf8(value.toString()));
    default:
        break;
    }
    // An empty list is stored as an empty array; a list with any item that is not text cannot be
    // stored.
    if (const auto list = toTextList(value)) {
        OrderedJson array = OrderedJson::array();
        for (const QString &item : *list)
            array.push_back(utf8(item));
        return array;
    }
    return std::nullopt;
}

std::optional<QVariant> fromJson(const OrderedJson &json)
{
    switch (json.type()) {
    case OrderedJson::value_t::boolean:
        return QVariant(json.get<bool>());
    case OrderedJson::value_t::number_integer:
        return QVariant(qint64(json.get<std::int64_t>()));
    // The parser gives whole numbers without a minus sign this type, so a 5 read from the file
    // comes through here and a -5 through the case above.
    case OrderedJson::value_t::number_unsigned: {
        const auto u = json.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return QVariant(qint64(u));
    }
    case OrderedJson::value_t::number_float:
        return QVariant(json.get<double>());
    case OrderedJson::value_t::string:
        return QVariant(QString::fromStdString(json.get<std::string>()));
    case OrderedJson::value_t::array: {
        QVariantList list;
        for (const OrderedJson &item : json) {
            if (!item.is_string())
                return std::nullopt;
            list.append(QString::fromStdString(item.get<std::string>()));
        }
        // Returned as a QVariantList, the form lists take on the wire.
        return QVariant(list);
    }
    default:
        return std::nullopt;
    }
}
} // namespace

PreferencesDocument::PreferencesDocument()
    : m_json(OrderedJson::object())
{}

std::optional<PreferencesDocument> PreferencesDocument::parse(const QByteArray &bytes)
{
    std::optional<OrderedJson> json = tryParseOrderedJson(bytes);
    // Valid JSON with an array or a plain value at the top is refused too, since the other methods
    // look values up by key.
    if (!json || !json->is_object())
        return std::nullopt;
    PreferencesDocument doc;
    doc.m_json = std::move(*json);
    return doc;
}

QByteArray PreferencesDocument::serialize() const
{
    // Indents with one tab per level. Invalid UTF-8 is replaced, where the default handler would
    // throw. runPreferencesCall compares this text, so the same document must give the same bytes.
    const std::string text = m_json.dump(1, '\t', false, OrderedJson::error_handler_t::replace);
    return QByteArray::fromStdString(text + "\n");
}

bool PreferencesDocument::isStorable(const QVariant &value)
{
    return toJson(value).has_value();
}

void PreferencesDocument::set(const QString &key, const QVariant &value)
{
    // A value that cannot be stored changes nothing, and the caller is not told; isStorable
    // answers that beforehand. An existing key keeps its place, and a new one goes to the end.
    if (auto json = toJson(value))
        m_json[utf8(key)] = std::move(*json);
}

bool PreferencesDocument::remove(const QString &key)
{
    return m_json.erase(utf8(key)) > 0;
}

int PreferencesDocument::removeWithPrefix(const QString &prefix)
{
    const std::string p = utf8(prefix);
    // Keys are collected first because erasing during the loop would invalidate its iterators.
    std::vector<std::string> doomed;
    for (const auto &item : m_json.items()) {
        // The prefix "app." matches "app.theme" but not "apple". An empty prefix matches every key
        // and so clears the document.
        if (item.key().compare(0, p.size(), p) == 0)
            doomed.push_back(item.key());
    }
    for (const auto &key : doomed)
        m_json.erase(key);
    return int(doomed.size());
}

QVariantList PreferencesDocument::entries() const
{
    QVariantList out;
    for (const auto &item : m_json.items()) {
        if (auto value = fromJson(item.value())) {
            out.append(QVariantMap{{QStringLiteral("key"), QString::fromStdString(item.key())},
                                   {QStringLiteral("value"), *value}});
        }
    }
    return out;
}

} // namespace orvat
