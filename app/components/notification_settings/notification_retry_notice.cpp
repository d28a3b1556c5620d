/*
 * Puts an inline notice above a retry button and runs the caller's callback on a click. Both
 * widgets start without a parent and receive this one through the layouts. The notice holds the
 * message, so message() asks it instead of keeping a copy.
 */
#include "notification_retry_notice.h"

#include "app/components/mine/mine_inline_notice.h"
#include "app/constants/orvat_theme.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvat {

NotificationRetryNotice::NotificationRetryNotice(const QString &message, const QIcon &icon,
                                                 const QColor &color,
                                                 std::function<void()> onRetry, QWidget *parent)
    : QWidget(parent)
    , m_notice(new MineInlineNotice(message, icon, color))
    , m_retry(new QPushButton(QStringLiteral("重试")))
{
    OrvatTheme::applyButtonVariant(m_retry, OrvatButtonVariant::Text);
    m_retry->setAccessibleName(QStringLiteral("重试"));
    // The caption is the same on every such button, so the description tells which problem this
    // one retries.
    m_retry->setAccessibleDescription(message);
    connect(m_retry, &QPushButton::clicked, this, [onRetry = std::move(onRetry)] {
        // With an empty callback a click does nothing.
        if (onRetry)
            onRetry();
    });
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_notice);
    auto *actions = new QHBoxLayout;
    actions->setContentsMargins(0, 0, 0, 0);
    actions->addStretch(1);
    actions->addWidget(m_retry);
    column->addLayout(actions);
}

QString NotificationRetryNotice::message() const
{
    return m_notice->message();
}

} // namespace orvat
