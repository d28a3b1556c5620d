/*
 * Tells the server what has been read in single and group chats, and builds the read state that
 * the page redraws from. createReadState has to run first, since the later methods dereference the
 * objects it creates. A request goes through a reporter, which is given one of the two sending
 * coroutines, or, for a group's own read mark, straight to sendConversationRead. Both coroutines
 * wait for the connection, then test page and scope again, and turn an exception into false.
 */
#include "app/services/chat_read/c2c_read_reporter.h"
#include "app/services/chat_read/c2c_read_state.h"
#include "app/services/chat_read/group_read_state.h"
#include "app/services/im/im_chat_client_provider.h"
#include "app/services/im/im_connection_controller.h"
#include "conversation_page_state.h"
#include "framework/async/spawn.h"

namespace orvat {

void ConversationPageState::createReadState()
{
    const Alive alive = m_alive;
    m_peerReadState = std::make_unique<C2cReadState>(m_args.conversation.targetId);
    m_groupReadState = std::make_unique<GroupReadState>(m_args.conversation.targetId);
    connect(m_peerReadState.get(), &C2cReadState::changed, this, [this] { touch(); });
    connect(m_groupReadState.get(), &GroupReadState::changed, this, [this] { touch(); });
    // Both reporters are of one class and differ only in their permission test and send function.
    // The test reads *alive first, so a cleared flag ends it before a member of the page is used.
    m_groupReadReporter = std::make_unique<C2cReadReporter>(
        clock(), [this, alive] { return *alive && canReportGroupRead(); },
        [this] { return syncGroupReadReceipts(); });
    m_readReporter = std::make_unique<C2cReadReporter>(
        clock(), [this, alive] { return *alive && canReportC2cRead(); },
        [this] { return sendConversationRead(); });
}

void ConversationPageState::wakeReadReporters()
{
    m_readReporter->wake();
    m_groupReadReporter->wake();
}

void ConversationPageState::requestGroupReport()
{
    m_groupReadReporter->request();
}

void ConversationPageState::invalidateGroupReadQueries()
{
    m_groupReadState->invalidateQueries();
}

void ConversationPageState::markConversationRead()
{
    requestGroupReport();
    // A group's read mark is sent at once, while a single chat asks m_readReporter, whose send
    // function is the same sendConversationRead.
    if (isGroup())
        spawn(spawnedSendConversationRead(), QStringLiteral("conversation.read"));
    else
        m_readReporter->request();
}

QCoro::Task<> ConversationPageState::spawnedSendConversationRead()
{
    co_await sendConversationRead();
}

QCoro::Task<bool> ConversationPageState::sendConversationRead()
{
    const Alive alive = m_alive;
    const std::optional<Scope> scope = currentScope();
    if (!scope || (!isGroup() && !canReportC2cRead()))
        co_return false;
    try {
        ImConnectionController &connection = m_container.read(imConnectionStateProvider.notifier());
        co_await connection.ensureConnected();
        // The page or scope can change while ensureConnected is awaited, so the entry tests are
        // repeated. *alive comes first because the others use the page.
        if (!*alive || !isCurrentScope(*scope) || (!isGroup() && !canReportC2cRead()))
            co_return false;
        const std::shared_ptr<ImChatClient> client = m_container.read(imChatClientProvider);
        co_await client->markConversationRead(m_args.conversation);
    } catch (...) {
        co_return false;
    }
    co_return *alive &&isCurrentScope(*scope);
}

QCoro::Task<bool> ConversationPageState::syncGroupReadReceipts()
{
    const Alive alive = m_alive;
    const std::optional<Scope> scope = currentScope();
    if (!scope || !canReportGroupRead())
        co_return false;
    try {
        ImConnectionController &connection = m_container.read(imConnectionStateProvider.notifier());
        co_await connection.ensureConnected();
        if (!*alive || !isCurrentScope(*scope) || !canReportGroupRead())
            co_return false;
        const std::shared_ptr<ImGroupReadReceiptClient> client =
            m_container.read(imChatClientProvider);
        const Scope captured = *scope;
        // The flag and scope are captured by value, so the test does not depend on this
        // coroutine's locals.
        GroupReadState::IsActive active = [this, alive, captured] {
            return *alive && isCurrentScope(captured) && canReportGroupRead();
        };
        const bool synced = co_await m_groupReadState->sync(std::move(active), m_messages, client);
        co_return synced &&*alive;
    } catch (...) {
        co_return false;
    }
}

} // namespace orvat
