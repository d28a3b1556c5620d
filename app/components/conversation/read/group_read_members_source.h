#pragma once

#include "app/api/im/im_chat_client.h"
#include "group_read_members_dialog.h"

#include <QPointer>

namespace orvat {

// The read-members dialog's source over the IM client, for `message` (an own
// group message): pages from the client's read-member paging, fresh counts
// through its receipt query, applied to `state`. Nothing is asked once
// `isActive` says the conversation is gone.
GroupReadMembersSource imGroupReadMembersSource(std::shared_ptr<ImGroupReadReceiptClient> client,
                                                ImMessagePtr message, GroupReadState *state,
                                                std::function<bool()> isActive);

} // namespace orvat
