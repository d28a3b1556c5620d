/*
 * Checks how message counters and single notifications are read from JSON whose members may be
 * missing or of another type. An unusable member falls back on its own, to zero, a default text or
 * an empty optional, and leaves its neighbours alone. Only a list in place of the counter object
 * is expected to throw. The item tests take the plain fields first, then the read flag and the
 * summary, where two members compete for one value.
 */
#include "app/core/errors/format_exception.h"
#include "app/models/notification/message_center_summary.h"
#include "app/models/notification/notification_item.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace orvat;

namespace {

TEST(MessageCenterSummary, CountersAreIntegersOfTheirTextOrZero)
{
    // The text "3" counts as 3, while 2.5 is not rounded and "x" is no number, so both become 0.
    // The total is 3 + 0 + 4 + 0 = 7.
    const auto summary = MessageCenterSummary::fromJson({{"system_message_unread_count", "3"},
                                                         {"announcement_unread_count", 2.5},
                                                         {"incoming_friend_request_count", 4},
                                                         {"group_notification_count", "x"}});
    EXPECT_EQ(summary, (MessageCenterSummary{3, 0, 4, 0}));
    EXPECT_EQ(summary.total(), 7);
    EXPECT_EQ(summary.copyWith(9), (MessageCenterSummary{9, 0, 4, 0}));
    // An argument of nullopt keeps the old count. The first counter is 3 again because the
    // copyWith(9) above left the summary itself unchanged.
    EXPECT_EQ(summary.copyWith(std::nullopt, 5), (MessageCenterSummary{3, 5, 4, 0}));
    EXPECT_THROW(MessageCenterSummary::fromJson(Json::array()), FormatException);
}

TEST(NotificationItem, ReadsEveryFieldLeniently)
{
    const auto item = NotificationItem::fromJson({{"id", "7"},
                                                  {"event_type", "comment.replied"},
                                                  {"target_type", ""},
                                                  {"target_id", "12"},
                                                  {"created_at", "2025-03-07T09:05:00Z"},
                                                  {"occurred_at", "not a time"},
                                                  {"context_post_id", 12},
                                                  {"context_comment_id", "x"},
                                                  {"context_root_comment_id", 3},
                                                  {"context_reply_to_comment_id", "4"},
                                                  {"actor_name", "阿青"}});
    EXPECT_EQ(item.id, 7);
    // The body has neither type nor title, so these are the defaults; the event_type it does carry
    // has no effect on the type.
    EXPECT_EQ(item.type, QStringLiteral("system"));
    EXPECT_EQ(item.title, QStringLiteral("通知"));
    EXPECT_EQ(item.eventType, QStringLiteral("comment.replied"));
    EXPECT_FALSE(item.targetType) << "an empty text is none";
    EXPECT_EQ(item.targetId, 12);
    EXPECT_EQ(item.createdAt, QDateTime::fromString("2025-03-07T09:05:00Z", Qt::ISODate));
    EXPECT_FALSE(item.occurredAt);
    EXPECT_EQ(item.contextPostId, 12);
    // An id that is no number becomes none, not 0 as a counter would.
    EXPECT_FALSE(item.contextCommentId);
    EXPECT_EQ(item.contextRootCommentId, 3);
    EXPECT_EQ(item.contextReplyToCommentId, 4);
    EXPECT_EQ(item.actorName, QStringLiteral("阿青"));
    EXPECT_FALSE(item.isRead);
    EXPECT_TRUE(item.copyWithRead().isRead);
}

TEST(NotificationItem, TellsReadFromTheFlagOrElseFromAParsableReadTime)
{
    // A flag that is present decides, so false wins even beside a valid read time. The number 1
    // and the text "1" mean read, but the text "true" does not. Without a flag, a read time counts
    // only if it parses, which "yesterday" does not.
    const struct
    {
        Json body;
        bool read;
    } cases[] = {
        {{{"is_read", "1"}}, true},
        {{{"is_read", "true"}}, false},
        {{{"is_read", true}}, true},
        {{{"is_read", 1}}, true},
        {{{"isRead", true}}, true},
        {{{"is_read", false}, {"read_at", "2025-01-01T00:00:00Z"}}, false},
        {{{"read_at", "2025-01-01T00:00:00Z"}}, true},
        {{{"readAt", "2025-01-01T00:00:00Z"}}, true},
        {{{"read_at", "yesterday"}}, false},
        {Json::object(), false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(NotificationItem::fromJson(c.body).isRead, c.read) << c.body.dump();
    }
}

TEST(NotificationItem, TakesTheContentOnlyWhenThereIsNoSummary)
{
    EXPECT_EQ(NotificationItem::fromJson({{"content", "正文"}}).summary, QStringLiteral("正文"));
    // An empty summary is still a summary and keeps the content out.
    EXPECT_EQ(NotificationItem::fromJson({{"summary", ""}, {"content", "正文"}}).summary,
              QString());
    EXPECT_EQ(NotificationItem::fromJson({{"summary", 12}}).summary, QStringLiteral("12"));
}

} // namespace
