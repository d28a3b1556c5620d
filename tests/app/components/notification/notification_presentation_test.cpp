/*
 * Tables of cases pin how a notification turns into an icon, a status pill and emphasised text.
 * The type or event type picks the visual, while the status label, its colour and the words to
 * highlight come from the event type alone. The highlight words and the actor's name then feed the
 * function that cuts a text into plain and emphasised runs. Most expectations are exact colours
 * and labels, so a change in the mapping shows up here as a failing row.
 */
#include "app/components/notification/notification_presentation.h"

#include <gtest/gtest.h>

namespace orvat {
namespace {

using Kind = LocalNotificationIconKind;

// Type and event type are separate arguments because the functions under test treat them
// differently; nullopt means the item carries no event type at all.
NotificationItem itemOf(QString type, std::optional<QString> eventType,
                        std::optional<QString> actor = std::nullopt, QString summary = {})
{
    NotificationItem item;
    item.type = std::move(type);
    item.eventType = std::move(eventType);
    item.actorName = std::move(actor);
    item.summary = std::move(summary);
    return item;
}

TEST(LocalNotificationVisualFromType, TrimsButKeepsCaseAndFallsBackToTheGeneralVisual)
{
    struct Case
    {
        QString type;
        Kind kind;
        QString label;
        QRgb background;
        QRgb foreground;
    };
    // The rows cover both short names such as "like" and dotted event names such as
    // "comment.reply.created". Space, tab and newline around a name are dropped, but case counts:
    // "LIKE" falls back to the general visual, as does an empty or unknown name. Several dotted
    // names share a kind and differ only in label or background, so the kind alone does not
    // identify a row.
    const Case cases[] = {
        {" like ", Kind::like, "点赞通知", 0xFFF2DEDC, 0xFFA32D2A},
        {"\tlike\n", Kind::like, "点赞通知", 0xFFF2DEDC, 0xFFA32D2A},
        {"LIKE", Kind::generic, "通用通知", 0xFFE9EDEB, 0xFF53615B},
        {"", Kind::generic, "通用通知", 0xFFE9EDEB, 0xFF53615B},
        {"system", Kind::announcement, "系统通知", 0xFFF3EBD0, 0xFFA76D00},
        {"announcement.activity.published", Kind::activity, "活动通知", 0xFFF2E1EC, 0xFFA62E6B},
        {"comment.reply.created", Kind::comment, "评论通知", 0xFFE3EEF5, 0xFF17678F},
        {"creator.post.published", Kind::follow, "关注通知", 0xFFE1EDF2, 0xFF116A91},
        {"audit", Kind::security, "安全通知", 0xFFE6EBED, 0xFF425A64},
        {"moderation.content.disposed.disable", Kind::moderation, "审核通知", 0xFFE7EEE8,
         0xFF1E5E44},
        {"chat_group", Kind::chatGroup, "群组通知", 0xFFE6EEE9, 0xFF1E5E44},
        {"community.post.published", Kind::chatGroup, "社区通知", 0xFFE9F1EC, 0xFF1E5E44},
        {"interaction", Kind::interaction, "互动通知", 0xFFF2DEDC, 0xFFA32D2A},
        {"creator.manager.exited", Kind::chatGroup, "社区管理通知", 0xFFE8F2ED, 0xFF1E5E44},
        {"feedback.decided", Kind::moderation, "处理进展通知", 0xFFE8F2ED, 0xFF1E5E44},
        {"creator.level.changed", Kind::levelBadge, "权益与等级通知", 0xFFE8F2ED, 0xFF1E5E44},
        {"readAll", Kind::generic, "通用通知", 0xFFE9EDEB, 0xFF53615B},
    };
    for (const Case &c : cases) {
        // Names the row in a failure message, since all rows run through the same expectations.
        SCOPED_TRACE(c.type.toStdString());
        const LocalNotificationVisual visual = LocalNotificationVisual::fromType(c.type);
        EXPECT_EQ(visual.kind, c.kind);
        EXPECT_EQ(visual.label, c.label);
        EXPECT_EQ(visual.background.rgba(), c.background);
        EXPECT_EQ(visual.foreground.rgba(), c.foreground);
    }
}

TEST(LocalNotificationVisualReadAll, IsTheGreenEnvelopeOnNothingThatNoTypeGives)
{
    const LocalNotificationVisual readAll = LocalNotificationVisual::readAll();
    EXPECT_EQ(readAll.kind, Kind::readAll);
    EXPECT_EQ(readAll.label, "一键已读");
    EXPECT_EQ(readAll.foreground.rgba(), 0xFF1E5E44u);
    // Only the alpha is checked, as a fully transparent background has no visible colour.
    EXPECT_EQ(readAll.background.alpha(), 0);
    // "readAll" as a type was covered in the table above; here its label is tried as a type, and
    // that does not lead to the special visual either.
    EXPECT_NE(LocalNotificationVisual::fromType("一键已读").kind, Kind::readAll);
}

TEST(NotificationPresentationForItem, ReadsTheEventTypeOnly)
{
    struct Case
    {
        NotificationItem item;
        std::optional<QString> label;
        QRgb color;
        QStringList terms;
    };
    // The last three rows show what does not count: an event name placed in the type, an event
    // name with a leading space, and the short name "like". They all give no label, the neutral
    // grey and no terms. Unlike the lookup of the visual, this one does not trim. A label can also
    // come without terms, as for "moderation.penalty.applied".
    const Case cases[] = {
        {itemOf("system", "moderation.report.rejected"), "未采纳", 0xFFD97706, {"未被采纳"}},
        {itemOf("system", "security.password.changed"),
         "安全提醒",
         0xFFD97706,
         {"非本人", "密码已修改"}},
        {itemOf("system", "moderation.penalty.applied"), "账号受限", 0xFFEF4444, {}},
        {itemOf("system", "feedback.decided"),
         "处理结果",
         0xFF2C8FA3,
         {"已完成处理", "已结束处理"}},
        {itemOf("system", "activity.ending_soon"), "活动提醒", 0xFFD97706, {}},
        {itemOf("creator.manager.declined", std::nullopt), std::nullopt, 0xFF6C726E, {}},
        {itemOf("system", " moderation.report.accepted"), std::nullopt, 0xFF6C726E, {}},
        {itemOf("system", "like"), std::nullopt, 0xFF6C726E, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item.eventType.value_or("(none)").toStdString() + " / " +
                     c.item.type.toStdString());
        const NotificationPresentation presentation = NotificationPresentation::forItem(c.item);
        EXPECT_EQ(presentation.statusLabel, c.label);
        EXPECT_EQ(presentation.statusColor.rgba(), c.color);
        EXPECT_EQ(presentation.highlightTerms, c.terms);
    }
}

TEST(NotificationPresentationVisualFor, RecoloursTheVisualOnlyWhenThereIsAStatusPill)
{
    const LocalNotificationVisual invited =
        NotificationPresentation::visualFor(itemOf("system", "creator.manager.invited"));
    EXPECT_EQ(invited.kind, Kind::chatGroup);
    EXPECT_EQ(invited.label, "社区管理通知") << "the label of the event, not of the type";
    EXPECT_EQ(invited.foreground.rgba(), 0xFF2C8FA3);
    // rgb() leaves out the alpha, so this compares the hue alone and the next line checks the
    // opacity.
    EXPECT_EQ(invited.background.rgb(), QColor::fromRgb(0xFF2C8FA3).rgb());
    // The tolerance leaves room for an alpha rounded to 8 bits: 26/255 is about 0.102.
    EXPECT_NEAR(invited.background.alphaF(), 0.1, 0.004);

    const LocalNotificationVisual plain =
        NotificationPresentation::visualFor(itemOf("system", std::nullopt));
    // No event type means no pill, so the visual of the type comes through with its own colours.
    EXPECT_EQ(plain, LocalNotificationVisual::fromType("system")) << "unchanged";

    // The event type names the visual even when it has no pill of its own.
    const LocalNotificationVisual liked =
        NotificationPresentation::visualFor(itemOf("system", "post.like.created"));
    EXPECT_EQ(liked, LocalNotificationVisual::fromType("like"));

    const LocalNotificationVisual security =
        NotificationPresentation::visualFor(itemOf("security", "security.new_device.login"));
    // The kind still comes from the event while the foreground is the pill's amber, in place of
    // the grey-blue 0xFF425A64 that the type "security" has by itself.
    EXPECT_EQ(security.kind, Kind::security);
    EXPECT_EQ(security.foreground.rgba(), 0xFFD97706) << "amber, the status colour";
}

TEST(NotificationTextRuns, EmphasisesTheEarliestTermAndTheLongerOfTwoAtOnePlace)
{
    using Runs = QList<NotificationTextRun>;
    struct Case
    {
        const char *name;
        QString text;
        QStringList terms;
        Runs runs;
    };
    // In the first case "已处理" starts at index 2 and "处理" at 3, so the earlier start wins although
    // it is listed second. In "ABAB" the term "AB" matches at 0 and the search goes on from 2, so
    // "BA" at 1 is never seen and "AB" matches again. Emphasised runs that touch stay separate. An
    // empty term would match everywhere with no length, so it has to be skipped for the search to
    // move on.
    const Case cases[] = {
        {"earliest start wins over the list order",
         "举报已处理，感谢",
         {"处理", "已处理"},
         {{"举报", false}, {"已处理", true}, {"，感谢", false}}},
        {"the longer of two at one place",
         "已完成处理",
         {"已完成", "已完成处理"},
         {{"已完成处理", true}}},
        {"every occurrence, searching on after each",
         "非本人操作？非本人请改密",
         {"非本人"},
         {{"非本人", true}, {"操作？", false}, {"非本人", true}, {"请改密", false}}},
        {"an overlapping term after an emphasis starts after it",
         "ABAB",
         {"AB", "BA"},
         {{"AB", true}, {"AB", true}}},
        {"empty terms are ignored", "abc", {"", "x"}, {{"abc", false}}},
        {"no text, no runs", "", {"a"}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(notificationTextRuns(c.text, c.terms), c.runs);
    }
}

TEST(NotificationEmphasisTerms, AddTheTrimmedActorNameAfterThePresentationWords)
{
    // The actor comes last, without the spaces around the name. The order does not decide which
    // term wins in a text, but the list is compared in order here.
    EXPECT_EQ(notificationEmphasisTerms(itemOf("system", "security.provider.bound", " 小明 ")),
              QStringList({"非本人", "密码已修改", "小明"}));
    // A name of blanks only is nothing once trimmed, so it must not be added as an empty term.
    EXPECT_EQ(notificationEmphasisTerms(itemOf("like", std::nullopt, "  ")), QStringList());
    // Joins both steps: the actor is the only term, and the summary is cut right after it.
    const NotificationItem liked = itemOf("like", std::nullopt, "小红", "小红赞了你的帖子");
    EXPECT_EQ(notificationTextRuns(liked.summary, notificationEmphasisTerms(liked)),
              (QList<NotificationTextRun>{{"小红", true}, {"赞了你的帖子", false}}));
}

} // namespace
} // namespace orvat
