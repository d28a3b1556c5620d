/*
 * Reads typed values out of the map a method call carries, and sends the error replies for calls
 * that cannot be served. The readers compare the variant's stored type before converting, because
 * QVariant would otherwise turn the text "12" into a number or 1 into true. number falls back on
 * integer for whole numbers, and textList hands its value to toTextList, which also works on a
 * bare variant.
 */
#include "method_arguments.h"

#include "engine/method_reply.h"
#include "engine/platform_channels.h"

namespace orvat {

namespace {
bool isNull(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}
} // namespace

// Arguments that are not a map give an empty one, so each key then reads as absent.
MethodArguments::MethodArguments(const QVariant &arguments)
    : m_map(arguments.toMap())
{}

bool MethodArguments::has(const QString &key) const
{
    return !isNull(m_map.value(key));
}

std::optional<QString> MethodArguments::text(const QString &key) const
{
    const QVariant v = m_map.value(key);
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

// A value of another type gives the fallback too, but a stored empty string is returned as it is.
QString MethodArguments::textOr(const QString &key, const QString &fallback) const
{
    return text(key).value_or(fallback);
}

std::optional<bool> MethodArguments::flag(const QString &key) const
{
    const QVariant v = m_map.value(key);
    if (v.typeId() != QMetaType::Bool)
        return std::nullopt;
    return v.toBool();
}

std::optional<qint64> MethodArguments::integer(const QString &key) const
{
    const QVariant v = m_map.value(key);
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return v.toLongLong();
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        // Values above 9223372036854775807 do not fit qint64 and would come out negative, so they
        // read as absent.
        if (v.toULongLong() > static_cast<quint64>(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return v.toLongLong();
    default:
        return std::nullopt;
    }
}

std::optional<double> MethodArguments::number(const QString &key) const
{
    const QVariant v = m_map.value(key);
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return v.toDouble();
    // Whole numbers count as well: 3 reads as 3.0. Integers beyond 2^53 may be rounded.
    if (auto i = integer(key))
        return static_cast<double>(*i);
    return std::nullopt;
}

std::optional<QStringList> MethodArguments::textList(const QString &key) const
{
    const QVariant v = m_map.value(key);
    // No value gives an empty list, while a value of the wrong type gives nullopt, so a caller can
    // tell the two apart.
    if (isNull(v))
        return QStringList{};
    return toTextList(v);
}

std::optional<QStringList> toTextList(const QVariant &value)
{
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList();
    if (value.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QStringList out;
    for (const QVariant &item : value.toList()) {
        // One item that is not text rejects the whole list; it is not dropped silently.
        if (item.typeId() != QMetaType::QString)
            return std::nullopt;
        out.append(item.toString());
    }
    return out;
}

QVariantList toWireList(const QStringList &texts)
{
    QVariantList out;
    out.reserve(texts.size());
    for (const QString &t : texts)
        out.append(t);
    return out;
}

void answerBadArguments(const MethodReply &reply, const QString &message)
{
    reply.error(QString::fromLatin1(channels::kErrorBadArguments), message);
}

void answerUnavailable(const MethodReply &reply, const QString &message)
{
    reply.error(QString::fromLatin1(channels::kErrorUnavailable), message);
}

void answerFailure(const MethodReply &reply, const QString &message)
{
    reply.error(QString::fromLatin1(channels::kErrorFailure), message);
}

} // namespace orvat
