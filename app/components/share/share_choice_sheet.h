#pragma once

#include "app/models/share/share_capabilities.h"

#include <QString>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// The sheet's choices, in this order.
enum class ShareChoice { chat, link, poster, copy };

// "share-choice-" and the choice's name: the key of its tile.
QString shareChoiceKey(ShareChoice choice);
// "分享帖子", "分享创作者", "分享社区", else "分享内容".
QString shareSheetTitle(const QString &targetType);

// The content of the share sheet: a drag handle, the title, a full-width
// "发送给好友／聊天" tile when the in-app chat is offered, then half-width
// tiles, two to a line, for WeChat, the poster and copying, each only when
// offered. A tile closes the sheet around it with its ShareChoice.
class ShareChoiceSheet : public QWidget
{
    Q_OBJECT
public:
    // The most of the window's height the sheet takes; its content scrolls beyond.
    static constexpr qreal maxHeightFraction = 0.85;

    ShareChoiceSheet(const QString &targetType, const ShareCapabilities &capabilities,
                     QWidget *parent = nullptr);
};

// Shows the sheet in the kit's bottom sheet and resolves with the choice,
// nothing when it was dismissed.
QCoro::Task<std::optional<ShareChoice>>
showShareChoiceSheet(const QWidget *context, QString targetType, ShareCapabilities capabilities);

} // namespace orvat
