#include "bookmark_operation_feedback.h"

#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/stores/bookmark_group/bookmark_group_controller.h"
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
    if (settled && owner && onSettled)
        onSettled();
}

} // namespace

BookmarkOperationFeedback::BookmarkOperationFeedback(ProviderContainer &container,
                                                     std::function<void()> onSettled,
                                                     std::function<bool()> canRetry,
                                                     QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_onSettled(std::move(onSettled))
    , m_canRetry(std::move(canRetry))
    , m_heading(new QLabel(this))
    , m_text(new QLabel(this))
    , m_check(makeButton(QStringLiteral("核对保存结果"), "outlined",
                         QStringLiteral("bookmark-feedback-check"), this))
    , m_retry(makeButton(QStringLiteral("按原内容重试"), "text",
                         QStringLiteral("bookmark-feedback-retry"), this))
    , m_reload(makeButton(QStringLiteral("查看当前状态"), "text",
                          QStringLiteral("bookmark-feedback-reload"), this))
{
    setObjectName(QStringLiteral("bookmark-operation-feedback"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#bookmark-operation-feedback { background: %1; border: 1px "
                                 "solid %2; border-radius: 12px; }")
                      .arg(OrvatColors::surface.name(), OrvatColors::outline.name()));
    m_heading->setTextFormat(Qt::PlainText);
    m_heading->setFont(orvatFont(15, 600));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setFont(orvatFont(13));
    m_text->setStyleSheet(QStringLiteral("color: %1;").arg(OrvatColors::secondaryText.name()));

    auto *column = new QVBoxLayout(this);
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
    m_subscription = m_container.listen(
        bookmarkGroupControllerProvider,
        [this](const BookmarkGroupControllerState &) { refresh(); }, Fire::Immediately);
}

QString BookmarkOperationFeedback::heading() const
{
    return isHidden() ? QString() : m_heading->text();
}

QString BookmarkOperationFeedback::text() const
{
    return isHidden() ? QString() : m_text->text();
}

void BookmarkOperationFeedback::refresh()
{
    const BookmarkGroupControllerState &s = m_container.read(bookmarkGroupControllerProvider);
    const bool shown = s.pending || s.errorMessage || s.successMessage;
    setVisible(shown);
    if (!shown)
        return;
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
    m_retry->setVisible(s.pending && s.pendingNotFound);
    m_retry->setEnabled(!s.busy && (!m_canRetry || m_canRetry()));
    m_reload->setVisible(!s.pending && s.errorMessage);
    m_reload->setEnabled(!s.loading);
}

void BookmarkOperationFeedback::runCheck()
{
    auto checking = m_container.read(bookmarkGroupControllerProvider.notifier()).checkOperation();
    spawn(settle(QPointer<QWidget>(this), std::move(checking), m_onSettled),
          QStringLiteral("bookmark.feedback.check"));
}

void BookmarkOperationFeedback::runRetry()
{
    if (m_canRetry && !m_canRetry())
        return;
    auto resending = m_container.read(bookmarkGroupControllerProvider.notifier()).retryOriginal();
    spawn(settle(QPointer<QWidget>(this), std::move(resending), m_onSettled),
          QStringLiteral("bookmark.feedback.retry"));
}

} // namespace orvat
