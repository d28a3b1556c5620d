// The all-members sheet's list: the next page loads only near the list's
// end, the footer says what comes next, and a tap closes it with the member.

#include "app/components/chat_group_settings/chat_group_all_members_sheet.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/app/viewmodels/chat_group_settings/settings_world.h"

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

// Runs the sheet against a fake server that logs each member read. A test opens the sheet, waits
// for the pager to rest, then scrolls or clicks and compares the log and the rows.
class ChatGroupAllMembersSheetTest : public ::testing::Test
{
protected:
    SettingsWorld world;
    std::unique_ptr<ChatGroupAllMembersSheet> sheet;
    // One entry per request, the role and then the cursor. The trim drops the space when there is
    // no cursor, so the first page reads "owner" and the second "owner p2".
    QStringList reads;
    // Looked at on every request, so a test can switch the failure on and off while the sheet is
    // open.
    bool failMembers = false;

    void SetUp() override
    {
        applyAppTheme();
        // Thirty owners a page over two pages, then nobody else.
        world.server.on("GET", SettingsWorld::kMembersPath, [this](const RecordedRequest &r) {
            const QString role = r.query.queryItemValue(QStringLiteral("role"));
            const QString cursor = r.query.queryItemValue(QStringLiteral("cursor"));
            reads.append((role + QLatin1Char(' ') + cursor).trimmed());
            if (failMembers && role == QLatin1String("member"))
                return FakeReply::envelope(nullptr, 50000, QStringLiteral("服务异常"), 500);
            nlohmann::json items = nlohmann::json::array();
            const bool first = cursor.isEmpty();
            if (role == QLatin1String("owner")) {
                // The first page has ids 100 to 129 and the second 200 to 229, so an id tells
                // which page its row came from.
                for (int i = 0; i < 30; ++i)
                    items.push_back(settingsMember((first ? 100 : 200) + i, "owner"));
            }
            // Only the owners' first page promises more. For other roles the list is empty and
            // ends at once.
            const bool more = role == QLatin1String("owner") && first;
            return FakeReply::envelope({{"items", items},
                                        {"has_more", more},
                                        {"next_cursor", more ? nlohmann::json("p2") : nullptr}});
        });
    }
    void TearDown() override
    {
        // The sheet goes first and the queued events are run while the world it was built on still
        // exists.
        sheet.reset();
        drainEvents();
    }
    void open()
    {
        // The last argument is the window height, from which the expected sheet height follows:
        // 0.78 * 500 = 390.
        sheet = std::make_unique<ChatGroupAllMembersSheet>(
            world.container(), SettingsWorld::kGroupId, 60,
            [](const ChatGroupMember &m) { return m.nickname; }, 500);
        sheet->resize(sheet->sizeHint());
        sheet->show();
        sheet->start();
    }
    bool idle()
    {
        // Events are drained before the pager is asked, so work already queued has its chance to
        // run.
        return waitUntil([&] {
            drainEvents();
            return !sheet->pager()->loading();
        });
    }
};

TEST_F(ChatGroupAllMembersSheetTest, TheNextPageLoadsOnlyWithin240PixelsOfTheEnd)
{
    open();
    ASSERT_TRUE(idle());
    EXPECT_EQ(sheet->sizeHint().height(), 390) << "0.78 of the window";
    EXPECT_EQ(reads, QStringList{QStringLiteral("owner")});
    EXPECT_EQ(sheet->rows().size(), 30);
    EXPECT_TRUE(sheet->moreButton()->isVisible());

    QScrollBar *bar = sheet->scrollArea()->verticalScrollBar();
    // Without a scroll range longer than the load distance, the position set next would not be a
    // valid one.
    ASSERT_GT(bar->maximum(), ChatGroupAllMembersSheet::loadAhead);
    // This stops 260 pixels before the end, just outside the distance of 240. The later step to
    // 230 crosses it.
    bar->setValue(bar->maximum() - ChatGroupAllMembersSheet::loadAhead - 20);
    drainEvents();
    EXPECT_EQ(reads.size(), 1) << "still too far from the end";
    bar->setValue(bar->maximum() - ChatGroupAllMembersSheet::loadAhead + 10);
    ASSERT_TRUE(waitUntil([&] {
        drainEvents();
        return sheet->rows().size() == 60;
    }));
    // Only the first two reads are compared, so reads for the following roles may come or not.
    EXPECT_EQ(reads.mid(0, 2), (QStringList{QStringLiteral("owner"), QStringLiteral("owner p2")}));
}

TEST_F(ChatGroupAllMembersSheetTest, AFailedPageOffersARetryAndATapClosesWithTheMember)
{
    // Set before opening, yet the owners' pages still load, because the server fails only the
    // member role.
    failMembers = true;
    open();
    QScrollBar *bar = sheet->scrollArea()->verticalScrollBar();
    // Down to the end of each page until the members' read fails.
    ASSERT_TRUE(waitUntil([&] {
        drainEvents();
        // The maximum grows with each page, so the bar is moved to the new end every time the
        // pager rests.
        if (!sheet->pager()->loading())
            bar->setValue(bar->maximum());
        return sheet->pager()->failed();
    }));
    drainEvents();
    EXPECT_TRUE(sheet->retryButton()->isVisible());
    EXPECT_EQ(sheet->retryButton()->text(), QStringLiteral("加载失败，点击重试"));
    EXPECT_FALSE(sheet->moreButton()->isVisible());

    // Has to be cleared before the click, since the click sends the failed read again.
    failMembers = false;
    QTest::mouseClick(sheet->retryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] {
        drainEvents();
        return !sheet->pager()->hasMore();
    }));
    EXPECT_FALSE(sheet->retryButton()->isVisible());
    EXPECT_FALSE(sheet->moreButton()->isVisible());

    QSignalSpy finished(sheet.get(), &ChatGroupAllMembersSheet::finished);
    sheet->rows()[3]->click();
    ASSERT_EQ(finished.size(), 1);
    const auto member = finished[0][0].value<std::optional<ChatGroupMember>>();
    ASSERT_TRUE(member);
    // The fourth row is the fourth owner of the first page: 100 + 3.
    EXPECT_EQ(member->userId, 103);
}

} // namespace
