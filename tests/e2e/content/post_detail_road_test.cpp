// The post detail through the real app and a real stand-in: signed in as the
// complete account, a seeded post opened from "社区" shows its body and its
// comments; a comment written in the composer comes first, and the header
// counts one more; the message centre's notice of a like of the account's
// reply deep in a long thread opens the post at that reply, highlighted.
// Runs after the discover road, in its home and world.
#include "tests/e2e/road_test.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::e2e;

namespace {

const QString kSeededTitle = QStringLiteral("周末城市漫步路线");

class PostDetailRoad : public RoadTest
{
protected:
    void SetUp() override
    {
        RoadTest::SetUp();
        if (IsSkipped())
            return;
        startStandin();
        startClient();
    }

    QWidget *visibleOfClass(const char *className,
                            const std::function<bool(QWidget *)> &matches) const
    {
        for (QWidget *widget : window->findChildren<QWidget *>()) {
            if (qstrcmp(widget->metaObject()->className(), className) == 0 && widget->isVisible() &&
                matches(widget))
                return widget;
        }
        return nullptr;
    }

    // "全部评论 (N)": N, or -1 while the header is not shown.
    int headerCount() const
    {
        QWidget *header = visibleOfClass("orvat::PostDetailRowWidget", [](QWidget *w) {
            return w->accessibleName().startsWith(QStringLiteral("全部评论 ("));
        });
        if (!header)
            return -1;
        return header->accessibleName().section(QLatin1Char('('), 1).chopped(1).toInt();
    }

    // Clicks the row of `view` whose text contains `text`; false when none does.
    bool clickRow(QAbstractItemView *view, const QString &text) const
    {
        QAbstractItemModel *model = view->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            const QString shown = index.data(Qt::DisplayRole).toString() +
                                  index.data(Qt::AccessibleTextRole).toString();
            if (!shown.contains(text))
                continue;
            view->scrollTo(index);
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                              view->visualRect(index).center());
            return true;
        }
        return false;
    }

    // The texts of the comment rows in view, top to bottom.
    QStringList commentTexts() const
    {
        QList<QWidget *> rows;
        for (QWidget *widget : window->findChildren<QWidget *>()) {
            if (qstrcmp(widget->metaObject()->className(), "orvat::PostCommentRow") == 0 &&
                widget->isVisible())
                rows.append(widget);
        }
        std::sort(rows.begin(), rows.end(), [this](QWidget *a, QWidget *b) {
            return a->mapTo(window.get(), QPoint()).y() < b->mapTo(window.get(), QPoint()).y();
        });
        QStringList out;
        for (QWidget *row : rows)
            out.append(row->accessibleDescription());
        return out;
    }
};

TEST_F(PostDetailRoad, ACommentWrittenOnASeededPostComesFirst)
{
    QWidget *card = reachOnTab(1, [&] {
        return visibleOfClass("orvat::PostFeedCard", [](QWidget *w) {
            return w->accessibleName().contains(kSeededTitle);
        });
    });
    ASSERT_NE(card, nullptr) << standin->output().toStdString();
    driver->click(card);

    ASSERT_TRUE(driver->waitUntil([&] { return headerCount() >= 0; }))
        << "the post detail shows its comment header\n"
        << standin->output().toStdString();
    // The body's pooled row may be placed a moment after the header's.
    QWidget *body = driver->waitFor(
        [&] { return visibleOfClass("orvat::PostDetailBody", [](QWidget *) { return true; }); });
    ASSERT_NE(body, nullptr);
    const int before = headerCount();
    driver->snapshot(QStringLiteral("post_detail"));

    // The action bar's comment button brings the thread into view and
    // focuses the composer.
    QWidget *comment =
        driver->waitFor([&] { return driver->named(QStringLiteral("post-detail-comment")); });
    ASSERT_NE(comment, nullptr);
    driver->click(comment);
    auto *field = qobject_cast<QPlainTextEdit *>(
        driver->waitFor([&] { return driver->named(QStringLiteral("comment-composer-field")); }));
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(driver->waitUntil([&] { return field->hasFocus(); }));
    const QString text = QStringLiteral("沿河那段真不错，下次也去走走");
    field->insertPlainText(text);
    QTest::keyClick(field, Qt::Key_Return);

    ASSERT_TRUE(driver->waitUntil([&] { return headerCount() == before + 1; }))
        << "the header counts the new comment; it reads " << headerCount() << "\n"
        << standin->output().toStdString();
    ASSERT_TRUE(driver->waitUntil([&] {
        const QStringList shown = commentTexts();
        return !shown.isEmpty() && shown.first().startsWith(text);
    })) << commentTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(field->toPlainText().isEmpty());
    driver->snapshot(QStringLiteral("post_detail_commented"));
}

TEST_F(PostDetailRoad, ANoticeOfACommentOpensThePostAtThatCommentHighlighted)
{
    QWidget *messages = reachOnTab(3, [&] { return driver->named("messages-page"); });
    ASSERT_NE(messages, nullptr) << standin->output().toStdString();
    auto *chats = qobject_cast<QAbstractItemView *>(
        driver->waitFor([&] { return driver->ofClass("orvat::ConversationListView"); }));
    ASSERT_NE(chats, nullptr);
    ASSERT_TRUE(driver->waitUntil([&] { return clickRow(chats, QStringLiteral("系统消息")); }));

    auto *notices = qobject_cast<QAbstractItemView *>(
        driver->waitFor([&] { return WindowDriver::anywhere(QStringLiteral("notification_list")); }));
    ASSERT_NE(notices, nullptr) << "the entry opens the system messages";
    ASSERT_TRUE(driver->waitUntil(
        [&] { return clickRow(notices, QStringLiteral("你的评论收到了新点赞")); }))
        << standin->output().toStdString();

    // The reply sits under the thread's oldest root, far past the first page:
    // the page fetches its context, merges it and scrolls to it.
    const auto highlightedRow = [&] {
        return visibleOfClass("orvat::PostCommentRow",
                              [](QWidget *w) { return w->property("highlighted").toBool(); });
    };
    QWidget *highlighted = driver->waitFor(highlightedRow);
    ASSERT_NE(highlighted, nullptr) << "the linked reply is shown, highlighted\n"
                                    << standin->output().toStdString();
    QWidget *viewport = highlighted->parentWidget();
    while (viewport && !qobject_cast<QAbstractItemView *>(viewport->parentWidget()))
        viewport = viewport->parentWidget();
    ASSERT_NE(viewport, nullptr);
    // The scroll ends with the whole reply in view (a quarter down, or lower
    // when the list ends soon after it), and it stays there while the rows
    // above it settle. Rows are pooled widgets: the reply's is found anew.
    QRect shownAt;
    ASSERT_TRUE(driver->waitUntil([&] {
        QWidget *row = highlightedRow();
        if (!row)
            return false;
        shownAt = QRect(row->mapTo(viewport, QPoint()), row->size());
        return viewport->rect().contains(shownAt);
    })) << "the scroll brings it into view; it sits at y " << shownAt.y() << " of "
        << viewport->height();
    driver->snapshot(QStringLiteral("post_detail_deep_link"));
}

} // namespace
