/*
 * Maps a notification's type text to the pictogram, colours and category label it is drawn with. A
 * static table groups type names into rows, and a lookup walks it from the top, turning the
 * matching row into a visual value and falling back to a general one. The mark-all-read visual is
 * built apart from the table, so no type text leads to it. Nothing here changes after start-up,
 * and each call returns a fresh value that the caller may recolour.
 */
#include "local_notification_visual.h"

#include <initializer_list>

namespace orvat {

namespace {

using Kind = LocalNotificationIconKind;

// Several rows may share a pictogram and still differ in background or label: the chat group,
// community post and community manager rows all use chatGroup.
struct TypeRow
{
    // Literals with static storage, so the pointers stay valid as long as the table.
    std::initializer_list<const char16_t *> types;
    Kind kind;
    // Written as 0xAARRGGBB; the leading FF makes the colour opaque.
    QRgb background;
    QRgb foreground;
    const char16_t *label;
};

// In order: the first row naming a type wins.
const TypeRow kRows[] = {
    {{u"announcement", u"platform", u"system", u"announcement.platform.published"},
     Kind::announcement,
     0xFFF3EBD0,
     0xFFA76D00,
     u"系统通知"},
    {{u"activity", u"activity.published", u"activity.starting_soon", u"activity.ending_soon",
      u"activity.schedule_changed", u"activity.canceled", u"announcement.activity.published"},
     Kind::activity,
     0xFFF2E1EC,
     0xFFA62E6B,
     u"活动通知"},
    {{u"comment", u"reply", u"post.comment.created", u"comment.reply.created"},
     Kind::comment,
     0xFFE3EEF5,
     0xFF17678F,
     u"评论通知"},
    {{u"like", u"post.like.created", u"comment.like.created"},
     Kind::like,
     0xFFF2DEDC,
     0xFFA32D2A,
     u"点赞通知"},
    {{u"follow", u"creator.follow.created", u"creator.post.published"},
     Kind::follow,
     0xFFE1EDF2,
     0xFF116A91,
     u"关注通知"},
    {{u"security", u"audit", u"security.new_device.login", u"security.password.changed",
      u"security.provider.bound"},
     Kind::security,
     0xFFE6EBED,
     0xFF425A64,
     u"安全通知"},
    {{u"moderation", u"review", u"moderation.creator_application.approved",
      u"moderation.creator_application.rejected", u"moderation.report.accepted",
      u"moderation.report.rejected", u"moderation.penalty.applied", u"moderation.penalty.lifted",
      u"moderation.content.disposed.offline", u"moderation.content.disposed.delete",
      u"moderation.content.disposed.restore", u"moderation.content.disposed.reject",
      u"moderation.content.disposed.disable"},
     Kind::moderation,
     0xFFE7EEE8,
     0xFF1E5E44,
     u"审核通知"},
    {{u"chat_group"}, Kind::chatGroup, 0xFFE6EEE9, 0xFF1E5E44, u"群组通知"},
    {{u"community.post.published"}, Kind::chatGroup, 0xFFE9F1EC, 0xFF1E5E44, u"社区通知"},
    {{u"interaction"}, Kind::interaction, 0xFFF2DEDC, 0xFFA32D2A, u"互动通知"},
    {{u"creator.manager.invited", u"creator.manager.accepted", u"creator.manager.declined",
      u"creator.manager.removed", u"creator.manager.exited"},
     Kind::chatGroup,
     0xFFE8F2ED,
     0xFF1E5E44,
     u"社区管理通知"},
    {{u"community.moderation.pending", u"community.moderation.result", u"feedback.decided"},
     Kind::moderation,
     0xFFE8F2ED,
     0xFF1E5E44,
     u"处理进展通知"},
    {{u"creator.level.changed"}, Kind::levelBadge, 0xFFE8F2ED, 0xFF1E5E44, u"权益与等级通知"},
};

// Uses fromRgba because fromRgb would ignore the alpha byte of the row's values.
LocalNotificationVisual visualOf(const TypeRow &row)
{
    return {row.kind, QColor::fromRgba(row.background), QColor::fromRgba(row.foreground),
            QString::fromUtf16(row.label)};
}

} // namespace

LocalNotificationVisual LocalNotificationVisual::fromType(const QString &type)
{
    // Only the ends are trimmed: " like " finds the like row, while "Like" matches nothing and
    // gets the general visual.
    const QString key = type.trimmed();
    for (const TypeRow &row : kRows) {
        for (const char16_t *name : row.types) {
            // The whole text must match, not a prefix, so a new dotted event name needs its own
            // entry even when its first part is already listed.
            if (key == QStringView(name))
                return visualOf(row);
        }
    }
    // Also the result for an empty or blank type, since no row holds an empty name.
    return {Kind::generic, QColor::fromRgba(0xFFE9EDEB), QColor::fromRgba(0xFF53615B),
            QStringLiteral("通用通知")};
}

LocalNotificationVisual LocalNotificationVisual::readAll()
{
    // The transparent background has alpha 0, so filling with it leaves what lies beneath visible.
    return {Kind::readAll, QColor(Qt::transparent), QColor::fromRgba(0xFF1E5E44),
            QStringLiteral("一键已读")};
}

} // namespace orvat
