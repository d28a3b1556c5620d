// The hall of fame through the real app and a real stand-in: signed in as the
// complete account, home's "查看全部" opens "名人堂" with the stand-in's
// ranked creators; following one of home's featured creators there turns
// its button to "已关注", and back on home its featured card says the same;
// a ranking card opens that creator's homepage. Runs after the home road, in
// its home and world.
#include "tests/e2e/road_test.h"

#include <QAbstractButton>
#include <algorithm>
#include <QLabel>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::e2e;

namespace {

bool isA(const QObject *object, const char *className)
{
    return qstrcmp(object->metaObject()->className(), className) == 0;
}

class HallRoad : public RoadTest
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

    QList<QWidget *> visibleOf(const char *className) const
    {
        QList<QWidget *> out;
        for (QWidget *widget : window->findChildren<QWidget *>())
            if (isA(widget, className) && widget->isVisible() && !widget->visibleRegion().isEmpty())
                out.append(widget);
        return out;
    }

    static QAbstractButton *followButtonOf(QWidget *card)
    {
        for (QAbstractButton *button : card->findChildren<QAbstractButton *>())
            if (button->isVisibleTo(card) && (button->text() == QStringLiteral("关注") ||
                                              button->text() == QStringLiteral("已关注")))
                return button;
        return nullptr;
    }

    // Home's "查看全部" above the featured creators.
    QWidget *seeAll() const
    {
        QWidget *header = driver->named(QStringLiteral("home-featured-header"));
        if (!header)
            return nullptr;
        for (QAbstractButton *button : header->findChildren<QAbstractButton *>())
            if (button->isVisible() && button->text() == QStringLiteral("查看全部"))
                return button;
        return nullptr;
    }

    // The hall's card of the creator whose name `name` is.
    QWidget *rankingCardOf(const QString &name) const
    {
        for (QWidget *card : visibleOf("orvat::HallRankingCard"))
            if (card->accessibleName().contains(QStringLiteral("，") + name + QStringLiteral("，")))
                return card;
        return nullptr;
    }

    // Home's featured card of `name`.
    QWidget *featuredCardOf(const QString &name) const
    {
        for (QWidget *card : visibleOf("orvat::HallCreatorCard"))
            if (card->accessibleName().contains(name))
                return card;
        return nullptr;
    }
};

TEST_F(HallRoad, SeeAllOpensTheHallWhereAFollowReachesHomeAndACardOpensTheHomepage)
{
    // Home's featured creators that the account does not follow yet. A
    // restart first shows the stored home, which may predate a follow made
    // on the home road, so the hall confirms the choice below.
    QStringList names;
    QWidget *button = reachOnTab(0, [&]() -> QWidget * {
        names.clear();
        for (QWidget *card : visibleOf("orvat::HallCreatorCard")) {
            QAbstractButton *follow = followButtonOf(card);
            if (follow && follow->text() == QStringLiteral("关注"))
                names.append(card->accessibleName());
        }
        return names.isEmpty() ? nullptr : seeAll();
    });
    ASSERT_NE(button, nullptr) << "home shows a featured creator to follow and \"查看全部\"\n"
                               << standin->output().toStdString();

    driver->click(button);
    ASSERT_NE(driver->waitFor([&] { return driver->named(QStringLiteral("hall-of-fame-page")); }),
              nullptr)
        << "\"查看全部\" opens the hall";
    ASSERT_TRUE(driver->waitUntil([&] { return !visibleOf("orvat::HallRankingCard").isEmpty(); }))
        << "the hall ranks the stand-in's creators\n"
        << standin->output().toStdString();
    driver->snapshot(QStringLiteral("hall_opened"));

    // The featured card's name is its accessible name's start; find it ranked.
    QWidget *card = nullptr;
    QString shownName;
    ASSERT_TRUE(driver->waitUntil([&] {
        for (QWidget *candidate : visibleOf("orvat::HallRankingCard")) {
            const QStringList parts = candidate->accessibleName().split(QStringLiteral("，"));
            const auto featured = [&](const QString &name) { return name.contains(parts.at(1)); };
            if (parts.size() > 1 && std::any_of(names.begin(), names.end(), featured)) {
                QAbstractButton *follow = followButtonOf(candidate);
                if (follow && follow->text() == QStringLiteral("关注")) {
                    card = candidate;
                    shownName = parts.at(1);
                    return true;
                }
            }
        }
        return false;
    })) << "one of home's featured creators " << names.join(QStringLiteral("/")).toStdString()
        << " is ranked in the hall";

    driver->click(followButtonOf(card));
    ASSERT_TRUE(driver->waitUntil([&] {
        QWidget *now = rankingCardOf(shownName);
        QAbstractButton *follow = now ? followButtonOf(now) : nullptr;
        return follow && follow->text() == QStringLiteral("已关注");
    })) << "the follow shows in the hall once the stand-in answers";
    driver->snapshot(QStringLiteral("hall_followed"));

    // Back home: the featured card agrees.
    QWidget *back = driver->waitFor([&]() -> QWidget * {
        for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
            if (b->isVisible() && b->toolTip() == QStringLiteral("返回"))
                return b;
        return nullptr;
    });
    ASSERT_NE(back, nullptr);
    driver->click(back);
    ASSERT_TRUE(driver->waitUntil([&] {
        QWidget *featured = featuredCardOf(shownName);
        QAbstractButton *follow = featured ? followButtonOf(featured) : nullptr;
        return follow && follow->text() == QStringLiteral("已关注");
    })) << "home's featured card shows the follow made in the hall";

    // Into the hall again; a card opens the creator's homepage.
    driver->click(seeAll());
    ASSERT_TRUE(driver->waitUntil([&] { return rankingCardOf(shownName) != nullptr; }));
    driver->click(rankingCardOf(shownName));
    ASSERT_TRUE(driver->waitUntil([&] {
        return driver->named(QStringLiteral("hall-of-fame-page")) == nullptr &&
               (driver->named(QStringLiteral("placeholder-page")) ||
                driver->ofClass("orvat::CreatorDetailPage"));
    })) << "a ranking card opens the creator's homepage";
    driver->snapshot(QStringLiteral("hall_creator_opened"));
}

} // namespace
