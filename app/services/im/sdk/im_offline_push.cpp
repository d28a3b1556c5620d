/*
 * Builds the extension JSON that travels with an offline push and copies the finished description
 * into the SDK's own struct. Both factories assemble the JSON field by field and end in
 * withExtension, which leaves the title, description and push switch at their defaults. A private
 * key goes through the stricter identity check first, while a group key is handed on to
 * forConversation and gets only the blank check.
 */
#include "im_offline_push.h"

#include "app/utils/argument_error.h"
#include "framework/json/json.h"

#include <algorithm>

namespace orvat {

namespace {
// Counted in UTF-16 code units after trimming; exactly 256 still passes.
constexpr qsizetype kLongestIdentity = 256;

bool hasControlCharacter(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

// Length and control characters are judged on the trimmed text, so a trailing newline is dropped
// while one in the middle throws. The error carries the untrimmed value.
QString providerIdentity(const QString &value, const QString &name)
{
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > kLongestIdentity || hasControlCharacter(trimmed))
        throw ArgumentError(value, name, QStringLiteral("Invalid Provider IM identity"));
    return trimmed;
}

ImOfflinePushSpec withExtension(const OrderedJson &extension)
{
    ImOfflinePushSpec push;
    push.ext = QString::fromUtf8(toJsonBytes(extension));
    return push;
}
} // namespace

ImOfflinePushSpec ImOfflinePushSpec::forConversation(const ImConversationKey &key)
{
    const QString target = key.targetId.trimmed();
    if (target.isEmpty())
        throw ArgumentError(key.targetId, QStringLiteral("key.targetId"),
                            QStringLiteral("腾讯会话目标不能为空"));
    OrderedJson conversation = OrderedJson::object();
    conversation["kind"] = imConversationKindName(key.kind).toStdString();
    conversation["provider_target_id"] = target.toStdString();
    OrderedJson extension = OrderedJson::object();
    extension["v"] = 1;
    extension["type"] = "im.conversation";
    extension["conversation"] = std::move(conversation);
    return withExtension(extension);
}

ImOfflinePushSpec ImOfflinePushSpec::forOutgoingMessage(const ImConversationKey &key,
                                                        const QString &senderProviderUserId)
{
    // The sender is not looked at for a group, so a blank sender id throws only for private chats.
    if (key.kind == ImConversationKind::group)
        return forConversation(key);
    const QString recipient = providerIdentity(key.targetId, QStringLiteral("key.targetId"));
    const QString sender =
        providerIdentity(senderProviderUserId, QStringLiteral("senderProviderUserId"));
    OrderedJson conversation = OrderedJson::object();
    conversation["kind"] = "c2c";
    conversation["provider_target_id"] = sender.toStdString();
    OrderedJson extension = OrderedJson::object();
    extension["v"] = 2;
    extension["type"] = "im.conversation";
    extension["recipient_im_user_id"] = recipient.toStdString();
    extension["conversation"] = std::move(conversation);
    return withExtension(extension);
}

OfflinePushInfo ImOfflinePushSpec::toOfflinePushInfo() const
{
    OfflinePushInfo info;
    info.title = title;
    info.desc = description;
    info.ext = ext;
    // Copied from the spec, so push stays on unless a caller has set pushDisabled.
    info.disablePush = pushDisabled;
    return info;
}

} // namespace orvat
