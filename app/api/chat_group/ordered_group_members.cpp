/*
 * Pages through a group's members role by role, joining the server's separate role lists into one
 * sequence. A call decodes the cursor into a role index and a server cursor, then requests pages
 * until a role has more to give or the roles run out. The position lives entirely in the cursor
 * text, so no state is kept between calls.
 */
#include "ordered_group_members.h"

#include "framework/json/json.h"

namespace orvat {

namespace {

struct OrderedCursor
{
    qint64 roleIndex = 0;
    // Empty means the start of the role's list.
    std::optional<QString> memberCursor;
};

[[noreturn]] void fail(const char *what)
{
    throw OrderedGroupMembersError(what);
}

// With no role named there are three roles, so `[1,"abc"]` resumes among the admins after "abc".
// With a named role the count is 1 and the same text is refused, because index 1 is out of range.
OrderedCursor decodeCursor(const QString &text, qsizetype roleCount)
{
    const std::optional<Json> parsed = tryParseJson(text.toUtf8());
    if (!parsed || !parsed->is_array() || parsed->size() != 2 || !(*parsed)[0].is_number_integer())
        fail("Invalid role cursor");
    OrderedCursor cursor;
    cursor.roleIndex = (*parsed)[0].get<qint64>();
    if (cursor.roleIndex < 0 || cursor.roleIndex >= roleCount)
        fail("Invalid role cursor");
    const Json &member = (*parsed)[1];
    if (member.is_string())
        cursor.memberCursor = QString::fromStdString(member.get<std::string>());
    else if (!member.is_null())
        fail("Invalid member cursor");
    return cursor;
}

QString encodeCursor(qint64 roleIndex, const QString &memberCursor)
{
    return QString::fromUtf8(toJsonBytes(Json::array({roleIndex, memberCursor.toStdString()})));
}

bool stillActive(const std::function<bool()> &isActive)
{
    return isActive && isActive();
}

} // namespace

QCoro::Task<CursorPage<ChatGroupMember>>
fetchOrderedGroupMembers(std::shared_ptr<ChatGroupRepository> repository, qint64 groupId,
                         std::function<bool()> isActive, std::optional<QString> cursor,
                         std::optional<QString> keyword, std::optional<QString> role)
{
    // A blank role counts as no role and selects all three.
    const QString named = role.value_or(QString()).trimmed();
    const QStringList roles = !named.isEmpty()
                                  ? QStringList{named}
                                  : QStringList{QStringLiteral("owner"), QStringLiteral("admin"),
                                                QStringLiteral("member")};
    OrderedCursor position;
    if (cursor)
        position = decodeCursor(*cursor, roles.size());

    CursorPage<ChatGroupMember> collected;
    while (position.roleIndex < roles.size()) {
        if (!stillActive(isActive))
            fail("Member read scope ended");
        const QString currentRole = roles.at(position.roleIndex);
        ChatGroupMembersQuery query;
        query.cursor = position.memberCursor;
        query.keyword = keyword;
        query.role = currentRole;
        const CursorPage<ChatGroupMember> page =
            co_await repository->fetchMembers(groupId, std::move(query));
        // Asked again because the scope may have ended while the request was suspended; the page
        // just received is then dropped.
        if (!stillActive(isActive))
            fail("Member read scope ended");
        for (const ChatGroupMember &member : page.items) {
            // Rows of another role are skipped, so they cannot break the role order or appear
            // again under their own role. A page may thus add nothing and still lead to a next
            // cursor.
            if (member.role == currentRole)
                collected.items.append(member);
        }
        if (page.hasMore) {
            const QString next = page.nextCursor.value_or(QString()).trimmed();
            // A missing cursor, or the one just sent, would make the caller fetch the same page
            // forever.
            if (next.isEmpty() || next == position.memberCursor)
                fail("Invalid member cursor");
            collected.nextCursor = encodeCursor(position.roleIndex, next);
            collected.hasMore = true;
            co_return collected;
        }
        // Moves to the start of the next role; after the last one the index equals the role count,
        // the loop ends and no next cursor is set.
        position = {position.roleIndex + 1, std::nullopt};
    }
    co_return collected;
}

} // namespace orvat
