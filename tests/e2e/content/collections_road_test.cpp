// The user's collections through the real app and a real stand-in: "我的" →
// "动态" shows the four tabs of the own posts, and a post deleted on its page
// is gone from the list on the way back; "关注" lists the followed creators.
// Runs after the sign-in road, in its home and world.
#include "tests/e2e/road_test.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::e2e;

namespace {

class CollectionsRoad : public RoadTest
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

    // The quick action of the mine tab labelled `label`.
    QWidget *quickAction(const QString &label) const
    {
        for (auto *button :
             window->findChildren<QAbstractButton *>(QStringLiteral("mine-quick-action"))) {
            if (button->text() == label && button->isVisible())
                return button;
        }
        return nullptr;
    }

    // The post cards of the shown list, top to bottom.
    QList<QWidget *> cards(QWidget *list) const
    {
        QList<QWidget *> out;
        for (QWidget *card : list->findChildren<QWidget *>(QStringLiteral("mine-post-card"))) {
            if (card->isVisible())
                out.append(card);
        }
        std::sort(out.begin(), out.end(), [](QWidget *a, QWidget *b) {
            return a->mapToGlobal(QPoint()).y() < b->mapToGlobal(QPoint()).y();
        });
        return out;
    }
};

TEST_F(CollectionsRoad, MyPostsShowTheTabsAndADeletedPostLeavesTheList)
{
    QWidget *posts = reachOnTab(4, [&] { return quickAction(QStringLiteral("动态")); });
    ASSERT_NE(posts, nullptr) << standin->output().toStdString();
    driver->click(posts);
    QWidget *all = driver->waitFor([&] { return driver->named(QStringLiteral("mine-posts-0")); });
    ASSERT_NE(all, nullptr);
    EXPECT_NE(driver->ofClass("orvat::OrvatSecondaryTabBar"), nullptr)
        << "the posts page has its tabs";
    ASSERT_TRUE(driver->waitUntil([&] { return !cards(all).isEmpty(); }))
        << standin->output().toStdString();
    driver->snapshot(QStringLiteral("collections_road_posts"));

    QWidget *first = cards(all).first();
    const QString name = first->accessibleName();
    const int before = int(cards(all).size());
    // On the author line (the pictures below open the album instead), again
    // until it opens: a navigation right after the last one is swallowed.
    const QPointer<QWidget> card = first;
    QWidget *more = driver->waitFor([&]() -> QWidget * {
        if (QWidget *found = driver->named(QStringLiteral("post_detail_more")))
            return found;
        if (card && card->isVisible())
            QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() / 2, 40));
        return nullptr;
    });
    ASSERT_NE(more, nullptr) << standin->output().toStdString();
    driver->click(more);
    QWidget *remove =
        driver->waitFor([&] { return WindowDriver::buttonAnywhere(QStringLiteral("删除")); });
    ASSERT_NE(remove, nullptr) << "the own post's menu offers 删除";
    driver->click(remove);
    QWidget *dialog = driver->waitFor(
        [&] { return WindowDriver::anywhere(QStringLiteral("post_detail_delete_dialog")); });
    ASSERT_NE(dialog, nullptr);
    QWidget *confirm = nullptr;
    for (auto *button : dialog->findChildren<QAbstractButton *>()) {
        if (button->text() == QStringLiteral("删除") && button->isVisible())
            confirm = button;
    }
    ASSERT_NE(confirm, nullptr);
    driver->click(confirm);

    // Back on the list, without the post.
    ASSERT_TRUE(driver->waitUntil([&] {
        return all->isVisible() && !cards(all).isEmpty() &&
               cards(all).first()->accessibleName() != name;
    })) << standin->output().toStdString();
    EXPECT_LE(int(cards(all).size()), before);
    for (QWidget *card : cards(all))
        EXPECT_NE(card->accessibleName(), name);
    driver->snapshot(QStringLiteral("collections_road_deleted"));
}

TEST_F(CollectionsRoad, FollowedCreatorsAreListed)
{
    QWidget *follows = reachOnTab(4, [&] { return quickAction(QStringLiteral("关注")); });
    ASSERT_NE(follows, nullptr) << standin->output().toStdString();
    driver->click(follows);
    QWidget *tile = driver->waitFor([&] {
        QWidget *list = driver->named(QStringLiteral("mine-followed-creators"));
        if (!list)
            return static_cast<QWidget *>(nullptr);
        for (QWidget *t : list->findChildren<QWidget *>(QStringLiteral("mine-creator-tile")))
            if (t->isVisible())
                return t;
        return static_cast<QWidget *>(nullptr);
    });
    ASSERT_NE(tile, nullptr) << standin->output().toStdString();
    EXPECT_FALSE(tile->accessibleName().isEmpty());
    driver->snapshot(QStringLiteral("collections_road_creators"));
}

} // namespace
