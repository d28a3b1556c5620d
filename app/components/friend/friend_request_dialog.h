#pragma once

#include "app/models/friend/friend_candidate.h"

#include <QPointer>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class QPlainTextEdit;
class QWidget;

namespace orvat {

inline constexpr int kFriendRequestMessageMaxLength = 240;

// Cuts `edit` back to `maxLength` UTF-16 units as the user types, never
// inside a surrogate pair, keeping the cursor where it can.
void limitPlainTextLength(QPlainTextEdit *edit, int maxLength);

// The request dialog: "申请添加 " and the name, the avatar and name, the
// message field "验证信息" (prefilled, at most 240, four lines tall), and
// "取消" / "发送申请". Resolves with the trimmed message, or nothing when
// cancelled, dismissed, or another modal was already open.
QCoro::Task<std::optional<QString>> showFriendRequestDialog(const QWidget *context,
                                                            QString shownName, QString avatarUrl);
// The same dialog for `candidate`, under its shown name in `context`'s
// display-name scope ("Sorv 用户" when blank); nothing when `context` is gone.
QCoro::Task<std::optional<QString>> askFriendRequestMessage(QPointer<QWidget> context,
                                                            FriendCandidate candidate);

} // namespace orvat
