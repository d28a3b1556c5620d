/*
 * Asks before an external address is opened and returns the outcome to the awaiting caller.
 * Continuing keeps the dialog up while confirm awaits `open`, then closes it with the result,
 * which comes back from showOrvatDialog as a std::any.
 */
#include "chat_external_link_dialog.h"

#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "framework/async/spawn.h"

#include <QPointer>
#include <QPushButton>

namespace orvat {

namespace {

QCoro::Task<> confirm(QPointer<OrvatAlertDialog> dialog, ChatLinkOpenOperation open)
{
    ChatLinkOpenResult result = ChatLinkOpenResult::failed;
    try {
        result = co_await open();
    } catch (...) {
        result = ChatLinkOpenResult::failed;
    }
    // The dialog may be gone once `open` finishes; the result is then dropped.
    if (dialog)
        dialog->close(result);
}

} // namespace

QString chatExternalLinkText(const QUrl &url)
{
    return QStringLiteral("你将离开 Sorvane，访问第三方网站：\n") +
           url.toString(QUrl::FullyEncoded) + QStringLiteral("\n请注意保护个人信息。");
}

QCoro::Task<ChatLinkOpenResult> showChatExternalLinkDialog(const QWidget *context, QUrl url,
                                                           ChatLinkOpenOperation open)
{
    auto *dialog =
        new OrvatAlertDialog(QStringLiteral("即将打开外部网站"), chatExternalLinkText(url));
    dialog->setObjectName(QStringLiteral("chat-external-link-dialog"));
    dialog->addAction(QStringLiteral("取消"), ChatLinkOpenResult::ignored);
    auto *proceed = new QPushButton(QStringLiteral("继续访问"));
    proceed->setObjectName(QStringLiteral("chat-external-link-continue"));
    QPointer<OrvatAlertDialog> guarded = dialog;
    // Shared by the copies of the handler and not reset, since confirm closes the dialog after
    // success and failure alike.
    auto running = std::make_shared<bool>(false);
    QObject::connect(proceed, &QPushButton::clicked, dialog, [guarded, open, running] {
        if (*running || !guarded || guarded->isClosing())
            return;
        *running = true;
        spawn(confirm(guarded, open), QStringLiteral("chat.external_link"));
    });
    QList<QWidget *> actions = dialog->actions();
    actions.append(proceed);
    dialog->setActions(actions);
    const std::any value = co_await showOrvatDialog(context, dialog);
    // A value of another type, or none, gives a null pointer here and so ends as `ignored`.
    if (const auto *result = std::any_cast<ChatLinkOpenResult>(&value))
        co_return *result;
    co_return ChatLinkOpenResult::ignored;
}

} // namespace orvat
