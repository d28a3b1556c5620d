#include "managed_group_member_picker_launch.h"

#include <stdexcept>

namespace orvat {

QCoro::Task<std::optional<QList<ChatGroupInvitee>>>
pickManagedGroupMembers(QWidget *from, ManagedGroupMemberPickerRequest request)
{
    Q_UNUSED(from);
    Q_UNUSED(request);
    throw std::logic_error("member picker not yet available");
    co_return std::nullopt;
}

} // namespace orvat
