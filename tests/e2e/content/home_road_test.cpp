// The home tab through the real app and a real stand-in: signed in as the
// complete account, "首页" shows the stand-in's featured creators; following
// one turns its button to "已关注" once the stand-in answers, and a category
// chip shows that category's operation rows. Runs after the sign-in road, in
// its home and world.
#include "tests/e2e/road_test.h"

#include <QAbstractButton>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::e2e;

namespace {

bool isA(const QObject *object, const char *className)
{
    return qstrcmp(object->metaObject()->className(), className) == 0;
}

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

    // The follow button of a featured creator card, by its text.
    static QAbstractButton *followButtonOf(QWidget *card)
    {
        for (QAbstractButton *button : card->findChildren<QAbstractButton *>())
            if (button->isVisibleTo(card) &&
                (button->text() == QStringLiteral("关注") ||
                 button->text() == QStringLiteral("已关注")))
                return button;
        return nullptr;
    }

    QList<QWidget *> creatorCards() const
    {
        QList<QWidget *> out;
        for (QWidget *widget : window->findChildren<QWidget *>())
            if (isA(widget, "orvat::HallCreatorCard") && widget->isVisible())
                out.append(widget);
        return out;
    }

    // A featured creator whose card offers "关注".
    QWidget *followableCreator() const
    {
        for (QWidget *card : creatorCards()) {
            QAbstractButton *button = followButtonOf(card);
            if (button && button->text() == QStringLiteral("关注"))
                return card;
        }
        return nullptr;
    }

    QList<QAbstractButton *> chips() const
    {
        QList<QAbstractButton *> out;
        for (QAbstractButton *button : window->findChildren<QAbstractButton *>())
            if (isA(button, "orvat::IndustryChip") && button->isVisible())
                out.append(button);
        return out;
    }

    // The operation rows on screen, by their titles.
    QStringList operationTitles() const
    {
        QStringList out;
        for (QAbstractButton *row : window->findChildren<QAbstractButton *>())
            if (row->isVisible() &&
                row->objectName().startsWith(QStringLiteral("category-operation-")))
                out.append(row->accessibleName());
        return out;
    }
};

TEST_F(HomeRoad, AFeaturedCreatorIsFollowedAndACategoryShowsItsOperations)
{
    QWidget *card = reachOnTab(0, [&] { return followableCreator(); });
    ASSERT_NE(card, nullptr) << "a seeded featured creator shows\n"
                             << standin->output().toStdString();
    const int index = int(creatorCards().indexOf(card));
    driver->snapshot(QStringLiteral("home_featured"));

    driver->click(followButtonOf(card));
    ASSERT_TRUE(driver->waitUntil([&] {
        const QList<QWidget *> cards = creatorCards();
        QAbstractButton *button = index < cards.size() ? followButtonOf(cards[index]) : nullptr;
        return button && button->text() == QStringLiteral("已关注");
    })) << "the button turns once the stand-in answers\n"
        << standin->output().toStdString();
    driver->snapshot(QStringLiteral("home_followed"));

    ASSERT_TRUE(driver->waitUntil([&] { return chips().size() > 1; }))
        << "the stand-in sends categories besides \"推荐\"";
    const QStringList before = operationTitles();
    driver->click(chips().at(1));
    ASSERT_TRUE(driver->waitUntil([&] {
        const QStringList now = operationTitles();
        return !now.isEmpty() && now != before;
    })) << "the category's own operations show; before: "
        << before.join(QLatin1Char(',')).toStdString();
    driver->snapshot(QStringLiteral("home_category"));
}

} // namespace
