/*
 * Turns a conversation route into the page's arguments, and decides whether the receipt of a newly
 * created group holds for a given identity, group and moment.
 */
#include "conversation_page_args.h"

#include "framework/routing/route_location.h"

namespace orvat {

namespace {

// The first entry with the key decides: if it is blank the result is none, even when a later entry
// with the same key has text.
std::optional<QString> trimmedQuery(const std::optional<RouteLocation> &location,
                                    const QString &key)
{
    if (!location)
        return std::nullopt;
    for (const auto &[k, v] : location->query()) {
        if (k == key) {
            const QString value = v.trimmed();
            return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
        }
    }
    return std::nullopt;
}

} // namespace

bool CreatedGroupConversationReceipt::matches(const SessionIdentity &identity,
                                              qint64 expectedChatGroupId,
                                              const QString &expectedImGroupId,
                                              const QDateTime &now) const
{
    if (!createdAt.isValid() || identity.generation != sessionGeneration)
        return false;
    // Ids are refused when blank or not positive before they are compared, since two missing ids
    // would otherwise count as equal.
    const QString user = userId.trimmed();
    if (user.isEmpty() || identity.userId.value_or(QString()).trimmed() != user)
        return false;
    if (chatGroupId <= 0 || chatGroupId != expectedChatGroupId)
        return false;
    const QString group = imGroupId.trimmed();
    if (group.isEmpty() || group != expectedImGroupId.trimmed())
        return false;
    // To the millisecond: a receipt 120.5 s old is no longer fresh.
    const qint64 ageMs = createdAt.msecsTo(now);
    // Both ends count: 0 and 120000 ms pass, 120001 ms fails. A creation time later than now gives
    // a negative age and fails too.
    return ageMs >= 0 && ageMs <= kFreshSeconds * 1000;
}

ConversationPageArgs
ConversationPageArgs::fromRoute(const QString &kind, const QString &conversationId,
                                const QString &location,
                                std::optional<CreatedGroupConversationReceipt> receipt)
{
    ConversationPageArgs args;
    const bool group = kind == QStringLiteral("group");
    args.conversation = ImConversationKey{
        group ? ImConversationKind::group : ImConversationKind::c2c, conversationId};
    const std::optional<RouteLocation> parsed = RouteLocation::parse(location);
    args.title = trimmedQuery(parsed, QStringLiteral("title"));
    args.avatarUrl = trimmedQuery(parsed, QStringLiteral("avatar_url"));
    if (group) {
        // These two read the raw location themselves, so they do not depend on the parse above
        // having succeeded.
        args.chatGroupId = AppRoutes::conversationChatGroupId(location);
        args.returnTo = AppRoutes::groupConversationReturnTarget(location);
        args.createdGroupReceipt = std::move(receipt);
    }
    return args;
}

} // namespace orvat
