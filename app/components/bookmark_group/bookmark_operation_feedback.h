#pragma once

#include "framework/state/provider_container.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

namespace orvat {

class BookmarkGroupController;

// The outcome panel of the last group command: a card headed "保存结果待确认",
// "已保存" or "本次未保存", with "核对保存结果" and, once the service said it
// never recorded the command, "按原内容重试" while it is pending, or
// "查看当前状态" after a failure. Hidden while there is nothing to say.
// Follows the current session's controller and every change of it.
class BookmarkOperationFeedback : public QWidget
{
    Q_OBJECT
public:
    // `onSettled` runs after a check or resend that ended in success;
    // `canRetry`, asked before a resend, may veto it.
    explicit BookmarkOperationFeedback(ProviderContainer &container,
                                       std::function<void()> onSettled = {},
                                       std::function<bool()> canRetry = {},
                                       QWidget *parent = nullptr);

    QString heading() const;
    QString text() const;
    QPushButton *checkButton() const { return m_check; }
    QPushButton *retryButton() const { return m_retry; }
    QPushButton *reloadButton() const { return m_reload; }

private:
    void refresh();
    void runCheck();
    void runRetry();

    ProviderContainer &m_container;
    std::function<void()> m_onSettled;
    std::function<bool()> m_canRetry;
    ProviderSubscription m_subscription;
    QLabel *m_heading;
    QLabel *m_text;
    QPushButton *m_check;
    QPushButton *m_retry;
    QPushButton *m_reload;
};

} // namespace orvat
