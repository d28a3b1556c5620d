/*
 * Loads and changes the pinned messages of a group chat and brings a pinned message into view. A
 * change sends the pinVersion it was based on along with a fresh key; when the service answers
 * with a conflict, the pins are loaded again before the user is told. mutationRunning is set
 * before the first await of a change and cleared by finishPinMutation. States pass through
 * withoutRecalledPins before they are stored, so a late answer cannot bring back a pin whose
 * message is known to be recalled. Pinning and unpinning a single message also start a refresh in
 * the background.
 */
#include "app/api/chat_group/group_message_context_repository.h"
#include "app/core/errors/api_exception.h"
#include "app/models/im/im_client_exception.h"
#include "app/services/im/im_chat_client_provider.h"
#include "app/services/im/im_connection_controller.h"
#include "conversation_page_state.h"
#include "framework/async/spawn.h"

#include <QMetaObject>
#include <QUuid>
#include <algorithm>

namespace orvat {

namespace {

const QString kNoSession = QStringLiteral("登录状态已失效，请重新登录");
const QString kRecalled = QStringLiteral("消息已撤回，无法置顶");
const QString kTooMany = QStringLiteral("置顶消息已达 10 条，请先取消其他置顶");
const QString kConflict = QStringLiteral("置顶状态已更新，请重试");
const QString kToggleFailed = QStringLiteral("置顶操作失败，请稍后重试");
const QString kUnpinFailed = QStringLiteral("取消置顶失败，请稍后重试");
const QString kUnpinAllFailed = QStringLiteral("取消全部置顶失败，请稍后重试");
const QString kGone = QStringLiteral("该置顶消息已不可查看");
const QString kLocateFailed = QStringLiteral("置顶消息加载失败，请稍后重试");

// Every user action is one key: a repeat of the same request answers the first result.
QString newPinWriteKey()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

std::optional<QString> ConversationPageState::pinViewerRole() const
{
    const std::optional<GroupMessageRole> role = viewerGroupRole();
    if (!role)
        return std::nullopt;
    return groupMessageRoleApiValue(*role);
}

bool ConversationPageState::isCurrentPinnedMessage(const ImMessage &message) const
{
    return m_pins.state && m_pins.state->findByProviderMessageId(message.providerMessageId);
}

// ---- loading -------------------------------------------------------------------

QCoro::Task<std::optional<GroupMessagePinState>>
ConversationPageState::refreshGroupMessagePin(std::optional<qint64> expectedSessionGeneration)
{
    // A private chat or a group without a positive id has no pins to ask for, so no request is
    // made.
    if (!isGroup() || !m_args.chatGroupId || *m_args.chatGroupId <= 0)
        co_return std::nullopt;
    const Alive alive = m_alive;
    // Background callers pass the generation they were started for, so an answer that arrives in a
    // later session is dropped. Without one, the generation of the current scope is used.
    std::optional<qint64> generation = expectedSessionGeneration;
    if (!generation) {
        const std::optional<Scope> scope = currentScope();
        if (!scope)
            co_return std::nullopt;
        generation = scope->generation;
    }
    const std::shared_ptr<GroupMessageContextRepository> repository =
        m_container.read(groupMessageContextRepositoryProvider);
    try {
        const GroupMessagePinState fetched = co_await repository->fetchPin(*m_args.chatGroupId);
        if (!*alive)
            co_return std::nullopt;
        const std::optional<Scope> now = currentScope();
        if (!now || now->generation != *generation)
            co_return std::nullopt;
        GroupMessagePinState accepted = withoutRecalledPins(fetched, m_recalledIdSet);
        // A held state gives way just to an equal or higher version. If version 7 is held and the
        // answer carries 6, the answer was overtaken by a change already shown, and the held state
        // is returned.
        if (m_pins.state && m_pins.state->pinVersion > accepted.pinVersion) {
            // A copy: the task's promise moves from what it is given.
            const std::optional<GroupMessagePinState> held = m_pins.state;
            co_return held;
        }
        // The index must be worked out before the state is replaced, because
        // pinIndexAfterReplacement reads the old state from m_pins.
        m_pins.displayIndex = pinIndexAfterReplacement(m_pins, accepted);
        m_pins.state = accepted;
        touch();
        co_return accepted;
    } catch (...) {
        // A failed load leaves the held pins untouched and shows nothing; callers just see an
        // empty result.
        co_return std::nullopt;
    }
}

// Drops the result of the refresh, for callers that start it with spawn and do not wait for it.
QCoro::Task<> ConversationPageState::refreshPinsInBackground(qint64 generation)
{
    co_await refreshGroupMessagePin(generation);
}

void ConversationPageState::removePinOf(const QString &providerMessageId)
{
    if (!m_pins.state || !m_pins.state->findByProviderMessageId(providerMessageId))
        return;
    // Gone from the banner and the list now, before the service drops it too.
    const GroupMessagePinState kept = withoutRecalledPins(*m_pins.state, m_recalledIdSet);
    // Again the index first, while m_pins still holds the old state.
    m_pins.displayIndex = pinIndexAfterReplacement(m_pins, kept);
    m_pins.state = kept;
    touch();
    if (const std::optional<Scope> scope = currentScope())
        spawn(refreshPinsInBackground(scope->generation), QStringLiteral("conversation.pins"));
}

// ---- changes ---------------------------------------------------------------------

QCoro::Task<> ConversationPageState::showPinFailure(std::exception_ptr failure, Scope scope,
                                                    QString otherwise)
{
    const Alive alive = m_alive;
    if (!*alive || !isCurrentScope(scope))
        co_return;
    // The handlers below just note what they find, since the reload for a conflict has to be
    // awaited outside them.
    std::optional<QString> apiMessage;
    std::optional<int> status;
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &e) {
        apiMessage = e.message();
        status = e.statusCode();
    } catch (...) {
        // Not a service answer: the caller's text is shown below.
    }
    // An empty status equals neither number, so a failure that did not come from the service goes
    // straight to the last toast.
    if (status == 409 || status == 412) {
        // The pins changed elsewhere: show what they are now before asking again.
        co_await refreshGroupMessagePin();
        // The reload was awaited, so the page and the scope are tested once more before the toast.
        if (*alive && isCurrentScope(scope))
            emit toast(kConflict);
        co_return;
    }
    emit toast(apiMessage.value_or(otherwise));
}

void ConversationPageState::finishPinMutation(const Scope &scope)
{
    if (!*m_alive || !isCurrentScope(scope))
        return;
    // Until this is cleared, unpinPinnedEntry, unpinAll and beginUnpinAllConfirmation refuse to
    // start.
    m_pins.mutationRunning = false;
    touch();
}

QCoro::Task<> ConversationPageState::toggleMessagePin(ImMessagePtr message)
{
    // A pin target carries the message's sequence, which is dereferenced further down, so a
    // message without one is turned away here.
    if (!message || !canPinMessage(*message) || !m_args.chatGroupId || *m_args.chatGroupId <= 0 ||
        !message->sequence)
        co_return;
    const Alive alive = m_alive;
    const std::optional<Scope> scope = currentScope();
    if (!scope) {
        emit toast(kNoSession);
        co_return;
    }
    // Set before the first await, so a second tap during the request already finds a change
    // running.
    m_pins.mutationRunning = true;
    touch();
    const qint64 chatGroupId = *m_args.chatGroupId;
    const std::shared_ptr<GroupMessageContextRepository> repository =
        m_container.read(groupMessageContextRepositoryProvider);
    const QString messageId = message->providerMessageId.trimmed();
    std::exception_ptr failure;
    try {
        GroupMessagePinState working;
        // The choice between pinning and unpinning, and the version sent with it, both come from
        // this one state. It is fetched first when no pins have been loaded yet.
        if (m_pins.state) {
            working = *m_pins.state;
        } else {
            working = co_await repository->fetchPin(chatGroupId);
        }
        requireScope(this, alive, *scope);
        std::optional<QString> said;
        bool changed = false;
        // Looked up after the possible fetch, because the message may have been recalled while
        // that was awaited.
        if (m_recalledIdSet.contains(messageId)) {
            said = kRecalled;
        } else if (const std::optional<GroupPinnedMessage> pinned =
                       working.findByProviderMessageId(messageId)) {
            // The service is given the id of the pin entry, not the id of the message it points
            // to.
            const GroupMessagePinState result = co_await repository->unpinMessage(
                chatGroupId, working.pinVersion, newPinWriteKey(), pinned->id);
            requireScope(this, alive, *scope);
            m_pins.state = withoutRecalledPins(
                pinMutationDisplayState(working, result, std::nullopt, std::nullopt),
                m_recalledIdSet);
            m_pins.displayIndex = 0;
            changed = true;
            said = QStringLiteral("已取消置顶");
        } else if (working.items.size() >= GroupMessagePinState::kMaxPins) {
            // The limit comes after the unpin branch, so a message that is already pinned can
            // still be unpinned when the list is full. Nothing is sent and the state stays as it
            // was.
            said = kTooMany;
        } else {
            // Used twice: sent with the target, and given to pinMutationDisplayState for the state
            // shown right away.
            const std::optional<QString> preview = pinPreviewOf(*message);
            GroupMessagePinTarget target;
            target.messageKind = imMessageKindName(message->kind);
            target.previewText = preview;
            target.imGroupId = m_args.conversation.targetId;
            target.imMessageId = messageId;
            // Present for certain: the check at the top returned for a message without a sequence.
            target.messageSequence = *message->sequence;
            target.messageRandom = message->random;
            target.senderImUserId = message->senderImUserId;
            target.sentAt = message->sentAt;
            const GroupMessagePinState result = co_await repository->pinMessage(
                chatGroupId, working.pinVersion, newPinWriteKey(), std::move(target));
            requireScope(this, alive, *scope);
            m_pins.state = withoutRecalledPins(
                pinMutationDisplayState(working, result, messageId, preview), m_recalledIdSet);
            // After a change the banner starts again at the first pin, since the old index may
            // point to another entry or past the end.
            m_pins.displayIndex = 0;
            changed = true;
            said = QStringLiteral("消息已置顶");
        }
        if (changed)
            touch();
        if (said)
            emit toast(*said);
        if (changed) {
            // Started and not awaited, so the change is finished without waiting for the reload.
            // The generation ties the reload to the session that made the change.
            spawn(refreshPinsInBackground(scope->generation), QStringLiteral("conversation.pins"));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_await showPinFailure(failure, *scope, kToggleFailed);
    finishPinMutation(*scope);
}

QCoro::Task<> ConversationPageState::unpinPinnedEntry(GroupPinnedMessage pin)
{
    const Alive alive = m_alive;
    const std::optional<Scope> scope = currentScope();
    if (m_pins.mutationRunning || !viewerCanManageMessagePins() || !scope || !m_args.chatGroupId ||
        *m_args.chatGroupId <= 0 || !m_pins.state)
        co_return;
    // A copy, because m_pins.state may be replaced while the request is awaited. Its version is
    // what the request is based on, and mergePinPreviews later combines it with the answer.
    const GroupMessagePinState held = *m_pins.state;
    // The entry may have left the pins since the user was shown it, in which case there is nothing
    // to undo and no toast.
    if (std::none_of(held.items.cbegin(), held.items.cend(),
                     [&pin](const GroupPinnedMessage &p) { return p.id == pin.id; }))
        co_return;
    m_pins.mutationRunning = true;
    touch();
    const std::shared_ptr<GroupMessageContextRepository> repository =
        m_container.read(groupMessageContextRepositoryProvider);
    std::exception_ptr failure;
    try {
        const GroupMessagePinState result = co_await repository->unpinMessage(
            *m_args.chatGroupId, held.pinVersion, newPinWriteKey(), pin.id);
        requireScope(this, alive, *scope);
        m_pins.state = withoutRecalledPins(mergePinPreviews(held, result), m_recalledIdSet);
        m_pins.displayIndex = 0;
        touch();
        emit toast(QStringLiteral("已取消置顶"));
        spawn(refreshPinsInBackground(scope->generation), QStringLiteral("conversation.pins"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_await showPinFailure(failure, *scope, kUnpinFailed);
    finishPinMutation(*scope);
}

// Hands out the state the user is asked about and marks the dialog as shown, so it cannot open
// twice. The caller gives that same state to unpinAll, whose request then carries the version the
// user saw and not a later one. unpinAllConfirmationClosed has to follow, or the mark keeps the
// dialog from opening again.
std::optional<GroupMessagePinState> ConversationPageState::beginUnpinAllConfirmation()
{
    if (!*m_alive || m_pins.unpinAllDialogShown || !viewerCanManageMessagePins() ||
        m_pins.mutationRunning || m_pins.count() == 0)
        return std::nullopt;
    m_pins.unpinAllDialogShown = true;
    return m_pins.state;
}

void ConversationPageState::unpinAllConfirmationClosed()
{
    m_pins.unpinAllDialogShown = false;
}

QCoro::Task<> ConversationPageState::unpinAll(GroupMessagePinState state)
{
    const Alive alive = m_alive;
    const std::optional<Scope> scope = currentScope();
    // The running flag and the viewer's rights are tested again, as both may have changed while
    // the dialog was open.
    if (m_pins.mutationRunning || !viewerCanManageMessagePins() || !scope || !m_args.chatGroupId ||
        *m_args.chatGroupId <= 0)
        co_return;
    m_pins.mutationRunning = true;
    touch();
    const std::shared_ptr<GroupMessageContextRepository> repository =
        m_container.read(groupMessageContextRepositoryProvider);
    std::exception_ptr failure;
    try {
        const GroupMessagePinState result =
            co_await repository->unpinAll(*m_args.chatGroupId, state.pinVersion, newPinWriteKey());
        requireScope(this, alive, *scope);
        // The answer alone is stored: with no pins expected to remain, there are no previews to
        // carry over from the earlier state.
        m_pins.state = withoutRecalledPins(result, m_recalledIdSet);
        m_pins.displayIndex = 0;
        touch();
        emit toast(QStringLiteral("已取消全部置顶"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_await showPinFailure(failure, *scope, kUnpinAllFailed);
    finishPinMutation(*scope);
}

// ---- the banner and the list --------------------------------------------------------

void ConversationPageState::cyclePinnedMessage()
{
    const int count = m_pins.count();
    if (count == 0)
        return;
    // The index moves on before the lookup, so the message being located is the one the banner
    // names from now on.
    m_pins.displayIndex = nextPinIndex(m_pins.displayedIndex(), count);
    touch();
    spawn(locatePinnedMessage(m_pins.state->items.at(m_pins.displayIndex)),
          QStringLiteral("conversation.pins.locate"));
}

bool ConversationPageState::beginPinListOpen()
{
    // Refuses a second list while one is open, and an empty one. After true, pinListClosed must be
    // called before the list can open again.
    if (!*m_alive || m_pins.listOpen || m_pins.count() == 0)
        return false;
    m_pins.listOpen = true;
    return true;
}

void ConversationPageState::pinListClosed()
{
    m_pins.listOpen = false;
}

bool ConversationPageState::scrollToLoadedMessage(const QString &providerMessageId)
{
    const QString id = providerMessageId.trimmed();
    // A blank id would match rows that have no id, so it is refused. False can also mean that the
    // view has no scroll position yet, not just that the row is missing.
    if (id.isEmpty() || !m_hasScrollPosition)
        return false;
    for (int row = 0; row < m_messages.size(); ++row) {
        if (m_messages.at(row)->providerMessageId.trimmed() == id) {
            // The row's own place, not a share of the extent: rows differ in height.
            emit revealRow(row);
            return true;
        }
    }
    return false;
}

QCoro::Task<> ConversationPageState::locatePinnedMessage(GroupPinnedMessage pin)
{
    emit actionMenuClosed();
    const QString id = pin.providerMessageId.trimmed();
    // A row that is already loaded needs neither a session nor a sequence, so this comes before
    // those checks.
    if (scrollToLoadedMessage(id))
        co_return;
    const Alive alive = m_alive;
    const std::optional<Scope> scope = currentScope();
    // The message is loaded by its sequence and not by its id, so without a positive sequence
    // there is nothing to ask for.
    if (id.isEmpty() || !pin.providerMessageSequence || *pin.providerMessageSequence <= 0 ||
        !scope) {
        emit toast(kGone);
        co_return;
    }
    // One lookup at a time for each message, while different pins may be located side by side.
    if (m_pins.locating.contains(id))
        co_return;
    m_pins.locating.insert(id);
    std::exception_ptr failure;
    try {
        ImConnectionController &connection = m_container.read(imConnectionStateProvider.notifier());
        const std::shared_ptr<ImChatClient> client = m_container.read(imChatClientProvider);
        const ImConversationKey key = m_args.conversation;
        const QList<qint64> sequences{*pin.providerMessageSequence};
        // The closure owns copies of the client, the key and the sequences, so it can be called
        // later, once connected, without reaching into the page.
        std::function<QCoro::Task<QList<ImMessagePtr>>()> read = [client, key, sequences] {
            return client->loadGroupMessagesBySequence(key, sequences);
        };
        const QList<ImMessagePtr> loaded =
            co_await connection.readWhenConnected<QList<ImMessagePtr>>(std::move(read));
        if (!*alive)
            co_return;
        if (isCurrentScope(*scope)) {
            // An answer to the sequence is not enough: the message with the pin's id must be among
            // the results, or the pin counts as no longer viewable.
            const bool found =
                std::any_of(loaded.cbegin(), loaded.cend(), [&id](const ImMessagePtr &m) {
                    return m && m->providerMessageId.trimmed() == id;
                });
            if (!found) {
                emit toast(kGone);
            } else {
                // In time order, even with older history between still missing.
                m_messages = mergeMessages(loaded);
                touch();
                for (const ImMessagePtr &m : loaded) {
                    if (m)
                        resolveMemberProfiles(m);
                }
                // The scroll is queued so that the view can first take in the rows added above.
                // The row is searched for again at that point, because its index may have moved.
                const Scope captured = *scope;
                QMetaObject::invokeMethod(
                    this,
                    [this, alive, captured, id] {
                        if (*alive && isCurrentScope(captured))
                            scrollToLoadedMessage(id);
                    },
                    Qt::QueuedConnection);
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    if (failure && isCurrentScope(*scope)) {
        // Rethrown outside the first handler to choose the text: service and client errors bring
        // their own message, anything else gets the general one.
        try {
            std::rethrow_exception(failure);
        } catch (const ApiException &e) {
            emit toast(e.message());
        } catch (const ImClientException &e) {
            emit toast(e.message());
        } catch (...) {
            emit toast(kLocateFailed);
        }
    }
    // Reached after success, a missing message, a failure or a changed scope alike, so the same
    // pin can be looked up again.
    m_pins.locating.remove(id);
}

} // namespace orvat
