// The creators' content management through the real app and a real
// stand-in: 13800000001 opens "内容管理" from the creator centre, goes to the
// comments of its own community and deletes one of its own comments, which
// then shows as processed. Runs after the roads before it, in their home and
// world.
#include "tests/e2e/road_test.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::e2e;

namespace {

class CreatorManagementRoad : public RoadTest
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

    // The first card in view of `list` whose action button reads `text`.
    static QWidget *cardWithAction(QWidget *list, const QString &text)
    {
        for (auto *button :
             list->findChildren<QPushButton *>(QStringLiteral("managed-comment-action"))) {
            if (button->isVisible() && button->isEnabled() && button->text() == text)
                return button->parentWidget();
        }
        return nullptr;
    }
    static QWidget *cardOf(QWidget *list, qint64 id)
    {
        for (QWidget *card :
             list->findChildren<QWidget *>(QStringLiteral("managed-comment-card"))) {
            if (card->isVisible() && card->property("managedItemId").toLongLong() == id)
                return card;
        }
        return nullptr;
    }
};

TEST_F(CreatorManagementRoad, TheCreatorDeletesItsOwnComment)
{
    // Found anew for each click: the mine tab rebuilds its blocks as its data comes in.
    const auto entry = [&] { return driver->buttonWithText(QStringLiteral("内容管理")); };
    ASSERT_NE(reachOnTab(4, entry), nullptr) << standin->output().toStdString();
    QWidget *page = driver->clickUntil(
        entry, [&] { return driver->named(QStringLiteral("creator_content_management_page")); });
    ASSERT_NE(page, nullptr);
    auto *scope = page->findChild<QLabel *>(QStringLiteral("creator-content-scope"));
    ASSERT_NE(scope, nullptr);
    EXPECT_EQ(scope->text(), QStringLiteral("管理范围：我的自建社区"));

    QWidget *commentsTab =
        driver->waitFor([&] { return driver->buttonWithText(QStringLiteral("评论")); });
    ASSERT_NE(commentsTab, nullptr);
    driver->click(commentsTab);
    QWidget *comments = page->findChild<QWidget *>(QStringLiteral("creator-comments-page-comment"));
    ASSERT_NE(comments, nullptr);
    ASSERT_TRUE(driver->waitUntil([&] { return comments->isVisible(); }));
    QWidget *own =
        driver->waitFor([&] { return cardWithAction(comments, QStringLiteral("删除")); });
    ASSERT_NE(own, nullptr) << "no own comment offers 删除";
    const qint64 id = own->property("managedItemId").toLongLong();
    ASSERT_GT(id, 0);
    driver->snapshot(QStringLiteral("creator_management_road_comments"));

    driver->click(own->findChild<QPushButton *>(QStringLiteral("managed-comment-action")));
    QWidget *confirm = driver->waitFor([&]() -> QWidget * {
        QWidget *dialog = WindowDriver::anywhere(QStringLiteral("creator-comment-confirm-delete"));
        if (!dialog)
            return nullptr;
        for (auto *button : dialog->findChildren<QPushButton *>()) {
            if (button->text() == QStringLiteral("删除") && button->isVisible())
                return button;
        }
        return nullptr;
    });
    ASSERT_NE(confirm, nullptr);
    driver->click(confirm);

    // After the reload the comment shows as stopped, with its author's deletion.
    ASSERT_TRUE(driver->waitUntil([&] {
        QWidget *card = cardOf(comments, id);
        auto *body =
            card ? card->findChild<QLabel *>(QStringLiteral("managed-comment-body")) : nullptr;
        return body && body->text() == QStringLiteral("系统提示：评论已停止展示");
    })) << "the deleted comment never showed as processed";
    driver->snapshot(QStringLiteral("creator_management_road_deleted"));
}

} // namespace
