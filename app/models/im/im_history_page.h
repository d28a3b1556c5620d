#pragma once

#include "im_message.h"

#include <QList>
#include <QString>
#include <optional>

namespace orvat {

// One page of older history, oldest first. `nextBeforeMessageId` is where
// the next older page starts; absent when there is none.
struct ImHistoryPage
{
    QList<ImMessagePtr> messages;
    std::optional<QString> nextBeforeMessageId;
};

// How far a local clean-up of a private chat got. `nextCursor` continues it;
// absent when complete or when the page was not full.
struct ImLocalC2cCleanupResult
{
    bool complete = false;
    std::optional<QString> nextCursor;

    friend bool operator==(const ImLocalC2cCleanupResult &,
                           const ImLocalC2cCleanupResult &) = default;
};

} // namespace orvat
