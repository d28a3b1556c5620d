// The mine tab through the real app and a real stand-in: the complete
// account sees its own profile (nickname and Sorv number) under "我的", and
// reads the installed version under "设置" → "关于". Runs after the sign-in
// road, in its home and world.
#include "tests/e2e/road_test.h"

#include <QAbstractButton>
#include <QLabel>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::e2e;

namespace {

class MineRoad : public RoadTest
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

    // The own header once the profile is in: the member's or the creator's.
    QWidget *ownHeader() const
    {
        if (QWidget *creator = driver->named("mine-creator-header"))
            return creator;
        return driver->named("mine-profile-header");
    }
};

TEST_F(MineRoad, TheCompleteAccountSeesItsProfileAndTheVersion)
{
    QWidget *header = reachOnTab(4, [&] { return ownHeader(); });
    ASSERT_NE(header, nullptr) << standin->output().toStdString();
    auto *nickname = header->findChild<QLabel *>(QStringLiteral("mine-nickname"));
    ASSERT_NE(nickname, nullptr);
    EXPECT_FALSE(nickname->text().trimmed().isEmpty());
    auto *sorvId = header->findChild<QAbstractButton *>(QStringLiteral("mine-sorv-id"));
    ASSERT_NE(sorvId, nullptr);
    EXPECT_TRUE(sorvId->isVisible());
    EXPECT_TRUE(sorvId->text().startsWith(QStringLiteral("Sorv_ID: ")));
    EXPECT_GT(sorvId->text().size(), QStringLiteral("Sorv_ID: ").size());
    // The tab slides in; at rest the header starts at the page's margin.
    const auto fromColumn = [&] {
        return header->mapTo(window.get(), QPoint()).x() - driver->pageColumn().left();
    };
    EXPECT_TRUE(driver->waitUntil([&] { return fromColumn() >= 0 && fromColumn() <= 32; }))
        << fromColumn();
    driver->snapshot(QStringLiteral("mine_road_profile"));

    QWidget *settings = driver->waitFor([&] { return driver->named("mine-settings-entry"); });
    ASSERT_NE(settings, nullptr);
    driver->click(settings);
    QWidget *about = driver->waitFor([&] { return driver->buttonWithText(QStringLiteral("关于")); });
    ASSERT_NE(about, nullptr);
    QWidget *version =
        driver->clickUntil(about, [&] { return driver->named("about-version-row-background"); });
    ASSERT_NE(version, nullptr);
    auto *row = qobject_cast<QAbstractButton *>(version);
    ASSERT_NE(row, nullptr);
    // The value is painted; assistive technology reads it with the title.
    QWidget *trigger = version->parentWidget();
    ASSERT_TRUE(driver->waitUntil([&] {
        return trigger->accessibleName().startsWith(QStringLiteral("当前版本 ")) &&
               !trigger->accessibleName().endsWith(QStringLiteral("读取中…"));
    }));
    EXPECT_FALSE(trigger->accessibleName().endsWith(QStringLiteral("版本信息暂不可用")))
        << trigger->accessibleName().toStdString();
    driver->snapshot(QStringLiteral("mine_road_about"));
}

} // namespace
