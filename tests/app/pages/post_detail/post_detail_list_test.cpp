/*
 * Checks that a scroll to a linked comment survives a list that is still hidden and rows that
 * change above the target. The tests feed made-up comment rows, turn the event loop by hand and
 * run the scroll on a virtual clock, so an animation moves on only when a test advances the time.
 */
#include "app/components/common/paged_list/orvat_paged_list.h"
#include "app/pages/post_detail/post_detail_list.h"
#include "app/pages/post_detail/post_detail_row_widget.h"
#include "app/pages/post_detail/post_detail_rows.h"
#include "framework/async/virtual_clock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QWheelEvent>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace orvat {
namespace {

// Ids run from first to first + count - 1 and also form the row keys. The ranges used together, 1
// to 60, 100 to 109 and 200 to 209, do not overlap, so keys stay unique.
std::vector<PostDetailRow> commentRows(int count, int first = 1)
{
    std::vector<PostDetailRow> rows;
    for (int id = first; id < first + count; ++id) {
        PostDetailRow row;
        row.kind = PostDetailRow::Kind::comment;
        row.key = postDetailCommentKey(id);
        row.comment.id = id;
        row.comment.content = QStringLiteral("第 %1 条评论").arg(id);
        rows.push_back(std::move(row));
    }
    return rows;
}

void settle()
{
    // Several passes, because handling one batch of events can queue another.
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
}

// The page asks for the linked comment while another page still covers it
// (a push in progress), and its rows keep arriving meanwhile: once shown, the
// list still scrolls to the comment.
TEST(PostDetailListTest, ALinkedCommentAskedForWhileTheListIsHiddenIsScrolledToOnceShown)
{
    auto actions = std::make_shared<PostDetailRowActions>();
    actions->now = [] { return QDateTime::currentDateTimeUtc(); };
    VirtualClock clock;
    QWidget window;
    window.resize(420, 600);
    auto *list = new PostDetailList(actions, &window);
    list->setClock(&clock);
    list->resize(420, 600);
    // An explicitly hidden child stays hidden when its parent window is shown.
    list->hide();
    window.show();

    list->setRows(commentRows(60));
    list->scrollToComment(50);
    for (int more = 61; more < 66; ++more) {
        list->setRows(commentRows(more));
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
    }
    EXPECT_FALSE(list->scrolling());

    list->show();
    settle();
    // The clock is never advanced, so a scroll that has started cannot have finished by now.
    EXPECT_TRUE(list->scrolling()) << "the scroll to the linked comment started once shown";
}

// Rows that arrive above the linked comment after the scroll (newer comments,
// a picture's height) must not push it out of view until the user scrolls.
TEST(PostDetailListTest, ALinkedCommentKeepsItsPlaceWhileRowsChangeAboveItUntilTheUserScrolls)
{
    auto actions = std::make_shared<PostDetailRowActions>();
    actions->now = [] { return QDateTime::currentDateTimeUtc(); };
    VirtualClock clock;
    auto *list = new PostDetailList(actions);
    // The list has no parent to delete it. The clock is declared earlier and so outlives it.
    std::unique_ptr<PostDetailList> owner(list);
    list->setClock(&clock);
    list->resize(420, 600);
    list->show();

    std::vector<PostDetailRow> rows = commentRows(60);
    list->setRows(rows);
    settle();
    list->scrollToComment(50);
    settle();
    clock.advance(PostDetailList::commentScrollDuration * 2);
    settle();
    ASSERT_FALSE(list->scrolling());
    const auto topOfLinked = [&] {
        return list->rowRect(list->rowOfKey(postDetailCommentKey(50))).top();
    };
    const int spot = topOfLinked();
    const int viewport = list->list()->viewport()->height();
    // One pixel of tolerance covers rounding the aligned position to a whole pixel.
    ASSERT_NEAR(spot, PostDetailList::commentAlignment * viewport, 1);

    const auto prepend = [&](int first) {
        std::vector<PostDetailRow> newer = commentRows(10, first);
        rows.insert(rows.begin(), newer.begin(), newer.end());
        list->setRows(rows);
        settle();
    };
    prepend(100);
    EXPECT_EQ(topOfLinked(), spot) << "kept in place while held";

    // An angle delta of one unit, far below the usual 120 of a wheel notch: even the slightest
    // turn counts as the user scrolling.
    QWheelEvent wheel(QPointF(10, 10), list->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -1),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(list->list()->viewport(), &wheel);
    // Read again after the wheel event, which may itself have moved the rows.
    const int afterWheel = topOfLinked();
    prepend(200);
    EXPECT_GT(topOfLinked(), afterWheel) << "once the user scrolls, the rows above push it down";
}

} // namespace
} // namespace orvat
