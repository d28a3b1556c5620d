#pragma once

#include "json_model.h"

namespace orvat {

// A read receipt. A private chat's names the reader (userID) and the time up
// to which it read; a group message's names the message and its read counts.
class V2TimMessageReceipt : public JsonModel
{
public:
    using JsonModel::JsonModel;
    std::optional<QString> msgID() const;
    std::optional<QString> userID() const;
    std::optional<QString> groupID() const;
    // Seconds since the epoch.
    std::optional<qint64> timestamp() const;
    std::optional<qint64> readCount() const;
    std::optional<qint64> unreadCount() const;
    std::optional<bool> isPeerRead() const;
};

} // namespace orvat
