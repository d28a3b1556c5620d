#pragma once

#include "app/viewmodels/chat_group_settings/chat_group_settings_edits.h"

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace orvat {

// The group settings edits' sheets over `page`: the name and notice editors
// and the shared remark sheet. Each answers nothing once `page` is gone.
ChatGroupSettingsEditsUi makeChatGroupSettingsEditsUi(QWidget *page);

// "修改群昵称": one line, the counter "n/30", "取消" and "确定"; confirm only
// while the trimmed text holds 1 to 30 characters. Resolves with that text.
QCoro::Task<std::optional<QString>> showChatGroupNameSheet(const QWidget *context,
                                                           QString currentName);
// "编辑群公告": several lines, hint "请输入群公告", "取消" and "发布";
// publish only while the trimmed text holds 1 to 500 characters.
QCoro::Task<std::optional<QString>> showChatGroupNoticeSheet(const QWidget *context,
                                                             QString currentNotice);

} // namespace orvat
