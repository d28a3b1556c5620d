/*
 * Asks whether to clear a chat's history in a destructive-toned dialog and turns the chosen
 * action's value into a bool.
 */
#include "clear_chat_history_dialog.h"

#include "app/components/common/overlay/orvat_alert_dialog.h"

namespace orvat {

QCoro::Task<bool> showClearChatHistoryDialog(const QWidget *context)
{
    auto *dialog = new OrvatAlertDialog(QStringLiteral("清空聊天记录？"),
                                        QStringLiteral("清空后将无法恢复，请谨慎操作"));
    dialog->setObjectName(QStringLiteral("clear_chat_history_dialog"));
    dialog->setTone(OrvatDialogTone::Destructive);
    dialog->addAction(QStringLiteral("取消"), false);
    dialog->addAction(QStringLiteral("确认清空"), true);
    auto showing = showOrvatDialog(context, dialog);
    const std::any answer = co_await std::move(showing);
    // The pointer form of any_cast gives null instead of throwing, so an empty answer or one of
    // another type reads as not confirmed.
    const bool *confirmed = std::any_cast<bool>(&answer);
    co_return confirmed &&*confirmed;
}

} // namespace orvat
