/*
 * Turns the service's creation limits into a checked policy and answers how many invitees a
 * selection may hold. fromJson gathers sizes from several possible keys, derives missing ones from
 * invitee counts, then checks them together; one bad bound discards the whole object for the
 * built-in policy, so limits from the two are never mixed. Sizes count the owner while the
 * selection counts only invitees, hence the differences of one throughout.
 */
#include "chat_group_creation_policy.h"

#include "app/core/json/api_decoders.h"

#include <algorithm>
#include <initializer_list>

namespace orvat {

namespace {

// The first of `keys` that is present, read as an integer or numeric text
// (anything else 0); 0 when none is.
qint64 firstNumber(const Json &object, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const auto value = object.find(key);
        // A null value counts as absent and lets the next key be tried, whereas a value of the
        // wrong type, such as 5.5, ends the search with 0.
        if (value == object.end() || value->is_null())
            continue;
        if (!(value->is_number_integer() || value->is_number_unsigned() || value->is_string()))
            return 0;
        return ApiDecoders::tryInteger(*value).value_or(0);
    }
    return 0;
}

// Accepts booleans and the texts true, false, 1 and 0 in any case, with spaces around them.
// Anything else, the number 1 included, gives no verdict rather than a refusal.
std::optional<bool> lenientVerdict(const Json &object)
{
    const auto value = object.find("can_create");
    if (value == object.end())
        return std::nullopt;
    if (value->is_boolean())
        return value->get<bool>();
    if (!value->is_string())
        return std::nullopt;
    const QString text = QString::fromStdString(value->get<std::string>()).trimmed().toLower();
    if (text == QStringLiteral("true") || text == QStringLiteral("1"))
        return true;
    if (text == QStringLiteral("false") || text == QStringLiteral("0"))
        return false;
    return std::nullopt;
}

} // namespace

ChatGroupCreationPolicy ChatGroupCreationPolicy::defaultPolicy()
{
    return ChatGroupCreationPolicy{};
}

ChatGroupCreationPolicy ChatGroupCreationPolicy::fromJson(const Json &value)
{
    if (!value.is_object() || value.empty())
        return defaultPolicy();
    qint64 min = firstNumber(
        value, {"min_member_count", "min_members", "min_group_members", "min_total_members"});
    qint64 max = firstNumber(
        value, {"max_member_count", "max_members", "max_group_members", "max_total_members"});
    const qint64 minInvitees = firstNumber(value, {"min_invitee_count", "min_invitees"});
    const qint64 maxInvitees =
        firstNumber(value, {"max_invitees_per_command", "max_invitee_count", "max_invitees"});
    // Sizes count the owner; anything past the bound fails the checks below.
    const auto withOwner = [](qint64 invitees) { return std::min<qint64>(invitees, 6001) + 1; };
    // Invitee counts only fill in for a size that is missing or 0: min_invitees of 2 gives a
    // minimum size of 3. Capping at 6001 before adding the owner keeps a huge number from
    // overflowing, and the resulting 6002 still fails the check against 6000.
    if (min == 0 && minInvitees > 0)
        min = withOwner(minInvitees);
    if (max == 0 && maxInvitees > 0)
        max = withOwner(maxInvitees);
    // A size still at 0 fails here too, so an object that gives only one of the two bounds falls
    // back as a whole.
    if (min < 3 || max < min || max > 6000)
        return defaultPolicy();
    // For sizes 3 to 50 a command limit must lie between 2 and 49: 30 is accepted, 60 rejects the
    // policy. An absent or negative limit skips the check.
    if (maxInvitees > 0 && (maxInvitees < min - 1 || maxInvitees > 100 || maxInvitees > max - 1))
        return defaultPolicy();

    ChatGroupCreationPolicy policy;
    // The checks above keep both sizes within 3 to 6000, so the narrowing to int loses nothing.
    policy.minMemberCount = int(min);
    policy.maxMemberCount = int(max);
    if (const auto type = value.find("group_type"); type != value.end() && !type->is_null()) {
        const QString text = jsonValueText(*type).trimmed();
        if (!text.isEmpty())
            policy.groupType = text;
    }
    policy.isDefault = false;
    if (maxInvitees > 0)
        policy.maxInviteesPerCommand = int(maxInvitees);
    policy.canCreate = lenientVerdict(value);
    return policy;
}

// fromJson and defaultPolicy give a minimum size of at least 3, so the floor of 2 matters only for
// a policy whose fields were set directly.
int ChatGroupCreationPolicy::shownLowerInviteeBound() const
{
    return std::max(minMemberCount - 1, 2);
}

int ChatGroupCreationPolicy::inviteeLimit() const
{
    // Without a command limit 100 applies, but never more than the group can hold beside its
    // owner: the built-in policy gives min(100, 99), so 99.
    return std::min(maxInviteesPerCommand.value_or(100), maxMemberCount - 1);
}

bool ChatGroupCreationPolicy::acceptsInviteeCount(int count) const
{
    // Both ends are included; the built-in policy accepts 2 to 99 invitees.
    return count >= minMemberCount - 1 && count <= inviteeLimit();
}

} // namespace orvat
