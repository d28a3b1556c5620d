#pragma once

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace orvat {

// The most a remark may hold, in UTF-16 units as typed.
inline constexpr int kConversationRemarkMaxLength = 64;

// The remark editor of the chat settings pages: "修改" + noun + "备注", one
// line of at most 64 prefilled with `initialText`, `description` under it,
// "取消" and "确定". Enter confirms, Escape cancels. Resolves with the trimmed
// text (empty clears the remark), or nothing when cancelled. `fieldKey`
// names the field.
QCoro::Task<std::optional<QString>> showConversationRemarkSheet(const QWidget *context,
                                                                QString initialText,
                                                                QString description, QString noun,
                                                                QString fieldKey);

} // namespace orvat
