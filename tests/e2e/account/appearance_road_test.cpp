// Profile appearance through the real window and the real stand-in: the
// complete account opens "设置" → "头像装扮", picks "海盐", saves with
// "保存装扮", is told "装扮成功", and the mine header then draws that frame.
// Runs in the home and world of the roads before.
#include "tests/e2e/road_test.h"

#include <QAbstractButton>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::e2e;

namespace {

class AppearanceRoad : public RoadTest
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

    // The frame the mine header draws now, if any.
    std::optional<QString> mineHeaderFrame() const
    {
        QWidget *header = WindowDriver::anywhere(QStringLiteral("mine-profile-header"));
        if (!header)
            header = WindowDriver::anywhere(QStringLiteral("mine-creator-header"));
        if (!header || !header->parentWidget())
            return std::nullopt;
        // The frame is drawn on the header, over the avatar.
        for (QWidget *frame :
             header->findChildren<QWidget *>(QStringLiteral("membership-effective-frame"))) {
            if (frame->isVisible())
                return frame->property("frameId").toString();
        }
        return std::nullopt;
    }
};

TEST_F(AppearanceRoad, ChoosingSeaSaltAndSavingFramesTheMineHeader)
{
    QWidget *entry = reachOnTab(4, [&] { return driver->named("mine-settings-entry"); });
    ASSERT_NE(entry, nullptr) << standin->output().toStdString();
    ASSERT_TRUE(driver->waitUntil([&] {
        return mineHeaderFrame() == QStringLiteral("member_frame_02");
    })) << "the seeded frame, 暖金, is drawn first";
    driver->click(entry);
    QWidget *menuRow =
        driver->waitFor([&] { return driver->buttonWithText(QStringLiteral("头像装扮")); });
    ASSERT_NE(menuRow, nullptr) << "the settings menu offers the appearance page";
    QWidget *page = driver->clickUntil(menuRow, [&] {
        return WindowDriver::anywhere(QStringLiteral("membership-appearance-page"));
    });
    ASSERT_NE(page, nullptr);

    QWidget *tile = driver->waitFor(
        [&] { return WindowDriver::anywhere(QStringLiteral("frame-choice-member_frame_03")); });
    ASSERT_NE(tile, nullptr);
    QAbstractButton *choose = nullptr;
    ASSERT_TRUE(driver->waitUntil([&] {
        for (auto *button : tile->findChildren<QAbstractButton *>()) {
            if (button->text() == QStringLiteral("选择") && button->isEnabled())
                choose = button;
        }
        return choose != nullptr;
    })) << "海盐 can be chosen once the appearance is read";
    driver->scrollIntoView(choose);
    driver->click(choose);
    ASSERT_TRUE(driver->waitUntil([&] { return choose->text() == QStringLiteral("已选中"); }));

    // The page may hold the button below the fold: found, then scrolled to.
    QWidget *save = driver->waitFor([&]() -> QWidget * {
        QWidget *button = WindowDriver::buttonAnywhere(QStringLiteral("保存装扮"));
        return button && button->isEnabled() ? button : nullptr;
    });
    ASSERT_NE(save, nullptr);
    driver->scrollIntoView(save);
    driver->click(save);
    QWidget *done = driver->waitFor(
        [&] { return WindowDriver::buttonAnywhere(QStringLiteral("我知道了")); }, 30000);
    ASSERT_NE(done, nullptr) << standin->errors().right(2000).toStdString();
    QWidget *dialog = WindowDriver::anywhere(QStringLiteral("membership-success-dialog"));
    ASSERT_NE(dialog, nullptr);
    bool titled = false;
    for (QWidget *child : dialog->findChildren<QWidget *>()) {
        if (child->property("text").toString() == QStringLiteral("装扮成功"))
            titled = true;
    }
    EXPECT_TRUE(titled) << "the dialog says 装扮成功";
    driver->snapshot(QStringLiteral("appearance_saved"));
    driver->click(done);

    // Back to the mine tab: the appearance page, then the settings menu.
    for (int i = 0; i < 2; ++i) {
        QWidget *back =
            driver->waitFor([&] { return driver->named(QStringLiteral("orvat_app_bar_back")); });
        ASSERT_NE(back, nullptr);
        driver->click(back);
        driver->waitUntil(
            [&] {
                return WindowDriver::anywhere(QStringLiteral("mine-settings-entry")) != nullptr;
            },
            3000);
    }
    ASSERT_TRUE(driver->waitUntil(
        [&] { return mineHeaderFrame() == QStringLiteral("member_frame_03"); }, 30000))
        << "the mine header draws 海盐";
    driver->snapshot(QStringLiteral("appearance_mine_header"));
}

} // namespace
