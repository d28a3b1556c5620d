/*
 * Plays an IM client and its presence transport from scripts, without any service. Every
 * asynchronous call first records its name, a detail string and the virtual time, then takes the
 * oldest outcome queued under its name, if there is one, and plays it as a delay, a hang or an
 * error. What it answers afterwards comes from fields the test sets, such as messages and
 * conversations. An outcome has to be queued before the call it is meant for; a delay ends when
 * the shared clock is advanced, a hang when releaseHung() is called. Logins and dispose() also
 * drive the connection state stream.
 */
#include "fake_im_chat_client.h"

namespace orvat::test {

namespace {

using namespace std::chrono_literals;

std::chrono::milliseconds nowOf(const Clock &clock)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock.monotonic());
}

// Each method has its own queue, first in, first out, and one call uses up one outcome. No value
// means that nothing is scripted and the call goes straight on to its normal answer.
std::optional<FakeImOutcome> take(QHash<QString, std::deque<FakeImOutcome>> &outcomes,
                                  const QString &method)
{
    auto it = outcomes.find(method);
    if (it == outcomes.end() || it->empty())
        return std::nullopt;
    FakeImOutcome outcome = it->front();
    it->pop_front();
    return outcome;
}

// The parts are played in a fixed order, delay, then hang, then error, so one outcome can combine
// them: a failure with a 10 ms delay is thrown only once the clock has moved 10 ms. The arguments
// are taken by value so that the coroutine owns them while it is suspended.
QCoro::Task<> playOutcome(std::shared_ptr<Clock> clock, FakeImOutcome outcome,
                          SharedTask<> released)
{
    if (outcome.delay > 0ms)
        co_await clock->sleep(outcome.delay);
    if (outcome.hang)
        co_await released;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
}

// Every sent message carries the same id, "sent-1", so two sends in one test cannot be told apart
// by id, only by key, text or kind.
ImMessagePtr sentMessage(const ImConversationKey &key, const QString &text, ImMessageKind kind)
{
    ImMessage message;
    message.providerMessageId = QStringLiteral("sent-1");
    message.conversationKey = key;
    message.text = text;
    message.mine = true;
    message.kind = kind;
    return makeImMessage(message);
}

} // namespace

// --- Presence ---

FakeImPresenceTransport::FakeImPresenceTransport(std::shared_ptr<Clock> clock)
    : m_clock(std::move(clock))
{}

// Outcomes queue up behind earlier ones for the same method. The name must match the one the call
// records, character by character, or the outcome is never played.
void FakeImPresenceTransport::script(const QString &method, FakeImOutcome outcome)
{
    m_outcomes[method].push_back(std::move(outcome));
}

// The call is recorded before the first wait, so a test sees it even while it hangs or after it
// fails. Everything needed from the transport is read before the suspension.
QCoro::Task<> FakeImPresenceTransport::perform(FakeImPresenceTransport *self, QString method,
                                               QString userId)
{
    self->calls.append({method, userId, nowOf(*self->m_clock)});
    if (auto outcome = take(self->m_outcomes, method))
        co_await playOutcome(self->m_clock, *outcome, self->m_hangRelease.task());
}

QCoro::Task<ImUserPresence> FakeImPresenceTransport::query(QString userId)
{
    co_await perform(this, QStringLiteral("query"), userId);
    co_return presence;
}

QCoro::Task<> FakeImPresenceTransport::subscribe(QString userId)
{
    return perform(this, QStringLiteral("subscribe"), userId);
}

QCoro::Task<> FakeImPresenceTransport::unsubscribe(QString userId)
{
    return perform(this, QStringLiteral("unsubscribe"), userId);
}

// --- Client ---

FakeImChatClient::FakeImChatClient(std::shared_ptr<Clock> clock)
    : presence(std::make_shared<FakeImPresenceTransport>(clock))
    , m_clock(std::move(clock))
{}

// Works like the presence transport's script(), but with a separate set of queues: an outcome
// queued here has no effect on presence calls.
void FakeImChatClient::script(const QString &method, FakeImOutcome outcome)
{
    m_outcomes[method].push_back(std::move(outcome));
}

// The error is copied into the outcome, so the caller's object may go away before the call is
// made.
void FakeImChatClient::failNext(const QString &method, const ImClientException &error,
                                std::chrono::milliseconds after)
{
    script(method, FakeImOutcome{after, false, std::make_exception_ptr(error)});
}

// Hangs without a time limit: advancing the clock does not end it, only releaseHung() does.
void FakeImChatClient::hangNext(const QString &method)
{
    script(method, FakeImOutcome{0ms, true, nullptr});
}

// After the delay the call succeeds as usual. The delay runs on the virtual clock and begins when
// the call is made, not when it is scripted.
void FakeImChatClient::delayNext(const QString &method, std::chrono::milliseconds delay)
{
    script(method, FakeImOutcome{delay, false, nullptr});
}

// Lets go of every hung call at once, whatever its method, including those of the presence
// transport.
void FakeImChatClient::releaseHung()
{
    // The fresh source is in place before the old one is completed, so a call that hangs from then
    // on waits for the next release instead of passing straight through.
    std::exchange(m_hangRelease, SharedTaskSource<>()).setDone();
    presence->releaseHung();
}

QStringList FakeImChatClient::methods() const
{
    QStringList out;
    for (const auto &call : calls)
        out.append(call.method);
    return out;
}

// Counts calls that have started, including those that failed or still hang, so a test can wait
// for a read to be under way.
int FakeImChatClient::count(const QString &method) const
{
    return int(methods().count(method));
}

// With nothing scripted this ends without a wait. The detail is the call's argument in short text
// form, for tests to compare.
QCoro::Task<> FakeImChatClient::perform(QString method, QString detail)
{
    calls.append({method, detail, nowOf(*m_clock)});
    if (auto outcome = take(m_outcomes, method))
        co_await playOutcome(m_clock, *outcome, m_hangRelease.task());
}

// Shared by the three ways to log in, which differ only in the recorded name. Connected is
// reported after the outcome has played, so a scripted error leaves connecting as the last state
// and a hang holds it there. With reportsLoginStates off, no state is reported here.
QCoro::Task<> FakeImChatClient::login(QString method, ImSession session)
{
    if (reportsLoginStates)
        m_states.add(ImConnectionState::connecting);
    co_await perform(method, session.imUserId);
    if (reportsLoginStates)
        m_states.add(ImConnectionState::connected);
}

QCoro::Task<> FakeImChatClient::initialize(ImSession session)
{
    return login(QStringLiteral("initialize"), std::move(session));
}

QCoro::Task<> FakeImChatClient::reauthenticate(ImSession session)
{
    return login(QStringLiteral("reauthenticate"), std::move(session));
}

QCoro::Task<> FakeImChatClient::resetAndLogin(ImSession session)
{
    return login(QStringLiteral("resetAndLogin"), std::move(session));
}

QCoro::Task<ImSdkLoginStatus> FakeImChatClient::getLoginStatus()
{
    co_await perform(QStringLiteral("getLoginStatus"), QString());
    co_return loginStatus;
}

QCoro::Task<> FakeImChatClient::logout()
{
    return perform(QStringLiteral("logout"), {});
}

// The streams close only after the outcome, so a scripted failure leaves them open.
QCoro::Task<> FakeImChatClient::dispose()
{
    co_await perform(QStringLiteral("dispose"), QString());
    m_states.close();
    m_events.close();
}

// The limit is not applied to the answer, only recorded: a limit of 20 for "c2c:u1" gives the
// detail "c2c:u1#20".
QCoro::Task<QList<ImMessagePtr>> FakeImChatClient::loadMessages(ImConversationKey key, int limit)
{
    co_await perform(QStringLiteral("loadMessages"),
                     key.value() + QLatin1Char('#') + QString::number(limit));
    // Copied into a local so that the return cannot move the field's content away and leave the
    // next call with an empty list.
    const QList<ImMessagePtr> answer = messages;
    co_return answer;
}

// An absent position is recorded as empty text, as in "c2c:u1<". The same messages are answered
// for each position, so a test that pages must change the field between calls.
QCoro::Task<ImHistoryPage> FakeImChatClient::loadHistoryPage(ImConversationKey key,
                                                             std::optional<QString> before, int)
{
    co_await perform(QStringLiteral("loadHistoryPage"),
                     key.value() + QLatin1Char('<') + before.value_or(QString()));
    co_return ImHistoryPage{messages, std::nullopt};
}

// The sequence numbers are neither recorded nor used to filter: the whole messages field is the
// answer.
QCoro::Task<QList<ImMessagePtr>>
FakeImChatClient::loadGroupMessagesBySequence(ImConversationKey key, QList<qint64>)
{
    co_await perform(QStringLiteral("loadGroupMessagesBySequence"), key.value());
    const QList<ImMessagePtr> answer = messages;
    co_return answer;
}

QCoro::Task<> FakeImChatClient::markConversationRead(ImConversationKey key)
{
    return perform(QStringLiteral("markConversationRead"), key.value());
}

// The update callback is not called and the text is not recorded; it appears only in the returned
// message.
QCoro::Task<ImMessagePtr> FakeImChatClient::sendTrackedText(ImConversationKey key, QString text,
                                                            UpdateCallback, ImSendOptions)
{
    co_await perform(QStringLiteral("sendTrackedText"), key.value());
    co_return sentMessage(key, text, ImMessageKind::text);
}

// The source's name becomes the message text, and the kind is taken from the draft rather than
// fixed as in sendImage() and sendFile().
QCoro::Task<ImMessagePtr> FakeImChatClient::sendMedia(ImConversationKey key, ImMediaDraft draft,
                                                      UpdateCallback)
{
    co_await perform(QStringLiteral("sendMedia"), key.value());
    co_return sentMessage(key, draft.source.name, draft.kind);
}

QCoro::Task<ImMessagePtr> FakeImChatClient::sendImage(ImConversationKey key, ImBinarySource source,
                                                      UpdateCallback)
{
    co_await perform(QStringLiteral("sendImage"), key.value());
    co_return sentMessage(key, source.name, ImMessageKind::image);
}

QCoro::Task<ImMessagePtr> FakeImChatClient::sendFile(ImConversationKey key, ImBinarySource source,
                                                     UpdateCallback)
{
    co_await perform(QStringLiteral("sendFile"), key.value());
    co_return sentMessage(key, source.name, ImMessageKind::file);
}

// Fails even with nothing scripted. A scripted error is thrown first and so takes the place of
// this one.
QCoro::Task<ImMessagePtr> FakeImChatClient::sendVoice(ImConversationKey key, ImVoiceRecording)
{
    co_await perform(QStringLiteral("sendVoice"), key.value());
    throw ImClientException(QStringLiteral("当前平台不支持发送语音消息"));
}

// Returns nothing to wait for, so it records the call directly and plays no outcome, even if one
// is queued under its name.
void FakeImChatClient::setGroupReadReceiptsEnabled(QString providerGroupId, bool enabled)
{
    calls.append({QStringLiteral("setGroupReadReceiptsEnabled"),
                  providerGroupId + (enabled ? QStringLiteral("=on") : QStringLiteral("=off")),
                  nowOf(*m_clock)});
}

// The list is read after the outcome has played. A test can therefore change conversations while
// the call hangs, and the released call answers with the changed list.
QCoro::Task<QList<ImConversation>> FakeImChatClient::loadConversations()
{
    co_await perform(QStringLiteral("loadConversations"), QString());
    const QList<ImConversation> answer = conversations;
    co_return answer;
}

// Only records the request. The conversations field keeps the row, so the next read still returns
// it unless the test takes it out.
QCoro::Task<> FakeImChatClient::removeConversationFromList(ImConversationKey key)
{
    return perform(QStringLiteral("removeConversationFromList"), key.value());
}

// A null message is accepted and recorded with an empty detail.
QCoro::Task<> FakeImChatClient::revokeMessage(ImMessagePtr message)
{
    return perform(QStringLiteral("revokeMessage"),
                   message ? message->providerMessageId : QString());
}

QCoro::Task<> FakeImChatClient::deleteMessageLocally(ImMessagePtr message)
{
    return perform(QStringLiteral("deleteMessageLocally"),
                   message ? message->providerMessageId : QString());
}

// A null message and a message without a file both give an empty file content, not an error.
QCoro::Task<ImFileContent> FakeImChatClient::resolveFileOpenSource(ImMessagePtr message)
{
    co_await perform(QStringLiteral("resolveFileOpenSource"),
                     message ? message->providerMessageId : QString());
    co_return message && message->file ? *message->file : ImFileContent{};
}

QCoro::Task<ImVoiceContent> FakeImChatClient::resolveVoicePlaybackSource(ImMessagePtr message)
{
    co_await perform(QStringLiteral("resolveVoicePlaybackSource"),
                     message ? message->providerMessageId : QString());
    co_return message && message->voice ? *message->voice : ImVoiceContent{};
}

// Answers with no receipts whatever the ids are; they are recorded joined by commas.
QCoro::Task<QList<ImGroupReadReceipt>> FakeImChatClient::loadGroupReadReceipts(QStringList ids)
{
    co_await perform(QStringLiteral("loadGroupReadReceipts"), ids.join(QLatin1Char(',')));
    co_return QList<ImGroupReadReceipt>();
}

QCoro::Task<> FakeImChatClient::reportGroupReadReceipts(QStringList ids)
{
    return perform(QStringLiteral("reportGroupReadReceipts"), ids.join(QLatin1Char(',')));
}

// The detail joins message id and cursor, as in "m1@0". The answer is the same memberless page for
// each cursor.
QCoro::Task<ImGroupReadMemberPage> FakeImChatClient::loadGroupReadMembers(ImMessagePtr message,
                                                                          QString cursor, bool)
{
    co_await perform(QStringLiteral("loadGroupReadMembers"),
                     (message ? message->providerMessageId : QString()) + QLatin1Char('@') +
                         cursor);
    co_return ImGroupReadMemberPage{{}, QStringLiteral("0"), true};
}

QCoro::Task<QHash<QString, bool>> FakeImChatClient::loadConversationPinStates()
{
    co_await perform(QStringLiteral("loadConversationPinStates"), QString());
    const QHash<QString, bool> states = pinStates; // co_return would move the member out
    co_return states;
}

QCoro::Task<> FakeImChatClient::setConversationPinned(ImConversationKey key, bool pinned)
{
    return perform(QStringLiteral("setConversationPinned"),
                   key.value() + (pinned ? QStringLiteral("=on") : QStringLiteral("=off")));
}

QCoro::Task<> FakeImChatClient::setC2cNotificationsEnabled(bool enabled, QString peer)
{
    return perform(QStringLiteral("setC2cNotificationsEnabled"),
                   peer + (enabled ? QStringLiteral("=on") : QStringLiteral("=off")));
}

// The cursor is noted before the outcome plays, so a call that fails or hangs still counts. A
// failed call takes no entry from cleanupResults, which leaves that entry for the retry. Once the
// queue is empty, the same default result is given each time.
QCoro::Task<ImLocalC2cCleanupResult>
FakeImChatClient::cleanLocalC2cBefore(ImConversationKey key, QDateTime,
                                      std::optional<QString> cursor)
{
    cleanupCursors.append(cursor);
    co_await perform(QStringLiteral("cleanLocalC2cBefore"), key.value());
    if (cleanupResults.empty())
        co_return ImLocalC2cCleanupResult{true, std::nullopt};
    const ImLocalC2cCleanupResult next = cleanupResults.front();
    cleanupResults.pop_front();
    co_return next;
}

// Records the id as it was passed but answers with it trimmed: " g1 " is recorded with its spaces
// and comes back as "g1".
QCoro::Task<ImCreatedGroup> FakeImChatClient::createGroup(ImGroupCreationRequest request)
{
    co_await perform(QStringLiteral("createGroup"), request.providerGroupId);
    co_return ImCreatedGroup{request.providerGroupId.trimmed()};
}

QCoro::Task<> FakeImChatClient::updateSelfProfile(std::optional<QString> avatarUrl,
                                                  QString nickname)
{
    return perform(QStringLiteral("updateSelfProfile"),
                   nickname + QLatin1Char('|') + avatarUrl.value_or(QStringLiteral("<none>")));
}

// Each call hands out the same transport, so scripts and recorded calls on presence apply
// whichever caller opened it.
std::shared_ptr<ImPresenceTransport> FakeImChatClient::openPresenceTransport()
{
    calls.append({QStringLiteral("openPresenceTransport"), {}, nowOf(*m_clock)});
    return presence;
}

} // namespace orvat::test
