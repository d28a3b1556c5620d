/*
 * Sends text and media from a conversation page: it shows a local echo, checks that sending is
 * allowed, then swaps the echo for the sent message or marks it failed. Text runs through send,
 * media through submitMedia and runMediaSend, and both make the connection, single-chat and group
 * checks in that order. They share m_sending, so one send runs at a time. After a wait, *alive
 * tells whether the page still exists, and the scope and m_sendEpoch whether the result may still
 * enter the list. echoActions and runEchoAction then offer retry and removal on local echoes.
 */
#include "app/core/errors/api_exception.h"
#include "app/core/platform/platform_providers.h"
#include "app/models/im/im_client_exception.h"
#include "app/services/chat_send/chat_message_sender.h"
#include "app/services/chat_send/chat_send_failure.h"
#include "app/stores/messages/c2c_guard_state.h"
#include "conversation_page_state.h"
#include "framework/async/clock.h"
#include "framework/async/spawn.h"

#include <QUuid>

namespace orvat {

namespace {

const QString kKeptOffline = QStringLiteral("聊天尚未连接，请联网后发送，输入内容已保留");
const QString kMediaOffline = QStringLiteral("聊天尚未连接，请联网后发送");
const QString kPeerEnded = QStringLiteral("该私聊已结束，无法继续发送消息");
const QString kNotFriend = QStringLiteral("您不是对方好友，请添加后重试！");
const QString kPermissionFailed = QStringLiteral("网络异常，消息未发送，请稍后重试");
const QString kGroupIncomplete = QStringLiteral("群聊入口信息不完整，请从社群详情重新进入");
const QString kSessionChanged = QStringLiteral("登录状态已变化");
const QString kGroupSettingsUnknown = QStringLiteral("无法确认群消息设置，消息未发送，请稍后重试");
const QString kUnconfirmed = QStringLiteral("消息发送未成功确认，请检查后重试");
constexpr auto kSendWait = std::chrono::seconds(30);

// The prefix is what later tells the rows apart. An id starting with "local-text:" or
// "local-media:" gets the matching echo actions, while "local-c2c-send-denied:" matches neither
// test and gets none.
QString localId(const QString &prefix)
{
    return prefix + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

bool isLocalTextId(const QString &id)
{
    return id.startsWith(QStringLiteral("local-text:"));
}

bool isLocalMediaId(const QString &id)
{
    return id.startsWith(QStringLiteral("local-media:"));
}

// What the user reads when the group's send settings could not be read.
QString groupRefusalText(const std::exception_ptr &failure)
{
    // Rethrowing is the way to match on the exception's type, so failure must hold an exception.
    // Business and unauthorized errors show their own message; an ApiException of another type
    // leaves the try block and gets the generic text.
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &e) {
        if (e.type() == ApiExceptionType::business || e.type() == ApiExceptionType::unauthorized)
            return e.message();
    } catch (...) {
        // Not a refusal: the settings are unknown, as the text below says.
    }
    return kGroupSettingsUnknown;
}

// Works on a copy, so whoever still holds the old pointer keeps seeing the old delivery state.
ImMessagePtr withDelivery(const ImMessagePtr &message, ImMessageDeliveryState state)
{
    ImMessage copy = *message;
    copy.delivery = state;
    return makeImMessage(std::move(copy));
}

} // namespace

QString ConversationPageState::sendWaitText()
{
    return QStringLiteral("发送耗时较长，仍在等待处理结果，请勿重复发送");
}

// Builds the row shown while a text is being sent. On a retry, send passes in the old id, time,
// reply, mentions and share, so the new echo stands for the same message.
ImMessagePtr ConversationPageState::textEcho(const QString &id, const QString &text,
                                             std::optional<ImReplyReference> reply,
                                             QList<ImMentionEntity> mentions,
                                             std::shared_ptr<const ImContentShare> share,
                                             const QDateTime &at) const
{
    ImMessage echo;
    echo.providerMessageId = id;
    echo.conversationKey = m_args.conversation;
    echo.mine = true;
    echo.kind = ImMessageKind::text;
    echo.text = text;
    echo.sentAt = at;
    echo.replyTo = std::move(reply);
    echo.mentions = std::move(mentions);
    echo.share = std::move(share);
    echo.delivery = ImMessageDeliveryState::sending;
    return makeImMessage(std::move(echo));
}

void ConversationPageState::startSendWait()
{
    m_sendWaitTimer.cancel();
    m_sendWaitNotice = false;
    const Alive alive = m_alive;
    // The notice appears only if a send is still running after 30 seconds. The send itself goes
    // on; the timer does not cancel it.
    m_sendWaitTimer = clock()->singleShot(kSendWait, [this, alive] {
        if (!*alive || !m_sending)
            return;
        m_sendWaitNotice = true;
        touch();
    });
}

void ConversationPageState::finishSendWait()
{
    m_sendWaitTimer.cancel();
    // A redraw is needed only if the notice was really shown; a send that ends within 30 seconds
    // skips it.
    if (m_sendWaitNotice) {
        m_sendWaitNotice = false;
        touch();
    }
}

void ConversationPageState::updateLocalText(const ImMessagePtr &echo, ImMessageDeliveryState state,
                                            const Scope &scope)
{
    if (!isCurrentScope(scope))
        return;
    // The row is found by id and replaced by a version built from the echo, not from the row
    // itself. If the row has been removed in the meantime, nothing changes.
    for (ImMessagePtr &m : m_messages) {
        if (m->providerMessageId == echo->providerMessageId) {
            m = withDelivery(echo, state);
            touch();
            return;
        }
    }
}

QCoro::Task<> ConversationPageState::send(ImMessagePtr retry)
{
    const Alive alive = m_alive;
    const ConversationComposerPayload payload =
        m_composer.payload ? m_composer.payload() : ConversationComposerPayload{};
    const QString text = retry ? retry->text : payload.text;
    // Blank text and a send already in progress are dropped without a toast. The original text,
    // not the trimmed one, is what gets sent.
    if (text.trimmed().isEmpty() || m_sending)
        co_return;
    if (m_snapshot) {
        emit toast(kKeptOffline);
        co_return;
    }
    if (!isGroup() &&
        m_container.read(c2cTerminatedPeersProvider).contains(m_args.conversation.targetId)) {
        emit toast(kPeerEnded);
        co_return;
    }
    const std::optional<Scope> scope = currentScope();
    if (!scope)
        co_return;

    // Remembered so that a change of m_sendEpoch during the waits below can be noticed. The send
    // then stops before sendText, or its result is kept out of the list.
    const qint64 epoch = m_sendEpoch;
    const QString id = retry ? retry->providerMessageId : localId(QStringLiteral("local-text:"));
    const ImMessagePtr replyTarget = m_replyTarget;
    std::optional<ImReplyReference> reply;
    if (retry)
        reply = retry->replyTo;
    else if (replyTarget)
        reply = ImReplyReference::fromMessage(*replyTarget);
    const QList<ImMentionEntity> mentions = retry ? retry->mentions : payload.mentions;
    const std::shared_ptr<const ImContentShare> share = retry ? retry->share : nullptr;
    const QDateTime at = retry ? retry->sentAt : clock()->nowUtc();
    const ImMessagePtr echo = textEcho(id, text, reply, mentions, share, at);
    const bool offline = offlineFirst();

    // False only for new text in offline-first mode, where the composer still holds the input.
    // Otherwise the composer was already cleared, or the text came from an old echo, and a failure
    // must leave a row behind to retry from.
    bool consumed = retry || !offline;
    m_inFlightText = id;
    m_localTextEchoes.insert(id, {});
    // A retry reuses its id, so the code of the earlier failure has to go before the new attempt.
    m_failureCodes.remove(id);
    startSendWait();
    if (!offline && !retry && m_composer.clear)
        m_composer.clear();
    // Set before the first co_await, so that a call arriving during the waits returns at the test
    // near the top.
    m_sending = true;
    if (!retry && !offline)
        m_replyTarget.reset();
    m_messages = mergeMessages({echo});
    touch();
    scrollToBottom();

    // Shared with the update callback, which may be called when this coroutine's locals are gone.
    // It records whether any update came back for this send.
    auto accepted = std::make_shared<bool>(false);
    std::exception_ptr failure;
    bool stopped = false;
    try {
        co_await m_container.read(chatMessageSenderProvider)->ensureConnected();
        requireScope(this, alive, *scope, false);
        const bool allowed = co_await ensureC2cSendAuthorization();
        if (!*alive)
            co_return;
        // ensureC2cSendAuthorization has already told the user why, so the echo is only marked
        // failed here. The group check below returns its reason instead, and the toast is raised
        // by this method.
        if (!allowed) {
            updateLocalText(echo, ImMessageDeliveryState::failed, *scope);
            stopped = true;
        }
        if (!stopped) {
            requireScope(this, alive, *scope, false);
            const std::optional<QString> refused = co_await refreshGroupSendAuthorization();
            requireScope(this, alive, *scope, false);
            if (refused) {
                updateLocalText(echo, ImMessageDeliveryState::failed, *scope);
                emit toast(*refused);
                stopped = true;
            }
        }
        if (!stopped && m_sendEpoch != epoch)
            stopped = true;
        if (!stopped) {
            if (offline && !retry) {
                // The user can go on typing or choose another reply during the checks. Input is
                // cleared only if it still equals what is being sent: if "hi" has become "hi
                // there", the composer is left alone.
                if (m_composer.text && m_composer.text() == text && m_composer.clear)
                    m_composer.clear();
                if (m_replyTarget == replyTarget)
                    m_replyTarget.reset();
                consumed = true;
                touch();
            }
            const std::shared_ptr<ChatMessageSender> sender =
                m_container.read(chatMessageSenderProvider);
            ImSendOptions options;
            options.replyTo = reply;
            options.share = share;
            options.mentions = mentions;
            const Alive owner = alive;
            ImChatClient::UpdateCallback onUpdate = [this, owner, accepted,
                                                     id](const ImMediaSendUpdate &update) {
                *accepted = true;
                if (!*owner || !update.providerMessageId || update.providerMessageId->isEmpty())
                    return;
                // Links the provider's id to the local echo while the send is pending. Once the
                // echo has been dropped from m_localTextEchoes, a late update finds no entry and
                // adds nothing.
                const auto it = m_localTextEchoes.find(id);
                if (it != m_localTextEchoes.end())
                    it->insert(*update.providerMessageId);
            };
            const ImMessagePtr sent = co_await sender->sendText(
                m_args.conversation, text, std::move(onUpdate), std::move(options));
            if (!*alive)
                co_return;
            if (isCurrentScope(*scope) && m_sendEpoch == epoch) {
                // The echo goes out by its local id before the sent message is merged in, so the
                // list does not keep both.
                m_localTextEchoes.remove(id);
                removeFromList(m_messages, id);
                m_messages = mergeMessages({sent});
                touch();
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }

    if (!*alive)
        co_return;
    if (failure && isCurrentScope(*scope) && m_sendEpoch == epoch) {
        const ChatSendFailure classified = classifyChatSendFailure(failure);
        const bool rejected = classified.kind == ChatSendFailure::Kind::rejected;
        m_failureCodes.insert(id, classified.code);
        // The text is still in the composer and no update has arrived, so a transient failure can
        // undo the attempt completely: row, echo entry and code are removed, and the toast says
        // the input was kept. A retry never comes here, since consumed is true for it.
        if (!consumed && !*accepted && !retry && classified.transient) {
            removeFromList(m_messages, id);
            m_localTextEchoes.remove(id);
            m_failureCodes.remove(id);
            touch();
            emit toast(kKeptOffline);
        } else {
            // After an update the message may have arrived despite the error, so the row becomes
            // unknown rather than failed, and echoActions then offers no retry that could send it
            // twice. For example, an update followed by a lost connection gives unknown, while an
            // update followed by a rejection gives failed.
            updateLocalText(echo,
                            *accepted && !rejected ? ImMessageDeliveryState::unknown
                                                   : ImMessageDeliveryState::failed,
                            *scope);
            co_await showSendFailureAfterRecheck(*scope, failure);
            if (!*alive)
                co_return;
        }
    }
    // Reached after success, refusal and failure alike, as m_sending would otherwise stay true and
    // block later sends. Only a page that is gone skips it.
    finishTextSend(*scope, id, epoch);
}

void ConversationPageState::finishTextSend(const Scope &scope, const QString &id, qint64 epoch)
{
    finishSendWait();
    m_inFlightText.reset();
    if (isCurrentScope(scope)) {
        // Echoes queued during the send enter the list only if both scope and epoch still match.
        // In the other cases they are thrown away by the clear below.
        if (m_sendEpoch == epoch && !m_queuedTextEchoes.isEmpty())
            m_messages = mergeMessages(m_queuedTextEchoes);
        m_sending = false;
    } else {
        removeFromList(m_messages, id);
        m_sending = false;
    }
    m_queuedTextEchoes.clear();
    touch();
}

// Returns true if the text or media may go out; groups pass at once because they have their own
// check. On a failed check, an ended chat or a refusal it informs the user itself, so callers add
// no toast. A lost page or scope gives false silently.
QCoro::Task<bool> ConversationPageState::ensureC2cSendAuthorization()
{
    if (isGroup())
        co_return true;
    const Alive alive = m_alive;
    const std::optional<Scope> scope = currentScope();
    if (!scope)
        co_return false;
    const C2cSendCheck check = co_await m_container.read(chatMessageSenderProvider)
                                   ->checkC2c(m_args.conversation.targetId);
    if (!*alive || !isCurrentScope(*scope))
        co_return false;
    synchronizeC2cGuardInBackground();
    if (check.outcome == C2cSendCheck::Outcome::failed) {
        emit toast(kPermissionFailed);
        co_return false;
    }
    // Read after the wait, since the set may have changed since send looked at it. An ended chat
    // wins over a check that allowed the message.
    const bool terminated =
        m_container.read(c2cTerminatedPeersProvider).contains(m_args.conversation.targetId);
    if (check.allowed() && !terminated)
        co_return true;
    if (terminated) {
        emit toast(kPeerEnded);
        co_return false;
    }
    // A refusal by the peer is shown as a local system row in the conversation instead of a toast.
    // It gets a new id each time, so repeated attempts each produce their own notice.
    ImMessage notice;
    notice.providerMessageId = localId(QStringLiteral("local-c2c-send-denied:"));
    notice.conversationKey = m_args.conversation;
    notice.kind = ImMessageKind::system;
    notice.text = kNotFriend;
    notice.delivery = ImMessageDeliveryState::unknown;
    notice.sentAt = clock()->nowUtc();
    notice.localOnly = true;
    m_messages = mergeMessages({makeImMessage(std::move(notice))});
    touch();
    scrollToBottom();
    co_return false;
}

// An empty result means sending may go on; a text is the reason why not. Nothing is shown here:
// send raises a toast with the text, and runMediaSend throws it as an exception.
QCoro::Task<std::optional<QString>> ConversationPageState::refreshGroupSendAuthorization()
{
    if (!isGroup())
        co_return std::nullopt;
    if (!ChatMessageSender::isGroupEntryComplete(m_args.chatGroupId))
        co_return kGroupIncomplete;
    const Alive alive = m_alive;
    const std::optional<Scope> scope = currentScope();
    if (!scope)
        co_return kSessionChanged;
    const std::shared_ptr<ChatMessageSender> sender = m_container.read(chatMessageSenderProvider);
    const GroupSendCheck check =
        co_await sender->checkGroup(m_args.chatGroupId, m_args.conversation.targetId);
    if (check.outcome == GroupSendCheck::Outcome::incomplete)
        co_return kGroupIncomplete;
    if (check.outcome == GroupSendCheck::Outcome::failed)
        co_return groupRefusalText(check.failure);
    if (!*alive || !isCurrentScope(*scope))
        co_return kSessionChanged;
    if (const std::optional<QString> end = groupEndText())
        co_return end;
    // The receipt setting is passed on only after the checks above, so a refused or outdated
    // answer does not change it.
    sender->applyGroupReadReceipts(m_args.conversation.targetId, check.readReceipts);
    co_return std::nullopt;
}

QCoro::Task<> ConversationPageState::showSendFailureAfterRecheck(Scope scope,
                                                                 std::exception_ptr failure)
{
    const Alive alive = m_alive;
    // The relationship is looked at again first, because a change there explains the failure
    // better than the send error does. Its text then replaces the error's, so this method raises
    // one toast at most.
    const std::optional<QString> relationship = co_await recheckRelationshipAfterFailure();
    if (!*alive || !isCurrentScope(scope))
        co_return;
    if (relationship) {
        emit toast(*relationship);
        co_return;
    }
    const ChatSendFailure classified = classifyChatSendFailure(failure);
    emit toast(classified.hasOwnText() ? classified.message : kUnconfirmed);
}

void ConversationPageState::showMessageFailure(const ImMessagePtr &message)
{
    // The flag is set before the dialog is requested, so further calls do nothing while it stays
    // set.
    if (m_failureDialogShown || !message)
        return;
    m_failureDialogShown = true;
    const std::optional<int> code = m_failureCodes.value(message->providerMessageId);
    // Code 80001 selects the content review text and other codes the general one. Where a code
    // exists its number is added, so 80001 gives the review text followed by "错误码：80001".
    QString body = code == 80001 ? QStringLiteral("这条消息未通过内容审核，请调整内容后重新发送。")
                                 : QStringLiteral("暂时无法获取具体失败原因。");
    if (code)
        body += QStringLiteral("\n\n错误码：") + QString::number(*code);
    emit failureDialog(
        ConversationFailureDialog{QStringLiteral("消息未发送"), body, QStringLiteral("知道了")});
}

// ---- media ----------------------------------------------------------------------

QCoro::Task<bool> ConversationPageState::submitMedia(ImMediaDraft draft)
{
    if (m_snapshot) {
        emit toast(kMediaOffline);
        co_return false;
    }
    // These cases return false without a toast, unlike the snapshot case above. The result only
    // says whether the draft was taken on; the outcome of the send shows up later on the row.
    if (m_sending || !currentScope() || isC2cTerminated() || groupEndText())
        co_return false;
    const QString id = localId(QStringLiteral("local-media:"));
    // The draft is shared from here on: the two containers below, the sending coroutine and its
    // update callback all hold it.
    auto held = std::make_shared<ImMediaDraft>(std::move(draft));
    ImMessage echo;
    echo.providerMessageId = id;
    echo.conversationKey = m_args.conversation;
    echo.mine = true;
    echo.kind = held->kind;
    echo.sentAt = clock()->nowUtc();
    echo.delivery = ImMessageDeliveryState::sending;
    if (held->kind == ImMessageKind::image) {
        echo.image = ImImageContent{};
    } else if (held->kind == ImMessageKind::voice) {
        ImVoiceContent voice;
        // A voice draft without voice details still gets a row, with a duration of 0 and the path
        // of its source.
        voice.durationSeconds = held->voice ? held->voice->durationSeconds : 0;
        voice.localPath = held->voice ? held->voice->path : held->source.path;
        voice.size = held->source.size;
        echo.voice = voice;
    } else {
        ImFileContent file;
        file.name = held->source.name;
        file.size = held->source.size;
        file.localPath = held->source.path;
        echo.file = file;
    }
    // m_activeDrafts tracks drafts whose source is still to be released, while m_mediaDrafts finds
    // a draft by its row for retry and removal.
    m_activeDrafts.insert(held);
    m_mediaDrafts.insert(id, held);
    m_messages = mergeMessages({makeImMessage(std::move(echo))});
    touch();
    scrollToBottom();
    // QCoro tasks start running when called, so runMediaSend has normally set m_sending before
    // this method returns.
    spawn(runMediaSend(id, held), QStringLiteral("conversation.media"));
    co_return true;
}

// Used for the first attempt and for retries. Both parameters are taken by value, since a
// reference could dangle once the coroutine is suspended.
QCoro::Task<> ConversationPageState::runMediaSend(QString id, std::shared_ptr<ImMediaDraft> draft)
{
    const Alive alive = m_alive;
    const std::optional<Scope> scope = currentScope();
    if (!scope || m_sending || m_draftsInFlight.contains(draft))
        co_return;
    const qint64 epoch = m_sendEpoch;
    startSendWait();
    // Done on every attempt, so that a retried draft leaves its failed phase before the row is
    // redrawn.
    draft->restart();
    m_draftsInFlight.insert(draft);
    m_inFlightMedia = id;
    m_sending = true;
    touch();

    bool confirmed = false;
    std::exception_ptr failure;
    try {
        co_await m_container.read(chatMessageSenderProvider)->ensureConnected();
        requireScope(this, alive, *scope, false);
        const bool allowed = co_await ensureC2cSendAuthorization();
        if (!*alive)
            co_return;
        if (!allowed) {
            draft->fail();
        } else {
            requireScope(this, alive, *scope, false);
            const std::optional<QString> refused = co_await refreshGroupSendAuthorization();
            requireScope(this, alive, *scope, false);
            // Thrown so that a group refusal takes the same path as a send error: the draft fails,
            // the code is stored and the user is told.
            if (refused)
                throw ImClientException(*refused);
            if (m_sendEpoch == epoch) {
                const std::shared_ptr<ChatMessageSender> sender =
                    m_container.read(chatMessageSenderProvider);
                const Alive owner = alive;
                const Scope sendScope = *scope;
                ImChatClient::UpdateCallback onUpdate = [this, owner, draft, sendScope](
                                                            const ImMediaSendUpdate &update) {
                    // The draft leaves m_draftsInFlight when the attempt ends, so an update
                    // arriving later is ignored instead of changing a finished row.
                    if (!*owner || !isCurrentScope(sendScope) || !m_draftsInFlight.contains(draft))
                        return;
                    if (draft->update(update))
                        touch();
                };
                const ImMessagePtr sent =
                    co_await sender->sendMedia(m_args.conversation, *draft, std::move(onUpdate));
                if (!*alive)
                    co_return;
                if (isCurrentScope(*scope) && m_sendEpoch == epoch) {
                    draft->confirm(sent);
                    confirmed = true;
                    removeFromList(m_messages, id);
                    m_mediaDrafts.remove(id);
                    m_messages = mergeMessages({sent});
                    touch();
                    scrollToBottom();
                }
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    if (failure) {
        const ChatSendFailure classified = classifyChatSendFailure(failure);
        // The draft is marked failed even if scope or epoch has changed, but the stored code and
        // the toast are limited to the list the send belongs to.
        draft->fail(classified.kind == ChatSendFailure::Kind::rejected
                        ? ImMediaFailureCause::rejected
                        : ImMediaFailureCause::error);
        if (isCurrentScope(*scope) && m_sendEpoch == epoch) {
            m_failureCodes.insert(id, classified.code);
            touch();
            co_await showSendFailureAfterRecheck(*scope, failure);
            if (!*alive)
                co_return;
        }
    }

    finishSendWait();
    m_draftsInFlight.erase(draft);
    m_inFlightMedia.reset();
    if (isCurrentScope(*scope)) {
        if (m_sendEpoch == epoch) {
            // Queued echoes are reconciled on a copy of the list, which is put back whole before
            // the same echoes are merged in.
            QList<ImMessagePtr> list = m_messages;
            for (const ImMessagePtr &queued : std::as_const(m_queuedMediaEchoes))
                reconcileMediaEcho(list, queued);
            m_messages = list;
            if (!m_queuedMediaEchoes.isEmpty())
                m_messages = mergeMessages(m_queuedMediaEchoes);
        }
    } else {
        releaseMedia(draft);
    }
    m_sending = false;
    m_queuedMediaEchoes.clear();
    touch();
    // A confirmed image or file no longer needs its source. A confirmed voice message keeps it,
    // and so does a failed draft, which needs it for a retry; releaseIdleMediaSources can free
    // both later. A changed epoch frees the source in any case.
    if (m_sendEpoch != epoch || (confirmed && draft->kind != ImMessageKind::voice))
        releaseMedia(draft);
}

void ConversationPageState::releaseMedia(const std::shared_ptr<ImMediaDraft> &draft)
{
    if (!draft)
        return;
    m_activeDrafts.erase(draft);
    try {
        draft->release();
    } catch (...) {
        // The draft is gone from the page either way; its source frees itself with it.
    }
}

void ConversationPageState::releaseIdleMediaSources()
{
    // Iterates over a copy because releaseMedia erases from m_activeDrafts, which would invalidate
    // the iterator of the running loop. The copy also keeps each draft alive during its release.
    const std::set<std::shared_ptr<ImMediaDraft>> active = m_activeDrafts;
    for (const auto &draft : active) {
        if (!m_draftsInFlight.contains(draft))
            releaseMedia(draft);
    }
}

// ---- local echo actions -----------------------------------------------------------

QList<ConversationEchoAction> ConversationPageState::echoActions(const ImMessagePtr &message) const
{
    QList<ConversationEchoAction> actions;
    if (!message)
        return actions;
    const QString id = message->providerMessageId;
    if (isLocalMediaId(id)) {
        const std::shared_ptr<ImMediaDraft> draft = m_mediaDrafts.value(id);
        if (!draft)
            return actions;
        const bool inFlight = m_draftsInFlight.contains(draft);
        // A retry needs the source, so a released draft does not offer one, and neither does any
        // draft while another send is running.
        if (draft->phase() == ImMediaPhase::failed && !inFlight && !draft->released() && !m_sending)
            actions.append(ConversationEchoAction::retry);
        if (!inFlight)
            actions.append(ConversationEchoAction::removeLocal);
        return actions;
    }
    if (isLocalTextId(id)) {
        // Only a failed text can be retried. An unknown one may already have been delivered, so it
        // offers just removal and copying.
        if (message->delivery == ImMessageDeliveryState::failed && !m_sending)
            actions.append(ConversationEchoAction::retry);
        // The row being sent cannot be removed. With no text in flight, m_inFlightText is empty
        // and differs from every id, so removal is offered.
        if (m_inFlightText != id)
            actions.append(ConversationEchoAction::removeLocal);
        actions.append(ConversationEchoAction::copy);
    }
    return actions;
}

void ConversationPageState::runEchoAction(const ImMessagePtr &message,
                                          ConversationEchoAction action)
{
    // The state may have changed since the actions were offered, for instance because another send
    // has started, so the choice is tested again.
    if (!echoActions(message).contains(action))
        return;
    const QString id = message->providerMessageId;
    if (isLocalMediaId(id)) {
        const std::shared_ptr<ImMediaDraft> draft = m_mediaDrafts.value(id);
        if (action == ConversationEchoAction::retry) {
            spawn(runMediaSend(id, draft), QStringLiteral("conversation.media"));
        } else if (action == ConversationEchoAction::removeLocal) {
            removeFromList(m_messages, id);
            m_mediaDrafts.remove(id);
            touch();
            // Playback stops before the draft's source is released, as the voice being played may
            // come from it. The local draft pointer keeps the object alive after its entry has
            // left m_mediaDrafts.
            stopVoicePlayback();
            releaseMedia(draft);
        }
        return;
    }
    if (action == ConversationEchoAction::retry) {
        spawn(send(message), QStringLiteral("conversation.send"));
    } else if (action == ConversationEchoAction::removeLocal) {
        m_localTextEchoes.remove(id);
        removeFromList(m_messages, id);
        touch();
    }
}

} // namespace orvat
