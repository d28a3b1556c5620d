/*
 * Connects the chat page to its voice playback object: builds that object from what the container
 * provides, passes its toasts and state changes on to the page state, and spawns its coroutines
 * for taps and stops. createVoicePlayback has to run before a tap or a read of the state, since
 * both go straight through m_voice.
 */
#include "app/core/platform/platform_providers.h"
#include "app/services/im/im_chat_client_provider.h"
#include "app/services/voice/im_message_sound_audio_guard.h"
#include "app/services/voice/im_voice_playback_factory.h"
#include "conversation_page_state.h"
#include "conversation_voice_playback.h"
#include "framework/async/spawn.h"

namespace orvat {

void ConversationPageState::createVoicePlayback()
{
    // The controller lives while a chat page listens to it.
    m_voiceController =
        m_container.listen(imVoicePlaybackControllerProvider, [](const auto &...) {});
    ConversationVoicePlayback::Sources sources;
    sources.controller = m_container.read(imVoicePlaybackControllerProvider);
    sources.audio = m_container.read(imMessageSoundAudioGuardProvider);
    // Looked up at each tap instead of stored here, so a tap gets the client the container holds
    // at that moment.
    sources.client = [this]() -> std::shared_ptr<ImMessageActionClient> {
        return m_container.read(imChatClientProvider);
    };
    // Asked again after a tap has waited, so it has to report the scope of that moment and not a
    // saved one.
    sources.scope = [this]() -> std::optional<ConversationVoiceScope> {
        const std::optional<Scope> scope = currentScope();
        if (!scope)
            return std::nullopt;
        return ConversationVoiceScope{scope->userId, scope->generation};
    };
    sources.logger = m_container.read(loggerProvider);
    m_voice = std::make_unique<ConversationVoicePlayback>(std::move(sources));
    connect(m_voice.get(), &ConversationVoicePlayback::toast, this, &ConversationPageState::toast);
    connect(m_voice.get(), &ConversationVoicePlayback::stateChanged, this,
            &ConversationPageState::voicePlaybackChanged);
}

const ImVoicePlaybackState &ConversationPageState::voicePlayback() const
{
    return m_voice->state();
}

void ConversationPageState::toggleVoicePlayback(const ImMessagePtr &message)
{
    spawn(m_voice->toggle(message), QStringLiteral("conversation.voice"));
}

void ConversationPageState::stopVoicePlayback()
{
    // Without a playback object there is nothing to stop, so this may be called before
    // createVoicePlayback.
    if (m_voice)
        spawn(m_voice->stop(), QStringLiteral("conversation.voice.stop"));
}

} // namespace orvat
