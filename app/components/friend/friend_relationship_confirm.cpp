/*
 * Asks for confirmation before blocking a user or removing a friend, then carries it out and
 * reports the result in a toast. The two public functions differ only in their texts and the
 * action they pass; runFlow() does the rest for both. The widget it is shown over may vanish
 * during either wait, so it is held by a guarded pointer. The container is a plain pointer and has
 * to outlive the flow.
 */
#include "friend_relationship_confirm.h"

#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/core/errors/api_exception.h"
#include "app/services/friend/friend_relationship_actions.h"
#include "app/stores/friend/user_display_names_provider.h"
#include "framework/state/provider_container.h"

#include <QPointer>
#include <QPushButton>

namespace orvat {

namespace {

// Filled by position in both public functions, so the order of the fields must match their lists.
struct FlowTexts
{
    QString title;
    QString message;
    QString confirmLabel;
    QString doneToast;
    QString failureToast;
};

// The nickname goes into the lookup together with both ids.
QString shownName(ProviderContainer &container, const FriendRelationshipTarget &target)
{
    UserNameQuery query;
    query.userId = QString::number(target.userId);
    query.imUserId = target.imUserId;
    return container.read(userDisplayNamesProvider)->resolve(target.nickname, query);
}

QCoro::Task<bool> confirm(QWidget *context, FlowTexts texts)
{
    auto *dialog = new OrvatAlertDialog(texts.title, texts.message);
    dialog->setTone(OrvatDialogTone::Destructive);
    dialog->addAction(QStringLiteral("取消"), false);
    dialog->addAction(texts.confirmLabel, true);
    auto showing = showOrvatDialog(context, dialog);
    const std::any answer = co_await std::move(showing);
    // The pointer form of any_cast gives null for an empty answer or one of another type, so
    // anything but an explicit true counts as a refusal.
    const bool *confirmed = std::any_cast<bool>(&answer);
    co_return confirmed &&*confirmed;
}

QCoro::Task<bool> runFlow(QPointer<QWidget> context, ProviderContainer *container,
                          FriendRelationshipAction action, FriendRelationshipTarget target,
                          std::function<void(bool)> busy, FlowTexts texts)
{
    auto asking = confirm(context, texts);
    const bool confirmed = co_await std::move(asking);
    // If the widget is gone, the relationship is left alone even after a yes.
    if (!confirmed || !context)
        co_return false;
    // Reached only after a confirmation, so a cancelled flow never calls busy.
    if (busy)
        busy(true);
    bool done = false;
    // An ApiException brings its own message, anything else the prepared text. When the action
    // returns false without throwing, no toast appears.
    std::optional<QString> failure;
    try {
        auto ending = endFriendRelationship(container, action, target.userId, target.imUserId);
        done = co_await std::move(ending);
        if (done && context)
            OrvatToast::show(context, texts.doneToast, OrvatToastType::Success);
    } catch (const ApiException &e) {
        failure = e.message();
    } catch (...) {
        failure = texts.failureToast;
    }
    if (failure && context)
        OrvatToast::show(context, *failure, OrvatToastType::Error);
    // Both catch branches lead here, so a failure ends the busy state too. It runs even when the
    // widget is gone, so the callback must not depend on that widget.
    if (busy)
        busy(false);
    co_return done;
}

} // namespace

// Both confirmations end with this notice, set off by a blank line.
QString friendRelationshipSyncNotice()
{
    return QStringLiteral("双方设备联网同步后将移除该私聊，并清理支持设备上的本机旧记录；"
                          "重新加好友不会恢复旧记录。此操作不删除腾讯云端历史。");
}

// The name is resolved before the dialog opens, and its text keeps that name. The result is true
// only when the block went through.
QCoro::Task<bool> confirmAndBlockUser(QWidget *context, ProviderContainer &container,
                                      FriendRelationshipTarget target,
                                      std::function<void(bool)> busy)
{
    const QString name = shownName(container, target);
    FlowTexts texts{
        QStringLiteral("加入黑名单？"),
        QStringLiteral("拉黑") + name +
            QStringLiteral("后将同时解除好友关系，双方无法搜索、申请好友或私聊；"
                           "解除黑名单后不会自动恢复好友关系。\n\n") +
            friendRelationshipSyncNotice(),
        QStringLiteral("确认拉黑"),
        QStringLiteral("已加入黑名单"),
        QStringLiteral("加入黑名单失败，请稍后重试"),
    };
    return runFlow(context, &container, FriendRelationshipAction::block, std::move(target),
                   std::move(busy), std::move(texts));
}

// False covers a refusal, a vanished widget and a failure alike, so the caller cannot tell them
// apart.
QCoro::Task<bool> confirmAndRemoveFriend(QWidget *context, ProviderContainer &container,
                                         FriendRelationshipTarget target,
                                         std::function<void(bool)> busy)
{
    const QString name = shownName(container, target);
    FlowTexts texts{
        QStringLiteral("删除好友？"),
        QStringLiteral("删除后你和") + name +
            QStringLiteral("将无法继续私聊。如需恢复好友关系，需要重新申请。\n\n") +
            friendRelationshipSyncNotice(),
        QStringLiteral("确认删除"),
        QStringLiteral("好友已删除"),
        QStringLiteral("删除好友失败，请稍后重试"),
    };
    return runFlow(context, &container, FriendRelationshipAction::remove, std::move(target),
                   std::move(busy), std::move(texts));
}

} // namespace orvat
