/*
 * Checks the title and message that appearanceSuccessText picks after a save, with no page or
 * server involved. The inputs are the requested values, the values before the save and a snapshot
 * of what is now in force. The first flag selects the theme texts over the avatar ones, and the
 * last one tells whether the snapshot confirms the state shown.
 */
#include "app/pages/appearance/appearance_success_text.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

const QString kF2 = QStringLiteral("member_frame_02");
const QString kF3 = QStringLiteral("member_frame_03");

// Saved and effective values are set alike, so a case differs from its request only through the
// values passed in.
AppearanceSnapshot after(AppearanceValues effective)
{
    AppearanceSnapshot s;
    s.preferences = effective;
    s.effective = effective;
    return s;
}

TEST(AppearanceSuccessTextTest, AvatarTextsFollowWhatChangedAndWhatIsInForce)
{
    struct Case
    {
        const char *what;
        AppearanceValues requested;
        AppearanceValues before;
        AppearanceValues effective;
        QString title;
        QString message;
    };
    // The text follows the fields that differ between requested and before. With frame 03
    // requested but 02 still effective, the title drops to a plain 保存成功.
    const Case cases[] = {
        {"frame only",
         {kF3, true, {}},
         {kF2, true, {}},
         {kF3, true, {}},
         QStringLiteral("装扮成功"),
         QStringLiteral("装扮已经成功")},
        {"badge only",
         {kF2, false, {}},
         {kF2, true, {}},
         {kF2, false, {}},
         QStringLiteral("会员标识"),
         QStringLiteral("已隐藏会员标识")},
        {"both",
         {kF3, true, {}},
         {kF2, false, {}},
         {kF3, true, {}},
         QStringLiteral("装扮成功"),
         QStringLiteral("装扮已经成功，已显示会员标识")},
        {"unchanged re-sent",
         {kF2, true, {}},
         {kF2, true, {}},
         {kF2, true, {}},
         QStringLiteral("装扮成功"),
         QStringLiteral("装扮已经成功")},
        {"frame not in force",
         {kF3, true, {}},
         {kF2, true, {}},
         {kF2, true, {}},
         QStringLiteral("保存成功"),
         {}},
        // Only the changed field is checked.
        {"badge changed, frame differs",
         {kF3, false, {}},
         {kF3, true, {}},
         {std::nullopt, false, {}},
         QStringLiteral("会员标识"),
         QStringLiteral("已隐藏会员标识")},
    };
    for (const Case &c : cases) {
        const AppearanceSuccessText text =
            appearanceSuccessText(false, c.requested, c.before, after(c.effective), true);
        EXPECT_EQ(text.title, c.title) << c.what;
        // An empty message in a row means that only the title is checked.
        if (!c.message.isEmpty()) {
            EXPECT_EQ(text.message, c.message) << c.what;
        }
    }
}

TEST(AppearanceSuccessTextTest, ThemeTextsAndAnUnconfirmedSnapshot)
{
    const AppearanceValues sun{{}, false, QStringLiteral("member_theme_02")};
    EXPECT_EQ(appearanceSuccessText(true, sun, {}, after(sun), true),
              (AppearanceSuccessText{QStringLiteral("主题应用成功"),
                                     QStringLiteral("主页主题已应用成功")}));
    const AppearanceValues plain{{}, false, QStringLiteral("default")};
    // The default theme is requested by name but comes back with no theme set, and that must still
    // count as applied.
    EXPECT_EQ(appearanceSuccessText(true, plain, sun, after({{}, false, std::nullopt}), true),
              (AppearanceSuccessText{QStringLiteral("主题应用成功"),
                                     QStringLiteral("已恢复默认主页主题")}));
    // Here the default is in force instead of the requested theme, so the title says only that it
    // was saved.
    EXPECT_EQ(appearanceSuccessText(true, sun, {}, after(plain), true).title,
              QStringLiteral("保存成功"));
    // The values match, yet the false flag alone turns the message into one that asks for a
    // refresh.
    EXPECT_EQ(appearanceSuccessText(true, sun, {}, after(sun), false).message,
              QStringLiteral("主页主题已保存，当前显示状态暂时无法确认，请刷新后查看。"));
    EXPECT_EQ(appearanceSuccessText(false, {}, {}, after({}), false).message,
              QStringLiteral("装扮已保存，当前显示状态暂时无法确认，请刷新后查看。"));
}

} // namespace
