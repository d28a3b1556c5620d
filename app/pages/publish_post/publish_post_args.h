#pragma once

#include <QString>
#include <optional>

namespace orvat {

struct RouteState;

// What "/publish" was opened with. Ids that are missing or not a number are absent.
struct PublishPostArgs
{
    std::optional<qint64> communityId;
    std::optional<qint64> activityId;
    std::optional<qint64> activityTopicId;
    std::optional<QString> activityTopicName;
    // "creator" only when asked for exactly, else "personal".
    QString postType = QStringLiteral("personal");

    bool isCreator() const { return postType == QLatin1String("creator"); }

    static PublishPostArgs fromRoute(const RouteState &state);
};

} // namespace orvat
