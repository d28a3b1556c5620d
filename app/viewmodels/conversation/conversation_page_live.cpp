/*
 * Keeps the shown message list in step with what arrives while the page is open. Received messages
 * and cached copies go through mergeMessages, which settles local echoes, merges, and then filters
 * out what may not be shown; the caller stores the result in m_messages and calls touch(). Recalls
 * take their own path through confirmMessageRecalled, which also clears the reply target and the
 * pin. Read receipts go to the read-state objects and leave the list alone.
 */
#include "app/models/im/im_message_list.h"
#include "app/services/chat_read/c2c_read_state.h"
#include "app/services/chat_read/group_read_state.h"
#include "app/services/im/im_chat_client_provider.h"
#include "app/stores/messages/c2c_guard_state.h"
#include "conversation_group_context.h"
#include "conversation_page_state.h"

namespace orvat {

// Works on the list it is given and not on m_messages, so mergeMessages can use it on its working
// copy.
void ConversationPageState::removeFromList(QList<ImMessagePtr> &list, const QString &id) const
{
    list.removeIf([&id](const ImMessagePtr &m) { return m->providerMessageId == id; });
}

// Settles local media rows against the sent message. A draft that lists the message's id is
// confirmed, the row stored under the draft's key leaves the list, and the draft is forgotten.
// This has to happen before the merge, or the local row would stand beside the real one.
void ConversationPageState::reconcileMediaEcho(QList<ImMessagePtr> &list,
                                               const ImMessagePtr &message)
{
    if (!message->mine || message->delivery != ImMessageDeliveryState::sent)
        return;
    const QString id = message->providerMessageId;
    if (id.isEmpty())
        return;
    for (auto it = m_mediaDrafts.begin(); it != m_mediaDrafts.end();) {
        // A copy of the pointer, because the draft is still read after its entry has been erased.
        const std::shared_ptr<ImMediaDraft> draft = it.value();
        if (!draft->messageIds().contains(id)) {
            ++it;
            continue;
        }
        draft->confirm(message);
        removeFromList(list, it.key());
        it = m_mediaDrafts.erase(it);
        if (draft->kind != ImMessageKind::voice && !m_draftsInFlight.contains(draft))
            releaseMedia(draft);
    }
}

// Returns the new list without storing it, so the caller must assign the result. The draft and
// echo tables are changed on the way, so a result that is thrown away would leave them out of step
// with m_messages. A terminated private chat gives an empty list, which clears the page once
// assigned.
QList<ImMessagePtr> ConversationPageState::mergeMessages(const QList<ImMessagePtr> &incoming)
{
    requestGroupReport();
    if (isC2cTerminated())
        return {};
    QList<ImMessagePtr> current = m_messages;
    QSet<QString> listedIds;
    for (const ImMessagePtr &m : std::as_const(current))
        listedIds.insert(m->providerMessageId);

    QList<ImMessagePtr> kept;
    for (const ImMessagePtr &message : incoming) {
        if (!message)
            continue;
        // A failed copy of the user's own message is left out while its local row is listed, or it
        // would show twice. The table maps a local row's id to the ids known for that send: if
        // local row A holds B and A is listed, a failed B is skipped.
        if (message->mine && message->delivery == ImMessageDeliveryState::failed) {
            bool echoShown = false;
            for (auto it = m_localTextEchoes.cbegin(); it != m_localTextEchoes.cend(); ++it) {
                if (it.value().contains(message->providerMessageId) &&
                    listedIds.contains(it.key())) {
                    echoShown = true;
                    break;
                }
            }
            if (echoShown)
                continue;
        }
        // The reverse of the case above: once sent, the real message wins and the local rows that
        // stand for it are removed.
        if (message->mine && message->delivery == ImMessageDeliveryState::sent &&
            !message->providerMessageId.isEmpty()) {
            reconcileMediaEcho(current, message);
            for (auto it = m_localTextEchoes.begin(); it != m_localTextEchoes.end();) {
                if (it.value().contains(message->providerMessageId)) {
                    removeFromList(current, it.key());
                    it = m_localTextEchoes.erase(it);
                } else {
                    ++it;
                }
            }
        }
        kept.append(message);
    }

    const QList<ImMessagePtr> merged = m_merger.merge(current, kept, m_recalledIdSet);
    // The guard applies to private chats, and just once its sync is ready; until then it filters
    // nothing.
    const bool guarded = !isGroup() && guardSyncReady();
    const C2cGuardSnapshot *snapshot =
        guarded ? &m_container.read(c2cGuardSnapshotProvider) : nullptr;
    QList<ImMessagePtr> result;
    result.reserve(merged.size());
    for (const ImMessagePtr &m : merged) {
        // Filtering the merged list rather than the incoming one also removes rows that were
        // already on the page.
        if (snapshot && !snapshot->permits(m_args.conversation, m->sentAt))
            continue;
        if (!m_hiddenIdentities.isEmpty() && m_hiddenIdentities.contains(imMessageIdentity(*m)))
            continue;
        result.append(m);
    }
    return result;
}

// ---- live events --------------------------------------------------------------

void ConversationPageState::onEvent(const ImEvent &event)
{
    if (!currentScope())
        return;
    if (const auto *receipt = std::get_if<ImC2cReadReceipt>(&event)) {
        if (!isGroup() && !isC2cTerminated())
            m_peerReadState->apply(*receipt);
        return;
    }
    // Placed after the private receipts on purpose of order: a chat that is blocked but not
    // terminated still updates its read state, while the events below are ignored.
    if (isC2cBlocked() || groupEndText())
        return;
    if (const auto *receipt = std::get_if<ImGroupReadReceipt>(&event)) {
        if (isGroup())
            applyGroupReceipts({*receipt});
        return;
    }
    if (const auto *received = std::get_if<ImMessageReceived>(&event)) {
        const ImMessagePtr &message = received->message;
        if (!message || message->conversationKey.value() != m_args.conversation.value() ||
            m_snapshot)
            return;
        if (message->mine) {
            const bool media =
                message->kind != ImMessageKind::text && message->kind != ImMessageKind::system;
            // The user's own media may be the echo of the send still in flight, whose id may not
            // be tied to a local row yet. Merging it now could show it twice, so it waits in the
            // queue; text is handled the same way below.
            if (media && m_inFlightMedia) {
                m_queuedMediaEchoes.append(message);
                return;
            }
            if (message->kind == ImMessageKind::text && m_inFlightText) {
                m_queuedTextEchoes.append(message);
                return;
            }
        }
        // Without a scroll position the view counts as being at the end.
        const bool near = !m_hasScrollPosition || m_nearEnd;
        // Decided before the merge, since afterwards the message could be found in the list even
        // if it had just been added.
        bool isNew = true;
        for (const ImMessagePtr &m : std::as_const(m_messages)) {
            if (m->providerMessageId == message->providerMessageId) {
                isNew = false;
                break;
            }
        }
        m_messages = mergeMessages({message});
        // A new message is either counted, when the user has scrolled up, or followed by the
        // scroll below. An update to a listed message does neither.
        if (!near && isNew)
            ++m_newMessageCount;
        touch();
        if (isGroup())
            resolveMemberProfiles(message);
        if (!message->mine)
            markConversationRead();
        if (near && isNew)
            scrollToBottom();
        return;
    }
    if (const auto *recalled = std::get_if<ImMessageRecalled>(&event)) {
        const QString id = recalled->providerMessageId.trimmed();
        if (id.isEmpty())
            return;
        if (recalled->conversationKey) {
            if (recalled->conversationKey->value() != m_args.conversation.value())
                return;
        } else {
            // Without a conversation key the recall cannot be matched to a chat, so it is accepted
            // just when its message is listed here.
            const bool listed =
                std::any_of(m_messages.cbegin(), m_messages.cend(),
                            [&id](const ImMessagePtr &m) { return m->providerMessageId == id; });
            if (!listed)
                return;
        }
        confirmMessageRecalled(id);
    }
}

void ConversationPageState::confirmMessageRecalled(const QString &providerMessageId)
{
    if (!*m_alive)
        return;
    dismissConversationInput();
    const QString id = providerMessageId.trimmed();
    if (!m_recalledIdSet.contains(id)) {
        // The list remembers the order in which ids were added to the set. At the limit the oldest
        // id leaves both, and the two must change together.
        if (m_recalledIds.size() >= kRecalledIdLimit)
            m_recalledIdSet.remove(m_recalledIds.takeFirst());
        m_recalledIds.append(id);
        m_recalledIdSet.insert(id);
    }
    m_recallsInProgress.remove(id);
    m_messages = m_merger.recall(m_messages, id);
    if (m_replyTarget && m_replyTarget->providerMessageId == id)
        m_replyTarget.reset();
    // Must come after the id has entered m_recalledIdSet, because removePinOf filters the pins by
    // that set.
    removePinOf(id);
    touch();
}

void ConversationPageState::applyGroupReceipts(const QList<ImGroupReadReceipt> &receipts)
{
    for (const ImGroupReadReceipt &receipt : receipts)
        m_groupReadState->apply(receipt);
}

QCoro::Task<> ConversationPageState::refreshReadCache()
{
    const Alive alive = m_alive;
    const std::optional<Scope> scope = currentScope();
    if (!usesReadCache() || !scope || isC2cTerminated() || groupEndText())
        co_return;
    // If the send epoch changes during the reads below, what they return is dropped rather than
    // merged over newer rows.
    const qint64 epoch = m_sendEpoch;
    const std::shared_ptr<ChatReadCache> cache = m_container.read(chatReadCacheProvider);
    const QList<ImMessagePtr> cached =
        co_await readCache(nullptr, ChatReadCache::kDefaultReadLimit);
    if (!*alive || !isCurrentScope(*scope))
        co_return;
    const QList<ImGroupReadReceipt> receipts = co_await cache->receipts(m_args.conversation);
    if (!*alive || !isCurrentScope(*scope) || m_sendEpoch != epoch)
        co_return;
    applyGroupReceipts(receipts);
    QSet<QString> listed;
    // Collected after the awaits, because the list may have changed while the cache was being
    // read.
    for (const ImMessagePtr &m : std::as_const(m_messages))
        listed.insert(imMessageIdentity(*m));
    QList<ImMessagePtr> known;
    for (const ImMessagePtr &m : cached) {
        if (listed.contains(imMessageIdentity(*m)))
            known.append(m);
    }
    // Cached copies only update rows already shown; they never add any.
    if (!known.isEmpty()) {
        m_messages = mergeMessages(known);
        touch();
    }
}

} // namespace orvat
