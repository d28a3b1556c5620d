/*
 * Checks the two choices behind group governance, ticking administrators in a bottom sheet and
 * tapping a new owner on a page, through the interface that hands each answer back as an awaited
 * result. Small coroutines await a choice and store its result in the fixture, where the tests
 * wait for it to appear. An answer is an optional inside an optional: the outer one tells whether
 * the choice has ended, the inner one whether anything was chosen. Rows are painted by a list and
 * are not widgets, so clicks and colour checks go through the row's rectangle.
 */
#include "app/components/chat_group_settings/group_admin_selection_sheet.h"
#include "app/components/chat_group_settings/group_member_pick_list.h"
#include "app/components/common/overlay/orvat_bottom_sheet.h"
#include "app/pages/chat_group_settings/chat_group_governance_ui.h"
#include "app/pages/chat_group_settings/group_owner_selection_page.h"
#include "app/viewmodels/chat_group_settings/group_owner_selection_state.h"
#include "framework/async/spawn.h"
#include "framework/routing/navigator_stack.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/app/pages/chat_group/invite_screen.h"

#include <QAccessible>
#include <QApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

const QString kMembers = QStringLiteral("/api/v1/chat-groups/8/members");
// Compared for exact equality with the pixel of a ticked mark, so a change to that fill has to be
// made here too.
const QColor kBrand(0x1E, 0x5E, 0x44);

// The version is 4 for all members, and the owner test reads it back to see that the picked member
// arrives with more than its id.
json memberJson(qint64 id, const char *role, const std::string &name,
                const std::string &sortKey = {})
{
    return {{"user_id", id},      {"nickname", name}, {"role", role},
            {"status", "active"}, {"version", 4},     {"nickname_sort_key", sortKey}};
}

// Goes through fromJson, so candidates handed over directly are parsed the same way as those in a
// server reply.
ChatGroupMember member(qint64 id, const char *role, const std::string &name,
                       const std::string &sortKey = {})
{
    return ChatGroupMember::fromJson(memberJson(id, role, name, sortKey));
}

// Arguments are taken by value because the coroutine outlives the call that started it; references
// to temporaries would dangle once it suspends. `answer` is a plain pointer, so its target has to
// live until the choice has ended, as the fixture's member does.
QCoro::Task<> selectInto(ChatGroupGovernanceUi ui, QList<ChatGroupMember> candidates,
                         QSet<qint64> selected, std::optional<std::optional<QSet<qint64>>> *answer)
{
    auto choosing = ui.selectAdmins(std::move(candidates), std::move(selected));
    *answer = co_await std::move(choosing);
}

QCoro::Task<> pickInto(ChatGroupGovernanceUi ui, qint64 groupId,
                       std::optional<std::optional<ChatGroupMember>> *answer)
{
    auto picking = ui.pickNewOwner(groupId);
    *answer = co_await std::move(picking);
}

// Commits the text as an input method does, which also works for Chinese characters that have no
// key of their own. It inserts at the cursor and clears nothing, so callers empty the field first
// when they want a new search.
void type(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    QInputMethodEvent typed;
    typed.setCommitString(text);
    QApplication::sendEvent(edit, &typed);
}

// Clicks the middle of the row in the viewport, where the list takes its mouse input. A failed
// assertion leaves this helper but not the calling test, which then goes on without the click.
void clickRow(GroupMemberPickList *list, qint64 userId)
{
    const QRect row = list->rowRect(userId);
    ASSERT_TRUE(row.isValid()) << userId;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
}

// The colour at the centre of the row's check mark, rendered at `dpr`.
QColor markColour(QWidget &window, GroupMemberPickList *list, qint64 userId, qreal dpr)
{
    const QRect row = list->rowRect(userId);
    // The mark's centre: 16 in from the row's right edge, then half the mark's side. With a right
    // edge at 403, the mark ends at 387 and the centre lies half a side further left.
    const QPoint inList(row.right() - 16 - GroupMemberPickList::kCheckSide / 2, row.center().y());
    const QPoint at = list->viewport()->mapTo(&window, inList);
    // Off the tick's stroke: a little above the centre.
    const QImage image = renderWidget(window, dpr);
    // The image is in device pixels, so the point is scaled after the shift: (100, 200) becomes
    // (100, 194), and at a ratio of 2 it is read at (200, 388).
    return image.pixelColor(QPoint(at.x(), at.y() - 6) * dpr);
}

class GovernanceUiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        screen = std::make_unique<InviteScreen>(QStringLiteral("/home"));
        // The page that is on top before anything opens; the governance interface is made for it
        // and opens its sheet and page from there.
        from = screen->router().rootNavigator()->topPage();
        ui = makeChatGroupGovernanceUi(from);
    }

    // Opens the sheet for owner 1's group: 2 is an administrator.
    void openSheet()
    {
        // The set {2} is the selection to begin with, which is why the confirm button starts at
        // one chosen.
        spawn(selectInto(ui,
                         {member(2, "admin", "阿青", "aqing"), member(3, "member", "Momo", "momo"),
                          member(4, "member", "小枫", "xiaofeng")},
                         {2}, &chosen),
              QStringLiteral("test"));
        sheet = screen->page<GroupAdminSelectionSheet>();
        ASSERT_NE(sheet, nullptr);
        screen->advance(400ms); // the sheet slides in
    }

    std::unique_ptr<InviteScreen> screen;
    QWidget *from = nullptr;
    ChatGroupGovernanceUi ui;
    GroupAdminSelectionSheet *sheet = nullptr;
    // Empty while the sheet is open, holding nullopt once it is dismissed, and holding the set of
    // ids once it is confirmed.
    std::optional<std::optional<QSet<qint64>>> chosen;
};

TEST_F(GovernanceUiTest, TheAdministratorSheetTogglesSearchesAndConfirmsTheChosenIds)
{
    openSheet();
    EXPECT_EQ(sheet->title()->text(), QStringLiteral("设置管理员"));
    EXPECT_EQ(sheet->searchField()->placeholderText(), QStringLiteral("搜索群成员"));
    EXPECT_EQ(sheet->confirmButton()->text(), QStringLiteral("确认（已选 1）"));
    auto *bottomSheet = screen->page<OrvatBottomSheet>();
    ASSERT_NE(bottomSheet, nullptr);
    // Four fifths of the window's height with the fraction cut off; a window 760 high would give
    // 608.
    EXPECT_EQ(bottomSheet->height(), int(screen->window().height() * 0.8));

    GroupMemberPickList *list = sheet->list();
    GroupMemberPickModel *model = list->pickModel();
    ASSERT_EQ(model->rowCount(), 3);
    EXPECT_EQ(model->index(0).data(Qt::AccessibleTextRole).toString(), QStringLiteral("阿青"));
    EXPECT_EQ(model->index(0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(model->index(1).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);

    // The mark turns over 150 ms.
    clickRow(list, 3);
    EXPECT_EQ(sheet->confirmButton()->text(), QStringLiteral("确认（已选 2）"));
    // 75 ms is halfway through the 150 ms turn, so the progress lies strictly between 0 and 1. The
    // next 100 ms bring the total to 175, past the end, where it must be exactly 1.
    screen->advance(75ms);
    EXPECT_GT(list->checkProgress(3), 0.0);
    EXPECT_LT(list->checkProgress(3), 1.0);
    screen->advance(100ms);
    EXPECT_EQ(list->checkProgress(3), 1.0);
    // Row 4 is not ticked and serves as the contrast: the same spot must be white there. Two pixel
    // ratios show that the mark stays in place when scaled.
    for (const qreal dpr : {1.0, 2.0}) {
        EXPECT_EQ(markColour(screen->window(), list, 3, dpr), kBrand) << dpr;
        EXPECT_EQ(markColour(screen->window(), list, 4, dpr), QColor(Qt::white)) << dpr;
    }
    saveSnapshots(screen->window(), QStringLiteral("group-admin-sheet"));

    // Assistive technology toggles the same way: the owner decides.
    EXPECT_TRUE(model->setData(model->index(0), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(sheet->confirmButton()->text(), QStringLiteral("确认（已选 1）"));
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(table, nullptr);
    ASSERT_NE(table->tableInterface(), nullptr);
    QAccessibleInterface *cell = table->tableInterface()->cellAt(2, 0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text(QAccessible::Name), QStringLiteral("小枫"));
    EXPECT_TRUE(cell->state().checkable);
    EXPECT_FALSE(cell->state().checked);
    ASSERT_NE(cell->actionInterface(), nullptr);
    // Toggles user 4 through the accessible cell. The selection becomes {3, 4}, and the same cell
    // interface must report the new state.
    cell->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(sheet->confirmButton()->text(), QStringLiteral("确认（已选 2）"));
    EXPECT_TRUE(cell->state().checked);
    EXPECT_TRUE(cell->state().selected);

    // By sort key, by nickname; nothing found.
    type(sheet->searchField(), QStringLiteral("FENG"));
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->rows()[0].userId, 4);
    sheet->searchField()->clear();
    type(sheet->searchField(), QStringLiteral("青"));
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->rows()[0].userId, 2);
    EXPECT_EQ(model->rows()[0].checked, false) << "the selection outlives the filter";
    sheet->searchField()->clear();
    type(sheet->searchField(), QStringLiteral("无此人"));
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_TRUE(sheet->emptyText()->isVisibleTo(sheet));
    EXPECT_EQ(sheet->emptyText()->text(), QStringLiteral("未找到群成员"));

    // Confirmed while the filter shows no rows. The answer still holds both ids, since it comes
    // from the selection and not from what is listed: {2}, plus 3, minus 2, plus 4.
    QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(screen->waitFor([&] { return chosen.has_value(); }));
    ASSERT_TRUE(chosen->has_value());
    EXPECT_EQ(**chosen, (QSet<qint64>{3, 4}));
}

TEST_F(GovernanceUiTest, ADismissedSheetAnswersNothing)
{
    openSheet();
    // A row is ticked first, so that a changed but unconfirmed selection would show up in the
    // answer if Escape passed it on.
    clickRow(sheet->list(), 4);
    QTest::keyClick(sheet->searchField(), Qt::Key_Escape);
    ASSERT_TRUE(screen->waitFor([&] { return chosen.has_value(); }));
    EXPECT_EQ(*chosen, std::nullopt);
}

class OwnerPageTest : public GovernanceUiTest
{
protected:
    // Opens the page and waits for its first read to end, so replies must be queued before the
    // call. It returns a value, which rules out the ASSERT macros; callers check for null
    // themselves.
    GroupOwnerSelectionPage *open()
    {
        spawn(pickInto(ui, 8, &picked), QStringLiteral("test"));
        auto *page = screen->page<GroupOwnerSelectionPage>();
        EXPECT_NE(page, nullptr);
        if (page) {
            EXPECT_TRUE(screen->waitFor([page] { return !page->state()->loading(); }));
        }
        return page;
    }

    std::optional<std::optional<ChatGroupMember>> picked;
};

TEST_F(OwnerPageTest, ListsMembersButTheOwnerWithTheirRolesAndAnswersTheTappedOne)
{
    screen->server.enqueue(
        "GET", kMembers,
        FakeReply::envelope(
            {{"items",
              {memberJson(1, "owner", "群主本人"), memberJson(2, "admin", "阿青"),
               memberJson(3, "member", "一个名字非常非常非常长的成员会换到第二行")}},
             {"has_more", false},
             {"next_cursor", nullptr}}));
    GroupOwnerSelectionPage *page = open();
    ASSERT_NE(page, nullptr);
    GroupMemberPickModel *model = page->list()->pickModel();
    // Three members are sent and two are listed, because the present owner can't be the new one.
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->index(0).data(Qt::AccessibleTextRole).toString(),
              QStringLiteral("阿青，管理员"));
    EXPECT_EQ(model->index(1).data(GroupMemberPickModel::TagRole).toString(),
              QStringLiteral("群成员"));
    EXPECT_EQ(page->footerText()->text(), QStringLiteral("已展示全部成员"));
    EXPECT_TRUE(page->footerText()->isVisibleTo(page));
    EXPECT_FALSE(page->footerButton()->isVisibleTo(page));
    EXPECT_EQ(page->searchField()->placeholderText(), QStringLiteral("搜索群成员"));
    screen->settle();
    EXPECT_GE(page->footerText()->width(),
              page->footerText()->fontMetrics().horizontalAdvance(page->footerText()->text()))
        << "the whole line shows";
    for (const qreal dpr : {1.0, 2.0}) {
        const QImage image = renderWidget(screen->window(), dpr);
        EXPECT_EQ(image.size(), screen->window().size() * dpr);
    }
    saveSnapshots(screen->window(), QStringLiteral("group-owner-selection"));

    // A tap on the row is the whole choice; there is no confirm step as in the administrator
    // sheet.
    clickRow(page->list(), 3);
    ASSERT_TRUE(screen->waitFor([&] { return picked.has_value(); }));
    ASSERT_TRUE(picked->has_value());
    EXPECT_EQ((*picked)->userId, 3);
    EXPECT_EQ((*picked)->version, 4);
}

TEST_F(OwnerPageTest, AFailedReadOffersARetryAndGoingBackAnswersNothing)
{
    // Replies are queued in the order of the reads: the first one fails, and the retry gets an
    // empty last page.
    screen->server.enqueue("GET", kMembers,
                           FakeReply::envelope(nullptr, 50001, QStringLiteral("忙"), 500));
    screen->server.enqueue(
        "GET", kMembers,
        FakeReply::envelope(
            {{"items", json::array()}, {"has_more", false}, {"next_cursor", nullptr}}));
    GroupOwnerSelectionPage *page = open();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->footerButton()->isVisibleTo(page));
    EXPECT_EQ(page->footerButton()->text(), QStringLiteral("加载失败，点击重试"));

    QTest::mouseClick(page->footerButton(), Qt::LeftButton);
    ASSERT_TRUE(screen->waitFor([page] { return !page->state()->loading(); }));
    EXPECT_EQ(page->footerText()->text(), QStringLiteral("没有符合条件的成员"));
    // One failed read and one retry make two; the page did not try again by itself.
    EXPECT_EQ(screen->server.count("GET", kMembers), 2);

    // Leaving by Escape ends the awaited choice with an empty answer, so the caller is not left
    // waiting.
    QTest::keyClick(page->searchField(), Qt::Key_Escape);
    ASSERT_TRUE(screen->waitFor([&] { return picked.has_value(); }));
    EXPECT_EQ(*picked, std::nullopt);
}

} // namespace
