/*
 * Shows the state of bookmark group operations in two cards, one for cancelling a bookmark and one
 * for the other commands. What is visible comes from the controller's state: refresh() runs once
 * during construction and again on state changes. The buttons do not alter the display themselves;
 * they start controller coroutines through spawn(), and the resulting state updates the cards. The
 * owner can pass onSettled, called after a successful check or retry of a command, and canRetry,
 * which can hold back the retry.
 */
#include "bookmark_operation_feedback.h"

#include "app/components/common/layout/outlined_card.h"
#include "app/components/common/text/orvat_label.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/stores/bookmark_group/bookmark_group_controller.h"
#include "bookmark_confirmations.h"
#include "framework/async/spawn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvat {

namespace {

QPushButton *makeButton(const QString &label, const char *variant, const QString &key,
                        QWidget *parent)
{
    auto *button = new QPushButton(label, parent);
    button->setObjectName(key);
    button->setAccessibleName(label);
    button->setProperty("orvatVariant", QString::fromLatin1(variant));
    return button;
}

// Runs `action` on the controller of the session the click happened in; a
// change of identity meanwhile drops `onSettled`.
QCoro::Task<> settle(QPointer<QWidget> owner, QCoro::Task<bool> action,
                     std::function<void()> onSettled)
{
    const bool settled = co_await std::move(action);
    // The widget can be destroyed during the wait, so it is tested before the callback runs. A
    // false result or an empty callback ends here quietly.
    if (settled && owner && onSettled)
        onSettled();
}

// Asks first: the retry is a second removal request for the same bookmark.
QCoro::Task<> retryRemoval(QPointer<QWidget> owner, ProviderContainer *container)
{
    auto asking = confirmBookmarkAction(
        owner, QStringLiteral("继续核对"), QStringLiteral("重试取消收藏"),
        QStringLiteral(
            "已经核对当前仍为收藏状态。本次只重试取消原来那一条收藏，不会删除作者内容。"),
        QStringLiteral("重试取消这条收藏？"));
    const bool confirmed = co_await std::move(asking);
    // The question can outlive the widget, and the container is used only while the widget still
    // exists.
    if (!confirmed || !owner)
        co_return;
    auto retrying = container->read(bookmarkGroupControllerProvider.notifier()).retryUnfavorite();
    // The result is not used here; the removal card follows the controller's state.
    co_await std::move(retrying);
}

} // namespace

// Members are initialised in the order the class declares them, not in the order written here.
// Both cards must therefore be declared before the labels and buttons that take them as parent.
BookmarkOperationFeedback::BookmarkOperationFeedback(ProviderContainer &container,
                                                     std::function<void()> onSettled,
                                                     std::function<bool()> canRetry,
                                                     QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_onSettled(std::move(onSettled))
    , m_canRetry(std::move(canRetry))
    , m_removalCard(new QWidget(this))
    , m_removalText(new OrvatLabel(m_removalCard))
    , m_removalCheck(makeButton(QStringLiteral("核对收藏状态"), "outlined",
                                QStringLiteral("bookmark-feedback-removal-check"), m_removalCard))
    , m_removalRetry(makeButton(QStringLiteral("重试取消原收藏"), "text",
                                QStringLiteral("bookmark-feedback-removal-retry"), m_removalCard))
    , m_commandCard(new QWidget(this))
    , m_heading(new OrvatLabel(m_commandCard))
    , m_text(new OrvatLabel(m_commandCard))
    , m_check(makeButton(QStringLiteral("核对保存结果"), "outlined",
                         QStringLiteral("bookmark-feedback-check"), m_commandCard))
    , m_retry(makeButton(QStringLiteral("按原内容重试"), "text",
                         QStringLiteral("bookmark-feedback-retry"), m_commandCard))
    , m_reload(makeButton(QStringLiteral("查看当前状态"), "text",
                          QStringLiteral("bookmark-feedback-reload"), m_commandCard))
{
    setObjectName(QStringLiteral("bookmark-operation-feedback"));
    styleAsOutlinedCard(m_removalCard, QStringLiteral("bookmark-feedback-removal"));
    styleAsOutlinedCard(m_commandCard, QStringLiteral("bookmark-feedback-command"));
    for (QLabel *label : {m_removalText, m_text}) {
        label->setWordWrap(true);
        label->setFont(orvatFont(13));
        label->setStyleSheet(QStringLiteral("color: %1;").arg(OrvatColors::secondaryText.name()));
    }
    m_heading->setFont(orvatFont(15, 600));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(8);
    outer->addWidget(m_removalCard);
    outer->addWidget(m_commandCard);

    auto *removal = new QVBoxLayout(m_removalCard);
    removal->setContentsMargins(14, 12, 14, 12);
    removal->setSpacing(6);
    removal->addWidget(m_removalText);
    auto *removalRow = new QHBoxLayout;
    removalRow->setSpacing(8);
    removalRow->addWidget(m_removalCheck);
    removalRow->addWidget(m_removalRetry);
    removalRow->addStretch(1);
    removal->addLayout(removalRow);

    auto *column = new QVBoxLayout(m_commandCard);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(6);
    column->addWidget(m_heading);
    column->addWidget(m_text);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(m_check);
    row->addWidget(m_retry);
    row->addWidget(m_reload);
    row->addStretch(1);
    column->addLayout(row);

    connect(m_check, &QPushButton::clicked, this, &BookmarkOperationFeedback::runCheck);
    connect(m_retry, &QPushButton::clicked, this, &BookmarkOperationFeedback::runRetry);
    connect(m_reload, &QPushButton::clicked, this, [this] {
        spawn(m_container.read(bookmarkGroupControllerProvider.notifier()).reload(),
              QStringLiteral("bookmark.feedback.reload"));
    });
    connect(m_removalCheck, &QPushButton::clicked, this, [this] {
        auto checking =
            m_container.read(bookmarkGroupControllerProvider.notifier()).checkUnfavorite();
        // No callback here: onSettled belongs to the command card, so settling a removal does not
        // trigger it.
        spawn(settle(QPointer<QWidget>(this), std::move(checking), {}),
              QStringLiteral("bookmark.feedback.removal_check"));
    });
    connect(m_removalRetry, &QPushButton::clicked, this,
            &BookmarkOperationFeedback::runRemovalRetry);
    // Must stay last: Fire::Immediately runs refresh() during this call, which needs the labels,
    // buttons and cards to exist.
    m_subscription = m_container.listen(
        bookmarkGroupControllerProvider,
        [this](const BookmarkGroupControllerState &) { refresh(); }, Fire::Immediately);
}

// Returns an empty string for a hidden card, because its label keeps the text of an earlier
// operation. isHidden() is used rather than isVisible(), which would also be false when merely a
// parent is not on screen yet.
QString BookmarkOperationFeedback::heading() const
{
    return isHidden() || m_commandCard->isHidden() ? QString() : m_heading->text();
}

QString BookmarkOperationFeedback::text() const
{
    return isHidden() || m_commandCard->isHidden() ? QString() : m_text->text();
}

QString BookmarkOperationFeedback::removalText() const
{
    return isHidden() || m_removalCard->isHidden() ? QString() : m_removalText->text();
}

void BookmarkOperationFeedback::refresh()
{
    const BookmarkGroupControllerState &s = m_container.read(bookmarkGroupControllerProvider);
    // A message keeps the removal card up after the pending removal is gone; both buttons are then
    // hidden and only the text remains.
    const bool removalShown = s.pendingUnfavorite || s.unfavoriteMessage;
    const bool shown = s.pending || s.errorMessage || s.successMessage;
    setVisible(shown || removalShown);
    m_removalCard->setVisible(removalShown);
    m_commandCard->setVisible(shown);
    if (removalShown) {
        // A removal that has no message yet gets the progress text.
        m_removalText->setText(s.unfavoriteMessage.value_or(QStringLiteral("正在取消收藏…")));
        m_removalText->setAccessibleName(m_removalText->text());
        m_removalCheck->setVisible(s.pendingUnfavorite.has_value());
        m_removalCheck->setEnabled(!s.unfavoriting);
        // Retrying needs both an unsettled removal and the finding that the post is still
        // bookmarked; until then only the check is offered.
        m_removalRetry->setVisible(s.pendingUnfavorite && s.unfavoriteStillBookmarked);
        m_removalRetry->setEnabled(!s.unfavoriting);
    }
    // Leaves the hidden command card with its old texts, which is why heading() and text() test
    // for hidden cards.
    if (!shown)
        return;
    // Pending wins over an error in the heading, while the error wins in the text below. With both
    // set, the card says the result is unconfirmed, shows the error message and offers the check
    // but not the reload. With an error alone it says nothing was saved and offers the reload.
    if (s.pending)
        m_heading->setText(QStringLiteral("保存结果待确认"));
    else if (!s.errorMessage)
        m_heading->setText(QStringLiteral("已保存"));
    else
        m_heading->setText(QStringLiteral("本次未保存"));

    if (s.errorMessage)
        m_text->setText(*s.errorMessage);
    else if (s.pending)
        m_text->setText(
            QStringLiteral("正在核对原操作，暂勿重复提交。离开页面不会取消已发出的请求。"));
    else
        m_text->setText(QStringLiteral("已同步服务器当前状态"));

    m_check->setVisible(s.pending.has_value());
    m_check->setEnabled(!s.busy);
    // Sending the original again is offered only once the pending operation is marked as not
    // found.
    m_retry->setVisible(s.pending && s.pendingNotFound);
    // canRetry is asked only when the controller's state changes, so the button can lag behind the
    // owner's own conditions. An empty canRetry sets no limit.
    m_retry->setEnabled(!s.busy && (!m_canRetry || m_canRetry()));
    m_reload->setVisible(!s.pending && s.errorMessage);
    m_reload->setEnabled(!s.loading);
}

void BookmarkOperationFeedback::runRemovalRetry()
{
    spawn(retryRemoval(QPointer<QWidget>(this), &m_container),
          QStringLiteral("bookmark.feedback.removal_retry"));
}

void BookmarkOperationFeedback::runCheck()
{
    // The controller call is made in the click itself; settle() only waits for its result.
    auto checking = m_container.read(bookmarkGroupControllerProvider.notifier()).checkOperation();
    spawn(settle(QPointer<QWidget>(this), std::move(checking), m_onSettled),
          QStringLiteral("bookmark.feedback.check"));
}

void BookmarkOperationFeedback::runRetry()
{
    // Asked again at the click, since the answer may have changed after the last refresh().
    if (m_canRetry && !m_canRetry())
        return;
    auto resending = m_container.read(bookmarkGroupControllerProvider.notifier()).retryOriginal();
    spawn(settle(QPointer<QWidget>(this), std::move(resending), m_onSettled),
          QStringLiteral("bookmark.feedback.retry"));
}

} // namespace orvat
