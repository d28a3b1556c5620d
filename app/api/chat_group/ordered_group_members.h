#pragma once

#include "chat_group_repository.h"

#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>

namespace orvat {

// Misuse of the ordered member read: a cursor it did not make, a member
// page that does not move on, or a read whose screen is gone. Callers stop
// paging and keep what they have.
class OrderedGroupMembersError : public std::logic_error
{
public:
    using std::logic_error::logic_error;
};

// A group's members in the order owner, administrators, members (or of
// `role` alone), paged with one cursor: the JSON text `[role index, member
// cursor or null]`. A call finishes every role it can and stops inside the
// first role that has more, so it returns at most one server page of that
// role. `isActive` is asked before and after every request; once it answers
// false nothing more is sent and the read fails.
QCoro::Task<CursorPage<ChatGroupMember>>
fetchOrderedGroupMembers(std::shared_ptr<ChatGroupRepository> repository, qint64 groupId,
                         std::function<bool()> isActive, std::optional<QString> cursor = {},
                         std::optional<QString> keyword = {}, std::optional<QString> role = {});

} // namespace orvat
