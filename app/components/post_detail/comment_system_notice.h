#pragma once

#include "app/models/post/comment_item.h"

#include <QColor>
#include <QString>

namespace orvat {

// The three looks of a comment that is no longer shown.
enum class CommentNoticeGroup { temporarilyHidden, platformRemoved, other };

struct CommentSystemNotice
{
    QString text; // "系统提示：" + why
    CommentNoticeGroup group = CommentNoticeGroup::other;
    QColor color;
};

// What a deleted comment says in place of its text.
CommentSystemNotice commentSystemNotice(const CommentItem &comment);

} // namespace orvat
