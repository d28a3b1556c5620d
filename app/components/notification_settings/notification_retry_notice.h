/*
 * Declares a widget that joins an inline notice to a retry button and gives access to both parts.
 */
#pragma once

#include <QColor>
#include <QIcon>
#include <QWidget>
#include <functional>

class QPushButton;

namespace orvat {

class MineInlineNotice;

// An inline notice with a right-aligned "重试" under it.
class NotificationRetryNotice : public QWidget
{
    Q_OBJECT
public:
    // `onRetry` may be empty: the button is still shown, but a click has no effect.
    NotificationRetryNotice(const QString &message, const QIcon &icon, const QColor &color,
                            std::function<void()> onRetry, QWidget *parent = nullptr);

    QString message() const;
    MineInlineNotice *notice() const { return m_notice; }
    QPushButton *retryButton() const { return m_retry; }

private:
    MineInlineNotice *m_notice;
    QPushButton *m_retry;
};

} // namespace orvat
