/*
 * Turns the query of the publish route into typed arguments, dropping ids that don't parse.
 */
#include "publish_post_args.h"

#include "framework/routing/route_state.h"

namespace orvat {

namespace {

// "12" gives 12, while "12a", an empty text or a number too big for 64 bits clears ok and gives
// nullopt.
std::optional<qint64> integerOf(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    bool ok = false;
    const qint64 value = text->toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

PublishPostArgs PublishPostArgs::fromRoute(const RouteState &state)
{
    PublishPostArgs args;
    args.communityId = integerOf(state.queryParameter(QStringLiteral("community_id")));
    args.activityId = integerOf(state.queryParameter(QStringLiteral("activity_id")));
    args.activityTopicId = integerOf(state.queryParameter(QStringLiteral("activity_topic_id")));
    args.activityTopicName = state.queryParameter(QStringLiteral("activity_topic_name"));
    // A missing parameter compares unequal, so the default type stays.
    if (state.queryParameter(QStringLiteral("post_type")) == QStringLiteral("creator"))
        args.postType = QStringLiteral("creator");
    return args;
}

} // namespace orvat
