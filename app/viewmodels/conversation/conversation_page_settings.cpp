#include "app/stores/messages/chat_group_overrides.h"
#include "conversation_page_state.h"

namespace orvat {

QCoro::Task<bool> ConversationPageState::refreshGroupContextAfterSettings()
{
    const std::optional<Scope> scope = currentScope();
    if (!scope)
        co_return false;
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
    co_return true;
}

} // namespace orvat
