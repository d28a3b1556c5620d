#include "bookmark_confirmations.h"

#include "app/components/common/overlay/orvat_alert_dialog.h"

#include <QPointer>
#include <QWidget>
#include <any>

namespace orvat {

QCoro::Task<bool> confirmBookmarkAction(QWidget *context, QString cancelLabel, QString confirmLabel,
                                        QString message, QString title, bool destructive)
{
    const QPointer<QWidget> guard(context);
    if (!guard)
        co_return false;
    auto *dialog = new OrvatAlertDialog(title, message);
    dialog->setObjectName(QStringLiteral("bookmark-confirm"));
    dialog->setTone(destructive ? OrvatDialogTone::Destructive : OrvatDialogTone::Normal);
    dialog->addAction(cancelLabel, false);
    dialog->addAction(confirmLabel, true);
    auto showing = showOrvatDialog(guard, dialog);
    const std::any answer = co_await std::move(showing);
    const bool *confirmed = std::any_cast<bool>(&answer);
    co_return confirmed &&*confirmed;
}

QCoro::Task<bool> confirmDiscardBookmarkDraft(QWidget *context, bool sent, QString noun)
{
    const QString title = sent ? QStringLiteral("离开结果核对？")
                               : QStringLiteral("放弃未保存的") + noun + QStringLiteral("？");
    const QString message =
        sent ? QStringLiteral("已发送的操作不会因离开而取消，可返回分组页面核对原操作结果。")
             : QStringLiteral("只放弃本地") + noun +
                   QStringLiteral("，已经保存的名称、分组和收藏关系不受影响。");
    auto asking = confirmBookmarkAction(context, QStringLiteral("继续编辑"),
                                        QStringLiteral("离开页面"), message, title);
    co_return co_await std::move(asking);
}

} // namespace orvat
