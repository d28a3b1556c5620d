// The discover tab through the real app and a real stand-in: signed in as
// the complete account, "社区" shows the seeded feed; liking a post raises
// its count once the stand-in answers, "分享" → "复制链接" puts the link the
// stand-in made on the clipboard, and "我的社区" joins a recommended
// community. Runs after the sign-in road, in its home and world.
#include "tests/e2e/road_test.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::e2e;

namespace {

// The walk 13800000001 shared: the newest post of the seeded world, 10 likes.
const QString kSeededTitle = QStringLiteral("周末城市漫步路线");
const QString kSeededLike = QStringLiteral("post-like-1");
const QString kRecommended = QStringLiteral("烘焙交流角");

class DiscoverRoad : public RoadTest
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

    // The visible card whose accessible name holds `text`.
    QWidget *cardShowing(const char *cardClass, const QString &text) const
    {
        for (QWidget *widget : window->findChildren<QWidget *>()) {
            if (qstrcmp(widget->metaObject()->className(), cardClass) == 0 &&
                widget->isVisible() && widget->accessibleName().contains(text))
                return widget;
        }
        return nullptr;
    }

    QWidget *labelReading(const QString &text) const
    {
        for (QLabel *label : window->findChildren<QLabel *>())
            if (label->isVisible() && label->text() == text)
                return label;
        return nullptr;
    }
};

TEST_F(DiscoverRoad, APostIsLikedAndACommunityJoined)
{
    QWidget *card = reachOnTab(1, [&] { return cardShowing("orvat::PostFeedCard", kSeededTitle); });
    ASSERT_NE(card, nullptr) << standin->output().toStdString();
    driver->snapshot(QStringLiteral("discover_feed"));

    auto *like = qobject_cast<QAbstractButton *>(driver->waitFor([&] { return driver->named(kSeededLike); }));
    ASSERT_NE(like, nullptr);
    const QString before = like->accessibleName();
    EXPECT_TRUE(before.startsWith(QStringLiteral("点赞"))) << before.toStdString();
    const int count = before.section(QLatin1Char(' '), -1).toInt();
    driver->click(like);
    ASSERT_TRUE(driver->waitUntil([&] {
        auto *shown = qobject_cast<QAbstractButton *>(driver->named(kSeededLike));
        return shown && shown->accessibleName() ==
                            QStringLiteral("取消点赞 ") + QString::number(count + 1);
    })) << "the count rises once the stand-in answers; it reads "
        << (driver->named(kSeededLike) ? driver->named(kSeededLike)->accessibleName().toStdString()
                                       : std::string("nothing"));

    // "分享" → "复制链接": the clipboard holds the link the stand-in made.
    QWidget *share = driver->waitFor([&] { return driver->named(QStringLiteral("post-share-1")); });
    ASSERT_NE(share, nullptr);
    QGuiApplication::clipboard()->clear();
    driver->click(share);
    QWidget *copy = driver->waitFor(
        [&] { return WindowDriver::anywhere(QStringLiteral("share-choice-copy")); });
    ASSERT_NE(copy, nullptr) << "the share sheet offers copying the link";
    driver->snapshot(QStringLiteral("discover_share_sheet"));
    driver->click(copy);
    ASSERT_TRUE(driver->waitUntil([] { return !QGuiApplication::clipboard()->text().isEmpty(); }))
        << standin->output().toStdString();
    const auto [status, body] = control(QStringLiteral("/control/share/links"), {}, "GET");
    ASSERT_EQ(status, 200) << body.toStdString();
    const QJsonArray links =
        QJsonDocument::fromJson(body).object().value(QStringLiteral("data")).toObject().value(
            QStringLiteral("links")).toArray();
    ASSERT_FALSE(links.isEmpty()) << body.toStdString();
    const QJsonObject link = links.last().toObject();
    EXPECT_EQ(link.value(QStringLiteral("target_type")).toString(), QStringLiteral("post"));
    EXPECT_EQ(link.value(QStringLiteral("target_id")).toInteger(), 1);
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              link.value(QStringLiteral("share_url")).toString());

    QWidget *communitiesTab = driver->named(QStringLiteral("orvat_sliding_tab_2"));
    ASSERT_NE(communitiesTab, nullptr);
    driver->click(communitiesTab);
    // The pages slide for 220 ms, and a press while they move stops them on
    // the page under the pointer: wait until the card has come to rest.
    QWidget *community = driver->waitFor([&]() -> QWidget * {
        QWidget *card = cardShowing("orvat::CommunitySummaryCard", kRecommended);
        if (!card)
            return nullptr;
        const QRect onWindow(card->mapTo(window.get(), QPoint(0, 0)), card->size());
        return window->rect().contains(onWindow) ? card : nullptr;
    });
    ASSERT_NE(community, nullptr) << "the recommended communities show";
    const QString joinedBefore = [&] {
        for (QLabel *label : window->findChildren<QLabel *>())
            if (label->isVisible() && label->text().startsWith(QStringLiteral("已加入的社区（")))
                return label->text();
        return QString();
    }();
    ASSERT_FALSE(joinedBefore.isEmpty());
    const int joined = joinedBefore.mid(7).chopped(1).toInt();
    QWidget *join = nullptr;
    for (QAbstractButton *button : community->findChildren<QAbstractButton *>())
        if (button->isVisible() && button->text() == QStringLiteral("加入"))
            join = button;
    ASSERT_NE(join, nullptr);
    driver->snapshot(QStringLiteral("discover_communities"));
    driver->click(join);
    EXPECT_NE(driver->waitFor([&] {
        return labelReading(QStringLiteral("已加入的社区（%1）").arg(joined + 1));
    }),
              nullptr)
        << "the joined section grows once the stand-in answers\n"
        << standin->output().toStdString();
    driver->snapshot(QStringLiteral("discover_joined"));
}

} // namespace
