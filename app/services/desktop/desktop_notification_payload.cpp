/*
 * Turns a notification payload into JSON text and back, so that a click can be tied to the account
 * and session it was shown for. The kind written by encode() decides which further fields
 * tryParse() reads and demands. Parsing is all or nothing: a missing or malformed required field
 * yields no payload rather than a partly filled one.
 */
#include "desktop_notification_payload.h"

#include "framework/json/json.h"

#include <QRegularExpression>

namespace orvat {

namespace {

QString textOf(const Json &object, const char *key)
{
    const auto it = object.find(key);
    return it == object.end() || it->is_null() ? QString() : jsonValueText(*it);
}

// Takes a JSON integer or a decimal string: 7, "7" and " 7 " all give 7. A fraction such as 7.0, a
// "+7" or a string beyond 64 bits gives nothing.
std::optional<qint64> generationOf(const Json &object)
{
    const auto it = object.find("generation");
    if (it == object.end())
        return std::nullopt;
    if (it->is_number_integer())
        return it->get<qint64>();
    if (it->is_string()) {
        static const QRegularExpression decimal(QStringLiteral("^-?\\d+$"));
        const QString text = toQString(it->get<std::string>()).trimmed();
        bool ok = false;
        const qint64 value = text.toLongLong(&ok);
        if (decimal.match(text).hasMatch() && ok)
            return value;
    }
    return std::nullopt;
}

// Works on the text without converting it, so the length isn't bound by an integer type. "007"
// passes, while "000" and the empty text fail.
bool isPositiveInteger(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    if (!digits.match(text).hasMatch())
        return false;
    for (const QChar c : text) {
        if (c != QLatin1Char('0'))
            return true;
    }
    return false;
}

} // namespace

QString DesktopNotificationPayload::kind() const
{
    // Tested first because a social payload without a conversation key would otherwise be taken
    // for a friend request.
    if (sequence)
        return QStringLiteral("social");
    if (!conversationKey)
        return QStringLiteral("friend_requests");
    return imConversationKindName(conversationKey->kind);
}

QString DesktopNotificationPayload::encode(const QString &processId) const
{
    OrderedJson json = OrderedJson::object();
    json["kind"] = toStdString(kind());
    if (sequence) {
        json["sequence"] = toStdString(*sequence);
        json["process"] = toStdString(processId);
    }
    if (category)
        json["category"] = toStdString(*category);
    if (conversationKey)
        json["targetId"] = toStdString(conversationKey->targetId);
    json["userId"] = toStdString(userId);
    json["generation"] = generation;
    return QString::fromUtf8(toJsonBytes(json));
}

std::optional<DesktopNotificationPayload>
DesktopNotificationPayload::tryParse(const QString &text, const QString &processId)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    const auto json = tryParseJson(text.toUtf8());
    if (!json || !json->is_object())
        return std::nullopt;
    DesktopNotificationPayload payload;
    payload.userId = textOf(*json, "userId").trimmed();
    const auto generation = generationOf(*json);
    // These two are required of every kind, since the session check compares both; generation 0 is
    // valid, a negative one isn't.
    if (payload.userId.isEmpty() || !generation || *generation < 0)
        return std::nullopt;
    payload.generation = *generation;
    const QString kind = textOf(*json, "kind");
    if (kind == QLatin1String("social")) {
        const QString sequence = textOf(*json, "sequence").trimmed();
        const QString category = textOf(*json, "category");
        if (textOf(*json, "process") != processId || !isPositiveInteger(sequence) ||
            (category != QLatin1String("friend") && category != QLatin1String("group")))
            return std::nullopt;
        payload.sequence = sequence;
        payload.category = category;
        return payload;
    }
    // Returned without a conversation key, which is the very state that kind() reads back as
    // "friend_requests".
    if (kind == QLatin1String("friend_requests"))
        return payload;
    // Any other kind must name a conversation kind, and then a non-blank target is needed too.
    const auto conversationKind = imConversationKindFromName(kind);
    if (!conversationKind)
        return std::nullopt;
    const QString target = textOf(*json, "targetId").trimmed();
    if (target.isEmpty())
        return std::nullopt;
    payload.conversationKey = ImConversationKey{*conversationKind, target};
    return payload;
}

} // namespace orvat
