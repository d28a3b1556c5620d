/*
 * Runs the group remark store against a loopback server and checks what a refresh may replace.
 * refresh() reads the group preferences page by page and replaces the stored remarks with what it
 * read, while offer() puts in a local change. Unlike the friend tests, offers here carry no
 * version, so whether a change came before or during the refresh decides the outcome. A refresh
 * that fails must leave the earlier remarks as they were.
 */
#include "app/stores/messages/chat_group_conversation_remarks.h"
#include "tests/app/stores/friend/friend_remarks_world.h"
#include "tests/support/task_probe.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

Json groupRemark(int id, const char *imGroupId, const char *remark)
{
    return {{"chat_group_id", std::to_string(id)},
            {"provider_group_id", imGroupId},
            {"conversation_remark", remark},
            {"conversation_type", "chat_group"},
            {"has_preference", true},
            {"pinned", false},
            {"mute_notifications", false},
            {"version", 1}};
}

// has_more follows from next, so a page with a cursor announces another one and a page without it
// is the last.
Json groupPage(Json items, const char *next = nullptr)
{
    return {{"items", std::move(items)},
            {"has_more", next != nullptr},
            {"next_cursor", next ? Json(next) : Json()}};
}

class GroupRemarksTest : public FriendRemarksTest
{
protected:
    ProviderContainer container{overrides()};
    ProviderSubscription held =
        container.listen(chatGroupConversationRemarksProvider, [](const auto &...) {});

    ChatGroupConversationRemarks &remarks()
    {
        return container.read(chatGroupConversationRemarksProvider.notifier());
    }
    QHash<QString, QString> shown()
    {
        return container.read(chatGroupConversationRemarksProvider).remarks;
    }
};

TEST_F(GroupRemarksTest, ARefreshReadsEveryPageOfGroupPreferences)
{
    // The cursor "2" equals the id of the last group on this page, which is what makes the page
    // acceptable and leads to the second request.
    server.enqueue("GET", kPreferences,
                   FakeReply::envelope(groupPage(
                       {groupRemark(1, " @g1 ", " 老同学 "), groupRemark(2, "@g2", "  ")}, "2")));
    server.enqueue("GET", kPreferences,
                   FakeReply::envelope(groupPage({groupRemark(3, "@g3", "球友")})));
    // Offered before the refresh begins and listed on neither page, so it is gone afterwards.
    remarks().offer(QStringLiteral("@old"), QStringLiteral("旧的"));

    runTask(remarks().refresh());

    // Group 1 is stored with id and text trimmed, and group 2 has only blanks and gets no entry.
    EXPECT_EQ(shown(), (QHash<QString, QString>{{QStringLiteral("@g1"), QStringLiteral("老同学")},
                                                {QStringLiteral("@g3"), QStringLiteral("球友")}}));
    const auto sent = server.requestsTo("GET", kPreferences);
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].query.queryItemValue("conversation_type"), QStringLiteral("chat_group"));
    EXPECT_EQ(sent[1].query.queryItemValue("cursor"), QStringLiteral("2"));
}

TEST_F(GroupRemarksTest, WhatARefreshCannotTrustChangesNothing)
{
    remarks().offer(QStringLiteral("@g1"), QStringLiteral("本地"));
    const QHash<QString, QString> before = shown();

    // A page whose cursor disagrees with its items is refused as a whole.
    server.enqueue("GET", kPreferences,
                   FakeReply::envelope(groupPage({groupRemark(4, "@g9", "甲")}, "9")));
    // The page ends with group 4 but its cursor says "9". The refresh throws, and group 4 is not
    // stored either.
    EXPECT_THROW(runTask(remarks().refresh()), ApiException);
    EXPECT_EQ(shown(), before);

    // A failing page reaches the caller.
    server.on("GET", kPreferences, FakeReply::raw(500));
    // The 500 is now the standing answer for this address, so it does not matter how many requests
    // the refresh makes.
    EXPECT_ANY_THROW(runTask(remarks().refresh()));
    EXPECT_EQ(shown(), before);
}

TEST_F(GroupRemarksTest, ALocalChangeDuringARefreshWins)
{
    server.enqueue("GET", kPreferences, FakeReply::held());
    TaskProbe<void> refreshing(remarks().refresh());
    // The offer must wait until the request has reached the server; made earlier, it could count
    // as older than the refresh and be replaced.
    ASSERT_TRUE(waitUntil([this] { return server.heldCount() == 1; }));
    remarks().offer(QStringLiteral(" @g1 "), QStringLiteral(" 刚改的 "));

    // The reply lists the same group with the older text, so both values compete for the key
    // "@g1".
    server.release(FakeReply::envelope(groupPage({groupRemark(5, "@g1", "旧备注")})));
    ASSERT_TRUE(waitUntil([&] { return refreshing.done(); }));

    // Losing to a local change is a normal end for the refresh and not an error.
    EXPECT_FALSE(refreshing.failed());
    EXPECT_EQ(shown(),
              (QHash<QString, QString>{{QStringLiteral("@g1"), QStringLiteral("刚改的")}}));
}

} // namespace
