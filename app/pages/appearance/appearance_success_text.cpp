/*
 * Chooses the title and message shown after a save by comparing what was asked for, what was saved
 * before and what is now in effect. The order of the tests matters: an unconfirmed result comes
 * first, then a difference between request and effect, and only then a success text worded by what
 * changed.
 */
#include "appearance_success_text.h"

namespace orvat {

namespace {
// A missing id and the id "default" mean the same theme, so both sides pass through here before
// they are compared.
QString themeOrDefault(const std::optional<QString> &id)
{
    return id.value_or(QStringLiteral("default"));
}
} // namespace

AppearanceSuccessText appearanceSuccessText(bool theme, const AppearanceValues &requested,
                                            const AppearanceValues &savedBefore,
                                            const AppearanceSnapshot &after, bool confirmed)
{
    const QString saved = QStringLiteral("保存成功");
    if (!confirmed)
        return {saved,
                theme ? QStringLiteral("主页主题已保存，当前显示状态暂时无法确认，请刷新后查看。")
                      : QStringLiteral("装扮已保存，当前显示状态暂时无法确认，请刷新后查看。")};
    if (theme) {
        const QString wanted = themeOrDefault(requested.themeId);
        if (themeOrDefault(after.effective.themeId) != wanted)
            return {saved, QStringLiteral(
                               "主页主题偏好已保存，但当前显示的主题与选择不同，请刷新后查看。")};
        return {QStringLiteral("主题应用成功"), wanted == QLatin1String("default")
                                                    ? QStringLiteral("已恢复默认主页主题")
                                                    : QStringLiteral("主页主题已应用成功")};
    }
    const bool frameChanged = requested.frameId != savedBefore.frameId;
    const bool badgeChanged = requested.badgeVisible != savedBefore.badgeVisible;
    // Only the parts that changed are compared with the effective values; if neither changed, both
    // are. With a new frame and the same badge, checkFrame is true and checkBadge false, so a
    // differing badge raises no warning.
    const bool checkFrame = frameChanged || !badgeChanged;
    const bool checkBadge = badgeChanged || !frameChanged;
    if ((checkFrame && after.effective.frameId != requested.frameId) ||
        (checkBadge && after.effective.badgeVisible != requested.badgeVisible))
        return {saved,
                QStringLiteral("装扮偏好已保存，但当前显示的装扮与选择不同，请刷新后查看。")};
    const QString badgeText = requested.badgeVisible ? QStringLiteral("已显示会员标识")
                                                     : QStringLiteral("已隐藏会员标识");
    if (badgeChanged && !frameChanged)
        return {QStringLiteral("会员标识"), badgeText};
    if (badgeChanged && frameChanged)
        return {QStringLiteral("装扮成功"), QStringLiteral("装扮已经成功，") + badgeText};
    // Reached when only the frame changed or when nothing did; the badge is then not mentioned.
    return {QStringLiteral("装扮成功"), QStringLiteral("装扮已经成功")};
}

} // namespace orvat
