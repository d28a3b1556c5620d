#pragma once

#include "app/components/common/text/orvat_label.h"
#include "framework/state/provider_container.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QPushButton;

namespace orvat {

class BookmarkGroupController;

// Above it, while a bookmark removal is unsettled or has something to say, a
// card with "核对收藏状态" and, once a check found it still bookmarked,
// "重试取消原收藏" (asked first).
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

    // The command card's texts ("" while it is hidden).
    QString heading() const;
    QString text() const;
    // The removal card's text ("" while it is hidden).
    QString removalText() const;
    QPushButton *removalCheckButton() const { return m_removalCheck; }
    QPushButton *removalRetryButton() const { return m_removalRetry; }
    QPushButton *checkButton() const { return m_check; }
    QPushButton *retryButton() const { return m_retry; }
    QPushButton *reloadButton() const { return m_reload; }

private:
    void refresh();
    void runCheck();
    void runRetry();
    void runRemovalRetry();

    ProviderContainer &m_container;
    std::function<void()> m_onSettled;
    std::function<bool()> m_canRetry;
    ProviderSubscription m_subscription;
    QWidget *m_removalCard;
    OrvatLabel *m_removalText;
    QPushButton *m_removalCheck;
    QPushButton *m_removalRetry;
    QWidget *m_commandCard;
    OrvatLabel *m_heading;
    OrvatLabel *m_text;
    QPushButton *m_check;
    QPushButton *m_retry;
    QPushButton *m_reload;
};

} // namespace orvat
