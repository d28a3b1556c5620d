#pragma once

#include "app/models/im/im_message.h"
#include "app/models/report/im_message_report_snapshot.h"

#include <optional>

class QWidget;

namespace orvat {

class ConversationPageState;

// Whether a message of `conversation` may be reported: someone else's
// ordinary message with ids, not recalled, and in a group one with a sequence.
bool canReportMessage(const ImConversationKey &conversation, const ImMessage &message);

// The snapshot a report of `message` carries; nothing for a kind that cannot
// be reported (only text, image and voice can).
std::optional<ImMessageReportSnapshot> messageReportSnapshot(const ImConversationKey &conversation,
                                                             const ImMessage &message);

// The chat's "举报": checks the message, opens the report page over the chat
// ("举报消息") and, once a report was submitted, tells the user so while the
// chat page is still there. Returns at once.
void launchMessageReport(QWidget *page, const ConversationPageState &state,
                         const ImMessagePtr &message);
void launchMessageReport(QWidget *page, const ImConversationKey &conversation,
                         const ImMessagePtr &message);

} // namespace orvat
