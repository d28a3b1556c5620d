/*
 * Reloads the group detail after its settings were edited, shows the new title, and restarts the
 * mute, profile and pin work that depends on it; the result tells whether a detail was applied.
 */
#include "app/stores/messages/chat_group_overrides.h"
#include "conversation_group_context.h"
#include "conversation_page_state.h"
#include "framework/async/spawn.h"

namespace orvat {

QCoro::Task<bool> ConversationPageState::refreshGroupContextAfterSettings()
{
    const std::optional<Scope> scope = currentScope();
    if (!scope)
        co_return false;
    // The copied flag is tested first after the wait, because it outlives the page while
    // isCurrentScope() reads the page's members.
    const Alive alive = m_alive;
    auto loading = loadGroupContext();
    const std::optional<ChatGroupDetail> detail = co_await std::move(loading);
    if (!*alive || !isCurrentScope(*scope) || !detail)
        co_return false;
    m_container.read(chatGroupTitleOverridesProvider.notifier()).cache(*detail);
    m_groupDetail = detail;
    const QString name = detail->name.trimmed();
    if (!name.isEmpty())
        m_title = name;
    touch();
    // The settings may have changed the mute, roles and pins.
    scheduleMuteExpiryRefresh();
    spawn(m_group->resolveProfiles(m_messages, scope->generation, true),
          QStringLiteral("conversation.profiles"));
    spawn(refreshPinsForGroupContext(scope->generation), QStringLiteral("conversation.pins"));
    co_return true;
}

} // namespace orvat
