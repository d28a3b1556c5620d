#pragma once

#include "framework/widgets/provider_watcher.h"

#include <QWidget>
#include <optional>

class QPushButton;

namespace orvat {

class ProviderContainer;

// The add-friend bar under a profile: one full-width filled button whose
// label follows the viewer's relationship with `userId` ("添加好友",
// "发送中", "已申请", "对方已申请", "不可添加", "加载中", "重试添加好友"), or
// nothing at all for oneself and friends. With `expectedCreatorId`, a
// profile of another creator offers nothing to add. Sent, failed and
// unreadable states are announced as toasts.
class ChatProfileFriendButton : public QWidget
{
    Q_OBJECT
public:
    ChatProfileFriendButton(ProviderContainer &container, qint64 userId,
                            std::optional<qint64> expectedCreatorId, QWidget *parent = nullptr);
    ~ChatProfileFriendButton() override;

    // The bar's button, for tests and for callers placing focus.
    QPushButton *button() const { return m_button; }

private:
    void refresh();
    void pressed();

    ProviderContainer &m_container;
    const qint64 m_userId;
    const std::optional<qint64> m_expectedCreatorId;
    QPushButton *m_button;
    bool m_retries = false;
    ProviderWatcher m_watcher;
};

} // namespace orvat
