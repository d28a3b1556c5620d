/*
 * Asks for the message of a friend request in a modal dialog and hands the answer back through a
 * coroutine. askFriendRequestMessage resolves the name to show and passes it to
 * showFriendRequestDialog, which assembles the body, wires the two buttons and waits for the
 * dialog's result. The message field leaves dialogBody by reference, so the send button can read
 * it at click time.
 */
#include "friend_request_dialog.h"

#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/common/text/orvat_label.h"
#include "app/constants/orvat_text_styles.h"
#include "friend_avatar.h"
#include "user_display_name_scope.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

namespace orvat {

namespace {

const QString kPrefill = QStringLiteral("你好，我想添加你为好友");

// Returns the body without a parent, so the caller must hand it on to the dialog. `edit` is set to
// the message field, which the body owns; the pointer is good only while the body lives.
QWidget *dialogBody(const QString &shownName, const QString &avatarUrl, QPlainTextEdit *&edit)
{
    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    auto *who = new QHBoxLayout;
    who->setSpacing(10);
    auto *avatar = new FriendAvatar(40, body);
    avatar->set(avatarUrl, shownName);
    who->addWidget(avatar);
    auto *name = new OrvatLabel(shownName, body);
    name->setObjectName(QStringLiteral("friend_request_name"));
    name->setFont(OrvatTextStyles::bodyLarge.withWeight(600).font());
    name->setWordWrap(true);
    who->addWidget(name, 1);
    layout->addLayout(who);

    auto *label = new OrvatLabel(QStringLiteral("验证信息"), body);
    label->setFont(OrvatTextStyles::bodySmall.font());
    layout->addWidget(label);

    edit = new QPlainTextEdit(body);
    edit->setObjectName(QStringLiteral("friend_request_message"));
    edit->setAccessibleName(QStringLiteral("验证信息"));
    edit->setTabChangesFocus(true);
    edit->setPlainText(kPrefill);
    edit->setFont(OrvatTextStyles::bodyMedium.font());
    const int lines = 4;
    // Measured after setFont, as the height depends on it. A line spacing of 20, a frame of 1 and
    // a margin of 4 give 20 * 4 + 2 + 8 = 90.
    const QFontMetrics metrics(edit->font());
    const int frame = edit->frameWidth() * 2 + int(edit->document()->documentMargin() * 2);
    edit->setFixedHeight(metrics.lineSpacing() * lines + frame);
    limitPlainTextLength(edit, kFriendRequestMessageMaxLength);
    label->setBuddy(edit);
    layout->addWidget(edit);
    return body;
}

} // namespace

void limitPlainTextLength(QPlainTextEdit *edit, int maxLength)
{
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, maxLength] {
        const QString text = edit->toPlainText();
        if (text.size() <= maxLength)
            return;
        // A cut between the halves of a pair would leave a broken character. With maxLength 240
        // and an emoji at units 239 and 240, at(239) is the high half, so 239 units are kept.
        int keep = maxLength;
        if (keep > 0 && text.at(keep - 1).isHighSurrogate())
            --keep;
        QTextCursor cursor = edit->textCursor();
        const int position = std::min(cursor.position(), keep);
        // Unblocked, setPlainText would emit textChanged and run this handler again. It also puts
        // the cursor back at the start, which is why the position is saved before it and restored
        // after.
        const QSignalBlocker blocker(edit);
        edit->setPlainText(text.left(keep));
        cursor = edit->textCursor();
        cursor.setPosition(position);
        edit->setTextCursor(cursor);
    });
}

QCoro::Task<std::optional<QString>> showFriendRequestDialog(const QWidget *context,
                                                            QString shownName, QString avatarUrl)
{
    if (!context)
        co_return std::nullopt;
    auto *dialog = new OrvatAlertDialog;
    dialog->setObjectName(QStringLiteral("friend_request_dialog"));
    dialog->setTitle(QStringLiteral("申请添加 ") + shownName);
    QPlainTextEdit *edit = nullptr;
    dialog->setContentWidget(dialogBody(shownName, avatarUrl, edit));
    auto *cancel = new QPushButton(QStringLiteral("取消"));
    cancel->setObjectName(QStringLiteral("friend_request_cancel"));
    auto *send = new QPushButton(QStringLiteral("发送申请"));
    send->setObjectName(QStringLiteral("friend_request_send"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->close(); });
    QObject::connect(send, &QPushButton::clicked, dialog, [dialog, edit] {
        // A second click during the closing transition sends nothing more.
        if (dialog->isCurrent())
            dialog->close(edit->toPlainText().trimmed());
    });
    dialog->setActions({cancel, send});
    // The dialog is modal: the page under it takes no second tap meanwhile.
    QCoro::Task<std::any> shown = showOrvatDialog(context, dialog);
    const std::any result = co_await shown;
    // Closing without a value leaves no QString in the result, so the cast gives null and the
    // answer is nullopt. Sending an emptied field gives an empty string instead, which is a
    // different answer.
    if (const auto *text = std::any_cast<QString>(&result))
        co_return *text;
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> askFriendRequestMessage(QPointer<QWidget> context,
                                                            FriendCandidate candidate)
{
    if (!context)
        co_return std::nullopt;
    // Trimmed so that a name made of blanks also falls to the default below.
    const QString name = userName(context, candidate.nickname,
                                  UserNameQuery{.userId = QString::number(candidate.id)})
                             .trimmed();
    QCoro::Task<std::optional<QString>> dialog = showFriendRequestDialog(
        context, name.isEmpty() ? QStringLiteral("Sorv 用户") : name, candidate.avatarUrl);
    const std::optional<QString> message = co_await dialog;
    co_return message;
}

} // namespace orvat
