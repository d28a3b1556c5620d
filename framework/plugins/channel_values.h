#pragma once

#include <QStringList>
#include <QVariant>
#include <optional>

namespace orvat {

// A missing value or an explicit null on the wire.
bool isNullValue(const QVariant &value);

// A list of texts as the wire carries it (a QVariantList of QString, or a
// QStringList); nothing for any other value, including lists holding non-texts.
std::optional<QStringList> asTextList(const QVariant &value);

// File extensions as the dialogs take them: without the dot, empty ones dropped.
QVariantList extensionList(const QStringList &extensions);

// Reads one plug-in answer in the shape its channel promises. Anything else
// throws PlatformException with code kInvalidResultCode, naming the call.
class ChannelValueReader
{
public:
    ChannelValueReader(QString channel, QString method);

    bool toBool(const QVariant &value) const;
    QString toText(const QVariant &value) const;
    std::optional<QString> toOptionalText(const QVariant &value) const;
    QStringList toTextList(const QVariant &value) const;
    std::optional<QStringList> toOptionalTextList(const QVariant &value) const;
    QVariantList toList(const QVariant &value) const;
    QVariantMap toMap(const QVariant &value) const;

    [[noreturn]] void fail(const QString &what) const;

private:
    QString m_channel;
    QString m_method;
};

} // namespace orvat
