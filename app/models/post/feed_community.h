#pragma once

#include "framework/json/json.h"

#include <QString>

namespace orvat {

// The community a post belongs to.
struct FeedCommunity
{
    qint64 id = 0;
    QString name = QStringLiteral("社区");

    static FeedCommunity fromJson(const Json &data);

    friend bool operator==(const FeedCommunity &, const FeedCommunity &) = default;
};

} // namespace orvat
