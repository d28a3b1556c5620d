/*
 * Shows one provider's friend action state as a button and sends presses back to that provider.
 * The watcher runs refresh(), which turns the state into a look (label, enabled, visible, retry)
 * and applies it. A separate listener on the same provider compares the previous and next state
 * and shows a toast when the pair calls for one. pressed() acts on the retry flag stored by the
 * last refresh(), so the label and the effect of a press stay in step.
 */
#include "chat_profile_friend_button.h"

#include "app/components/common/overlay/orvat_toast.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_theme.h"
#include "app/viewmodels/profile/chat_profile_friend_action.h"
#include "framework/async/spawn.h"

#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvat {

// m_watcher is the last member declared, so its callback finds the other members built, and it is
// destroyed before them.
ChatProfileFriendButton::ChatProfileFriendButton(ProviderContainer &container, qint64 userId,
                                                 std::optional<qint64> expectedCreatorId,
                                                 QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_userId(userId)
    , m_expectedCreatorId(expectedCreatorId)
    , m_button(new QPushButton(QStringLiteral("加载中"), this))
    , m_watcher(this, [this] { refresh(); })
{
    setObjectName(QStringLiteral("chat-profile-friend-button"));
    setAutoFillBackground(true);
    QPalette shade = palette();
    shade.setColor(QPalette::Window, OrvatColors::surface);
    setPalette(shade);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 10, 16, 16);
    layout->addWidget(m_button);
    OrvatTheme::applyButtonVariant(m_button, OrvatButtonVariant::Filled);
    // Stays disabled until refresh() applies a look, so no request goes out before the state is
    // known.
    m_button->setEnabled(false);
    connect(m_button, &QPushButton::clicked, this, &ChatProfileFriendButton::pressed);

    m_watcher.useContainer(container);
    QPointer<ChatProfileFriendButton> self(this);
    m_watcher.listen(chatProfileFriendActionProvider(userId),
                     [self](const AsyncValue<ChatProfileFriendActionState> *previous,
                            const AsyncValue<ChatProfileFriendActionState> &next) {
                         // The QPointer makes a state change that arrives after the widget is gone
                         // do nothing.
                         if (!self)
                             return;
                         const auto toast = chatProfileFriendToast(previous, next);
                         if (toast)
                             OrvatToast::show(self, toast->text,
                                              toast->isError ? OrvatToastType::Error
                                                             : OrvatToastType::Success);
                     });
    m_watcher.updateNow();
}

ChatProfileFriendButton::~ChatProfileFriendButton() = default;

void ChatProfileFriendButton::refresh()
{
    const AsyncValue<ChatProfileFriendActionState> value =
        m_watcher.watch(chatProfileFriendActionProvider(m_userId));
    const ChatProfileFriendButtonLook look = chatProfileFriendButtonLook(value, m_expectedCreatorId);
    m_retries = look.retries;
    m_button->setText(look.label);
    m_button->setEnabled(look.enabled);
    // Hides the whole bar with its margins, not just the button inside.
    setVisible(look.visible);
}

void ChatProfileFriendButton::pressed()
{
    // A retry press invalidates the provider and sends no request; sending takes a later press
    // with the flag clear.
    if (m_retries) {
        m_container.invalidate(chatProfileFriendActionProvider(m_userId));
        return;
    }
    ChatProfileFriendActionController &holder =
        m_container.read(chatProfileFriendActionProvider(m_userId).notifier());
    spawn(holder.sendRequest(m_expectedCreatorId), QStringLiteral("profile.friend.request"));
}

} // namespace orvat
