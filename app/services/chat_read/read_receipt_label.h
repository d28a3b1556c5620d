#pragma once

#include "app/models/im/im_message.h"

#include <QString>
#include <optional>

namespace orvat {

class C2cReadState;
class GroupReadState;

// What the timeline paints under an own message to show who read it.
struct ReadReceiptLabel
{
    QString text;          // "已读", "未读" or "<n>人已读"
    bool read = false;     // picks the read colour over the unread one
    bool tappable = false; // a tap opens the read members
    QString key;           // "message_read_<id>" or "group_message_read_<id>"

    friend bool operator==(const ReadReceiptLabel &, const ReadReceiptLabel &) = default;
};

// "已读" or "未读" under the viewer's sent message in a private chat; none for
// other messages, or while nothing at all is known of the peer's reading.
std::optional<ReadReceiptLabel> c2cReadReceiptLabel(const ImMessage &message,
                                                    const C2cReadState &state);

// "<n>人已读" under the viewer's sent group message that asks for receipts,
// once the state holds a receipt of it.
std::optional<ReadReceiptLabel> groupReadReceiptLabel(const ImMessage &message,
                                                      const GroupReadState &state);

} // namespace orvat
