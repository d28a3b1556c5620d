#include "group_capture_context.h"

#include <algorithm>

namespace orvat {

namespace {

const Json *present(const Json &object, const char *key)
{
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(key);
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

std::optional<qint64> integerText(const Json *value)
{
    if (!value || value->is_object() || value->is_array())
        return std::nullopt;
    bool ok = false;
    const qint64 parsed = jsonValueText(*value).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(parsed) : std::nullopt;
}

QString textOf(const Json *value)
{
    return value ? jsonValueText(*value) : QString();
}

} // namespace

GroupCaptureContext GroupCaptureContext::fromJson(const Json &object)
{
    GroupCaptureContext context;
    const Json *enabled = present(object, "enabled");
    context.enabled = enabled && enabled->is_boolean() && enabled->get<bool>();
    context.chatGroupId = integerText(present(object, "chat_group_id")).value_or(0);
    context.providerGroupId = textOf(present(object, "provider_group_id"));
    context.membershipId = textOf(present(object, "membership_id"));
    context.imGroupBindingId = textOf(present(object, "im_group_binding_id"));
    if (const Json *accounts = present(object, "trusted_sender_accounts");
        accounts && accounts->is_array()) {
        for (const Json &account : *accounts) {
            if (account.is_null())
                continue;
            const QString text = jsonValueText(account);
            if (!text.isEmpty())
                context.trustedSenderAccounts.insert(text);
        }
    }
    context.queueTtlSeconds =
        queueLimit(present(object, "queue_ttl_seconds"), kDefaultQueueTtlSeconds);
    context.queueMaxEvents =
        queueLimit(present(object, "queue_max_events"), kDefaultQueueMaxEvents);
    return context;
}

bool GroupCaptureContext::isUsable() const
{
    return chatGroupId > 0 && !providerGroupId.isEmpty() && !membershipId.isEmpty() &&
           !imGroupBindingId.isEmpty();
}

QString GroupCaptureContext::exposureKey() const
{
    return QString::number(chatGroupId) + QLatin1Char(':') + membershipId + QLatin1Char(':') +
           imGroupBindingId;
}

ImGroupCaptureTrust GroupCaptureContext::trust() const
{
    return ImGroupCaptureTrust{chatGroupId, providerGroupId, trustedSenderAccounts};
}

int GroupCaptureContext::queueLimit(const Json *value, int fallback)
{
    const qint64 parsed = integerText(value).value_or(fallback);
    return static_cast<int>(std::clamp<qint64>(parsed, 1, fallback));
}

} // namespace orvat
