/*
 * Presents the conversation list controller to the chats tab as a plain source with a state and a
 * change signal. Data flows one way: each new value of the displayed list is turned into a
 * MessagesChatsState and published. Commands go the other way, straight to the controller, and
 * their effect comes back through the listened list.
 */
#include "messages_chats_wiring.h"

#include "app/models/im/im_client_exception.h"
#include "app/services/im/conversations/im_conversations_controller.h"
#include "app/services/im/conversations/im_conversations_providers.h"
#include "app/services/im/im_connection_controller.h"
#include "app/viewmodels/messages/messages_chats_source.h"
#include "framework/async/spawn.h"

namespace orvat {

namespace {

// Data, loading and error are filled independently, so a list can stay on show while a reload runs
// or after one failed.
MessagesChatsState chatsStateOf(const AsyncValue<QList<ImConversation>> &value)
{
    MessagesChatsState state;
    state.hasData = value.hasValue();
    if (state.hasData)
        state.conversations = value.value();
    state.loading = value.isLoading();
    if (value.hasError()) {
        // The error is held as an exception pointer, so rethrowing it is the way to learn its
        // type. An ImClientException passes on its message; anything else becomes a default error
        // without one.
        try {
            std::rethrow_exception(value.error());
        } catch (const ImClientException &failure) {
            state.error = MessagesChatsError{failure.message(), true};
        } catch (...) {
            state.error = MessagesChatsError{};
        }
    }
    return state;
}

// Ref is taken by value because the coroutine frame must own it across the suspension.
QCoro::Task<> connectQuietly(Ref ref)
{
    try {
        co_await ref.read(imConnectionStateProvider.notifier()).ensureConnected();
    } catch (...) {
        // The connection state shows on the page; the reload reports its own failure.
    }
}

class ControllerChatsSource final : public MessagesChatsSource
{
public:
    explicit ControllerChatsSource(Ref ref)
        : m_ref(std::move(ref))
    {}

    void publish(MessagesChatsState state)
    {
        // An equal state is dropped, so listeners hear real changes only. The new state is stored
        // before the signal, since a slot may call state() at once.
        if (state == m_state)
            return;
        m_state = std::move(state);
        emit changed();
    }

    MessagesChatsState state() const override { return m_state; }
    QCoro::Task<> refresh() override { return controller().refresh(); }
    QCoro::Task<> removeFromList(ImConversationKey key) override
    {
        return controller().removeFromList(std::move(key));
    }
    QCoro::Task<> synchronizeGroupMemberships() override
    {
        return controller().synchronizeGroupMemberships();
    }
    void startConnecting() override
    {
        spawn(connectQuietly(m_ref), QStringLiteral("messages.chats_connect"));
    }

private:
    // Looked up for each command instead of being kept, so no reference to a notifier is stored
    // here.
    ImConversationsController &controller() const
    {
        return m_ref.read(imConversationsProvider.notifier());
    }

    Ref m_ref;
    MessagesChatsState m_state;
};

std::shared_ptr<MessagesChatsSource> controllerChatsSource(Ref &ref)
{
    auto source = std::make_shared<ControllerChatsSource>(ref);
    // The listener holds the source weakly: an update that arrives after the last owner let go is
    // ignored, and the listener does not keep the source alive.
    const std::weak_ptr<ControllerChatsSource> weak = source;
    ref.listen(
        displayedImConversationsProvider,
        [weak](const AsyncValue<QList<ImConversation>> *,
               const AsyncValue<QList<ImConversation>> &next) {
            if (const auto alive = weak.lock())
                alive->publish(chatsStateOf(next));
        },
        Fire::Immediately);
    // The immediate first call has already filled the state, so whoever receives the source can
    // read it without waiting for a change.
    return source;
}

} // namespace

std::vector<Override> messagesChatsWiring()
{
    return {messagesChatsSourceProvider.overrideWith(controllerChatsSource)};
}

} // namespace orvat
