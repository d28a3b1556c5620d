/*
 * Turns a comment's optional state into a notice: two states have a group and colour of their own,
 * and anything else, known or not, shares the grey `other` look.
 */
#include "comment_system_notice.h"

namespace orvat {

CommentSystemNotice commentSystemNotice(const CommentItem &comment)
{
    const QString prefix = QStringLiteral("系统提示：");
    const std::optional<QString> &state = comment.presentationState;
    // An empty optional compares unequal to a string, so a missing state reaches the `!state`
    // branch.
    if (state == QStringLiteral("temporarily_hidden"))
        return {prefix + QStringLiteral("该评论暂不可见，等待平台审核"),
                CommentNoticeGroup::temporarilyHidden, QColor(0xB4, 0x53, 0x09)};
    if (state == QStringLiteral("platform_removed"))
        return {prefix + QStringLiteral("该评论因违规已移除"), CommentNoticeGroup::platformRemoved,
                QColor(0xB9, 0x1C, 0x1C)};
    QString why;
    if (!state)
        why = QStringLiteral("该评论已删除");
    else if (*state == QStringLiteral("author_deleted"))
        why = QStringLiteral("该评论已由作者删除");
    else
        why = QStringLiteral("该评论暂不可见");
    return {prefix + why, CommentNoticeGroup::other, QColor(0x6C, 0x72, 0x6E)};
}

} // namespace orvat
