// Bookmark groups through the real app and a real stand-in: the complete
// account opens "收藏" from the mine tab, creates a group, moves a bookmark
// into it from "全部收藏" and sees the group's count. Runs after the roads
// before it, in their home and world.
#include "tests/e2e/road_test.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QLabel>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::e2e;

namespace {

class BookmarkGroupRoad : public RoadTest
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

    // The shown button (a row or a move target) whose text starts with `text`.
    QAbstractButton *buttonStarting(const QString &objectPrefix, const QString &text) const
    {
        for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
            if (button->isVisible() && button->objectName().startsWith(objectPrefix) &&
                button->text().startsWith(text))
                return button;
        }
        return nullptr;
    }
};

TEST_F(BookmarkGroupRoad, ANewGroupTakesABookmarkFromAllBookmarksAndCountsIt)
{
    // The quick action may sit below the fold until scrolled to, and the
    // page rebuilds it when the account's counts arrive.
    const auto favorites = [&]() -> QWidget * {
        for (QAbstractButton *button :
             window->findChildren<QAbstractButton *>(QStringLiteral("mine-quick-action")))
            if (button->isVisible() && button->text() == QStringLiteral("收藏"))
                return button;
        return nullptr;
    };
    ASSERT_NE(reachOnTab(4, favorites), nullptr) << standin->output().toStdString();
    QWidget *page =
        driver->clickUntil(favorites, [&] { return driver->named("bookmark-groups-page"); });
    ASSERT_NE(page, nullptr);
    auto *quota = qobject_cast<QLabel *>(
        driver->waitFor([&] { return driver->named("bookmark-groups-quota"); }));
    ASSERT_NE(quota, nullptr);
    ASSERT_TRUE(driver->waitUntil([&] { return quota->text().endsWith(QStringLiteral(" / 20")); }));
    driver->snapshot(QStringLiteral("bookmark_group_road_overview"));

    // A name of its own, so a second run in the same world makes another.
    const QString name =
        QStringLiteral("路测") + QString::number(QDateTime::currentSecsSinceEpoch() % 1000000);
    QWidget *create = driver->waitFor([&] { return driver->named("bookmark-groups-create"); });
    ASSERT_NE(create, nullptr);
    QWidget *field =
        driver->clickUntil(create, [&] { return driver->named("bookmark-name-field"); });
    ASSERT_NE(field, nullptr);
    driver->type(field, name);
    QWidget *save = driver->waitFor([&] {
        QWidget *button = driver->named("bookmark-name-save");
        return button && button->isEnabled() ? button : nullptr;
    });
    ASSERT_NE(save, nullptr);
    driver->click(save);
    QAbstractButton *groupRow = nullptr;
    ASSERT_TRUE(driver->waitUntil([&] {
        groupRow = buttonStarting(QStringLiteral("bookmark-groups-row"), name);
        return groupRow && !driver->named("bookmark-name-editor");
    })) << standin->output().toStdString();

    // "全部收藏" → the first bookmark → "整理收藏" → "移动到分组" → the group.
    QWidget *all = driver->waitFor([&] { return driver->named("bookmark-groups-all"); });
    ASSERT_NE(all, nullptr);
    ASSERT_NE(driver->clickUntil(all, [&] { return driver->named("bookmark-detail-organise"); }),
              nullptr);
    QWidget *organise = driver->named("bookmark-detail-organise");
    QWidget *moveButton =
        driver->clickUntil(organise, [&] { return driver->named("bookmark-detail-move"); });
    ASSERT_NE(moveButton, nullptr);
    driver->snapshot(QStringLiteral("bookmark_group_road_detail"));
    ASSERT_NE(driver->clickUntil(moveButton, [&] { return driver->named("bookmark-move-sheet"); }),
              nullptr);
    QAbstractButton *target = nullptr;
    ASSERT_TRUE(driver->waitUntil([&] {
        target = buttonStarting(QStringLiteral("bookmark-move-target-"), name);
        return target && target->isEnabled();
    }));
    driver->click(target);
    // Below the targets, maybe past the sheet's fold.
    auto *main = window->findChild<QAbstractButton *>(QStringLiteral("bookmark-move-main"));
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(driver->waitUntil([&] { return main->isEnabled(); })) << main->text().toStdString();
    driver->scrollIntoView(main);
    driver->snapshot(QStringLiteral("bookmark_group_road_move"));
    driver->click(main);
    ASSERT_TRUE(driver->waitUntil([&] { return !driver->named("bookmark-move-sheet"); }))
        << standin->output().toStdString();

    // Back on the overview the group counts its one bookmark.
    QWidget *back = driver->named("bookmark-group-detail-page");
    ASSERT_NE(back, nullptr);
    QWidget *backButton = nullptr;
    for (QAbstractButton *button : back->findChildren<QAbstractButton *>()) {
        if (button->accessibleName() == QStringLiteral("返回") && button->isVisible())
            backButton = button;
    }
    ASSERT_NE(backButton, nullptr);
    driver->click(backButton);
    ASSERT_TRUE(driver->waitUntil([&] {
        QAbstractButton *row = buttonStarting(QStringLiteral("bookmark-groups-row"), name);
        return row && row->accessibleDescription() == QStringLiteral("可编辑 · 1 条");
    })) << standin->output().toStdString();
    driver->snapshot(QStringLiteral("bookmark_group_road_counted"));
}

} // namespace
