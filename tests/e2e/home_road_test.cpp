// The home tab through the real app and a real stand-in: signed in as the
// complete account, "首页" shows the stand-in's featured creators; following
// one turns its button to "已关注" once the stand-in answers, and a category
// chip shows that category's operation rows. Runs after the sign-in road, in
// its home and world.
#include "app/components/creator/hall_creator_card.h"
#include "app/components/home/industry_tabs.h"
#include "app/components/post/post_follow_button.h"
#include "road_test.h"

#include <QAbstractButton>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::e2e;

namespace {

class HomeRoad : public RoadTest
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

    // A featured creator whose card offers "关注".
    HallCreatorCard *followableCreator() const
    {
        for (HallCreatorCard *card : window->findChildren<HallCreatorCard *>()) {
            PostFollowButton *button = card->followButton();
            if (card->isVisible() && button && button->isVisibleTo(card) &&
                !card->content().following)
                return card;
        }
        return nullptr;
    }

    // The operation rows on screen, by their titles.
    QStringList operationTitles() const
    {
        QStringList out;
        for (QAbstractButton *row : window->findChildren<QAbstractButton *>())
            if (row->isVisible() && row->objectName().startsWith(QStringLiteral("category-operation-")))
                out.append(row->accessibleName());
        return out;
    }
};

TEST_F(HomeRoad, AFeaturedCreatorIsFollowedAndACategoryShowsItsOperations)
{
    QWidget *found = reachOnTab(0, [&]() -> QWidget * { return followableCreator(); });
    ASSERT_NE(found, nullptr) << "a seeded featured creator shows\n"
                              << standin->output().toStdString();
    auto *card = static_cast<HallCreatorCard *>(found);
    const QString name = card->nameText();
    driver->snapshot(QStringLiteral("home_featured"));

    driver->click(card->followButton());
    ASSERT_TRUE(driver->waitUntil([&] {
        for (HallCreatorCard *shown : window->findChildren<HallCreatorCard *>())
            if (shown->isVisible() && shown->nameText() == name)
                return shown->followButton()->text() == QStringLiteral("已关注");
        return false;
    })) << "the button turns once the stand-in answers\n"
        << standin->output().toStdString();
    driver->snapshot(QStringLiteral("home_followed"));

    auto *tabs = qobject_cast<IndustryTabs *>(
        driver->waitFor([&] { return driver->named(QStringLiteral("home-category-tabs")); }));
    ASSERT_NE(tabs, nullptr);
    ASSERT_TRUE(driver->waitUntil([&] { return tabs->chipCount() > 1; }))
        << "the stand-in sends categories besides \"推荐\"";
    const QStringList before = operationTitles();
    driver->click(tabs->chip(1));
    ASSERT_TRUE(driver->waitUntil([&] {
        const QStringList now = operationTitles();
        return tabs->selectedIndex() == 1 && !now.isEmpty() && now != before;
    })) << "the category's own operations show; before: "
        << before.join(QLatin1Char(',')).toStdString();
    driver->snapshot(QStringLiteral("home_category"));
}

} // namespace
