/*
 * Checks the stored type of values that come over plug-in channels before unpacking them. The free
 * functions report a mismatch as an empty optional, while ChannelValueReader turns it into a
 * PlatformException naming its channel and method. The optional readers let a null through as
 * nothing and pass the rest to their strict counterparts.
 */
#include "channel_values.h"

#include "platform_exception.h"

namespace orvat {

bool isNullValue(const QVariant &value)
{
    // An absent map key reads as an invalid QVariant, an explicit null as Nullptr.
    return !value.isValid() || value.typeId() == QMetaType::Nullptr;
}

std::optional<QStringList> asTextList(const QVariant &value)
{
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList();
    if (value.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QStringList texts;
    const QVariantList items = value.toList();
    texts.reserve(items.size());
    for (const QVariant &item : items) {
        // One item that is not a text rejects the whole list, so no shortened list is returned.
        if (item.typeId() != QMetaType::QString)
            return std::nullopt;
        texts.append(item.toString());
    }
    return texts;
}

QVariantList extensionList(const QStringList &extensions)
{
    QVariantList list;
    // Iterates by copy because the loop strips the text in place: "..png" becomes "png", and "."
    // becomes empty and is dropped.
    for (QString extension : extensions) {
        while (extension.startsWith(QLatin1Char('.')))
            extension.remove(0, 1);
        if (!extension.isEmpty())
            list.append(extension);
    }
    return list;
}

ChannelValueReader::ChannelValueReader(QString channel, QString method)
    : m_channel(std::move(channel))
    , m_method(std::move(method))
{}

void ChannelValueReader::fail(const QString &what) const
{
    throw PlatformException(QString::fromLatin1(kInvalidResultCode),
                            QStringLiteral("%1 on %2 answered %3").arg(m_method, m_channel, what));
}

bool ChannelValueReader::toBool(const QVariant &value) const
{
    // The type is compared first because QVariant's own toBool() would also convert numbers and
    // texts.
    if (value.typeId() != QMetaType::Bool)
        fail(QStringLiteral("something other than a bool"));
    return value.toBool();
}

QString ChannelValueReader::toText(const QVariant &value) const
{
    if (value.typeId() != QMetaType::QString)
        fail(QStringLiteral("something other than a text"));
    return value.toString();
}

std::optional<QString> ChannelValueReader::toOptionalText(const QVariant &value) const
{
    if (isNullValue(value))
        return std::nullopt;
    return toText(value);
}

QStringList ChannelValueReader::toTextList(const QVariant &value) const
{
    auto texts = asTextList(value);
    if (!texts)
        fail(QStringLiteral("something other than a list of texts"));
    // fail() always throws, so the optional holds a list here.
    return *texts;
}

std::optional<QStringList> ChannelValueReader::toOptionalTextList(const QVariant &value) const
{
    if (isNullValue(value))
        return std::nullopt;
    return toTextList(value);
}

QVariantList ChannelValueReader::toList(const QVariant &value) const
{
    if (value.typeId() != QMetaType::QVariantList)
        fail(QStringLiteral("something other than a list"));
    return value.toList();
}

QVariantMap ChannelValueReader::toMap(const QVariant &value) const
{
    if (value.typeId() != QMetaType::QVariantMap)
        fail(QStringLiteral("something other than a map"));
    return value.toMap();
}

} // namespace orvat
