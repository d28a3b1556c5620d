#include "app/pages/post_detail/post_detail_list.h"
#include "app/pages/post_detail/post_detail_row_widget.h"
#include "app/pages/post_detail/post_detail_rows.h"
#include "framework/async/virtual_clock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QWidget>
#include <gtest/gtest.h>

namespace orvat {
namespace {

std::vector<PostDetailRow> commentRows(int count)
{
    std::vector<PostDetailRow> rows;
    for (int id = 1; id <= count; ++id) {
        PostDetailRow row;
        row.kind = PostDetailRow::Kind::comment;
        row.key = postDetailCommentKey(id);
        row.comment.id = id;
        row.comment.content = QStringLiteral("第 %1 条评论").arg(id);
        rows.push_back(std::move(row));
    }
    return rows;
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
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
    EXPECT_TRUE(list->scrolling()) << "the scroll to the linked comment started once shown";
}

} // namespace
} // namespace orvat
