/*
 * Converts between JSON text, nlohmann values and Qt values. Parsing scans the raw bytes for a NUL
 * and for excess nesting before nlohmann's parser sees them; one template throws on bad input, the
 * other answers nullopt, and both serve sorted and ordered objects alike. The Qt conversions
 * recurse once per level and check no depth themselves, so they lean on the limit that parsing has
 * set; a value built in code has not passed it.
 */
#include "json.h"

namespace orvat {

namespace {
// Whether the brackets outside strings nest deeper than kMaxJsonDepth. Exact
// for well-formed text; for malformed text the parser has the last word.
bool nestsTooDeep(const QByteArray &utf8)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    // The bytes of a multi-byte UTF-8 character are 0x80 or above, so none is taken for a quote or
    // a bracket.
    for (const char c : utf8) {
        if (inString) {
            // The character after a backslash is passed over: in "a\"[" the inner quote does not
            // end the string, so the bracket is not counted.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth)
                return true;
        } else if (c == ']' || c == '}') {
            // Stray closing brackets can take the count below zero and hide later nesting, but the
            // parser refuses the text at the first of them.
            --depth;
        }
    }
    return false;
}

const char *tooDeepMessage()
{
    return "JSON nested too deeply";
}

// nlohmann's parser takes a NUL byte for the end of the text and ignores what
// follows it. JSON has no place for one, not even inside a string, so a text
// holding one is malformed wherever it is.
qsizetype nulByteAt(const QByteArray &utf8)
{
    return utf8.indexOf('\0');
}

template <typename J> J parseAs(const QByteArray &utf8)
{
    // A NUL at index 4 is reported as byte 5, counting from 1 as nlohmann's parse errors do.
    if (const qsizetype nul = nulByteAt(utf8); nul >= 0)
        throw JsonFormatError("malformed JSON at byte " + std::to_string(nul + 1));
    if (nestsTooDeep(utf8))
        throw JsonFormatError(tooDeepMessage());
    try {
        return J::parse(utf8.cbegin(), utf8.cend());
    } catch (const nlohmann::json::parse_error &e) {
        // Not e.what(): it quotes the text around the fault, which may be a secret.
        throw JsonFormatError("malformed JSON at byte " + std::to_string(e.byte));
    } catch (const nlohmann::json::exception &e) {
        // Reached by faults other than syntax, such as 1e999, which no double can hold; only
        // nlohmann's error number is passed on.
        throw JsonFormatError("malformed JSON (error " + std::to_string(e.id) + ")");
    }
}

template <typename J> std::optional<J> tryParseAs(const QByteArray &utf8)
{
    if (nulByteAt(utf8) >= 0 || nestsTooDeep(utf8))
        return std::nullopt;
    // The final false makes the parser answer malformed text with a discarded value instead of an
    // exception.
    J value = J::parse(utf8.cbegin(), utf8.cend(), nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}
} // namespace

Json parseJson(const QByteArray &utf8)
{
    return parseAs<Json>(utf8);
}

OrderedJson parseOrderedJson(const QByteArray &utf8)
{
    return parseAs<OrderedJson>(utf8);
}

std::optional<Json> tryParseJson(const QByteArray &utf8)
{
    return tryParseAs<Json>(utf8);
}

std::optional<OrderedJson> tryParseOrderedJson(const QByteArray &utf8)
{
    return tryParseAs<OrderedJson>(utf8);
}

QByteArray toJsonBytes(const Json &value)
{
    return QByteArray::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

QByteArray toJsonBytes(const OrderedJson &value)
{
    return QByteArray::fromStdString(
        value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace));
}

QString toQString(const std::string &utf8)
{
    return QString::fromStdString(utf8);
}

std::string toStdString(const QString &text)
{
    return text.toStdString();
}

QString jsonValueText(const Json &value)
{
    if (value.is_null())
        return {};
    if (value.is_string())
        return toQString(value.get_ref<const std::string &>());
    return QString::fromUtf8(toJsonBytes(value));
}

QVariant jsonToVariant(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
        return {};
    case Json::value_t::boolean:
        return value.get<bool>();
    case Json::value_t::number_integer:
        return QVariant::fromValue<qint64>(value.get<qint64>());
    case Json::value_t::number_unsigned: {
        // nlohmann parses integers without a minus sign as unsigned, so 5 arrives here and still
        // becomes a qint64, like -5; 9223372036854775808 is the first to stay a quint64.
        const auto u = value.get<quint64>();
        if (u <= static_cast<quint64>(std::numeric_limits<qint64>::max()))
            return QVariant::fromValue<qint64>(static_cast<qint64>(u));
        return QVariant::fromValue<quint64>(u);
    }
    case Json::value_t::number_float:
        return value.get<double>();
    case Json::value_t::string:
        return toQString(value.get_ref<const std::string &>());
    case Json::value_t::binary:
        return QByteArray(reinterpret_cast<const char *>(value.get_binary().data()),
                          static_cast<qsizetype>(value.get_binary().size()));
    case Json::value_t::array: {
        QVariantList list;
        list.reserve(static_cast<qsizetype>(value.size()));
        for (const auto &item : value)
            list.append(jsonToVariant(item));
        return list;
    }
    case Json::value_t::object: {
        QVariantMap map;
        for (auto it = value.begin(); it != value.end(); ++it)
            map.insert(toQString(it.key()), jsonToVariant(it.value()));
        return map;
    }
    }
    return {};
}

Json variantToJson(const QVariant &value)
{
    // In Qt 6 a variant holding a null QString is not itself null, so it goes on to become an
    // empty string.
    if (!value.isValid() || value.isNull())
        return nullptr;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
        return value.toLongLong();
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::ULong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return value.toULongLong();
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    case QMetaType::QString:
        return toStdString(value.toString());
    case QMetaType::QByteArray:
        // The bytes go in unencoded; those that are not valid UTF-8 are replaced once toJsonBytes
        // writes them out.
        return value.toByteArray().toStdString();
    case QMetaType::QStringList: {
        Json array = Json::array();
        for (const auto &s : value.toStringList())
            array.push_back(toStdString(s));
        return array;
    }
    case QMetaType::QVariantList: {
        Json array = Json::array();
        for (const auto &item : value.toList())
            array.push_back(variantToJson(item));
        return array;
    }
    case QMetaType::QVariantMap: {
        Json object = Json::object();
        const auto map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            object[toStdString(it.key())] = variantToJson(it.value());
        return object;
    }
    case QMetaType::QVariantHash: {
        Json object = Json::object();
        const auto hash = value.toHash();
        // The hash's order is arbitrary, but Json sorts its keys, so the text does not depend on
        // it.
        for (auto it = hash.cbegin(); it != hash.cend(); ++it)
            object[toStdString(it.key())] = variantToJson(it.value());
        return object;
    }
    default:
        // Other types, such as QUrl or QDate, go in as their string form, and those without one as
        // null.
        if (value.canConvert<QString>())
            return toStdString(value.toString());
        return nullptr;
    }
}

} // namespace orvat
