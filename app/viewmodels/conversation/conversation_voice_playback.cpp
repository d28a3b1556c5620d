/*
 * Runs each tap on a voice message as a coroutine that acquires an audio lease, finds the source
 * and hands it to the shared player. Two counters keep overlapping taps apart: m_request tells
 * whether a tap is still the newest, and lease numbers key the leases in m_held. A tap claims its
 * lease just before it drives the player, which makes it m_current; that lease goes back once the
 * player is idle or failed, while unclaimed ones go back when their tap ends. After each wait the
 * shared alive flag is tested before the object is touched, because the page may be gone.
 */
#include "conversation_voice_playback.h"

#include "app/api/im/im_chat_client.h"
#include "app/models/im/im_client_exception.h"
#include "app/models/im/im_message_action_errors.h"
#include "app/services/voice/im_voice_playback_controller.h"
#include "framework/async/spawn.h"

#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>
#include <vector>

namespace orvat {

namespace {

const QString kLogTag = QStringLiteral("im.voice");

QString unqualifiedTypeName(const std::type_info &type)
{
    int status = 0;
    // __cxa_demangle returns a malloc'ed buffer, hence std::free as the deleter. If demangling
    // fails, the raw name from type_info is used.
    const std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    const QString name =
        QString::fromLatin1(status == 0 && demangled ? demangled.get() : type.name());
    // Keeps what follows the last "::", so "std::runtime_error" becomes "runtime_error".
    const qsizetype scope = name.lastIndexOf(QLatin1String("::"));
    return scope >= 0 ? name.mid(scope + 2) : name;
}

// An exception_ptr can't be inspected directly, so the error is rethrown and sorted by the handler
// that catches it.
bool isDamagedVoice(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ImVoiceUnavailableException &) {
        return true;
    } catch (...) {
        return false;
    }
}

bool isLocalMediaEcho(const ImMessage &message)
{
    return message.providerMessageId.startsWith(QStringLiteral("local-media:"));
}

bool holdsAudio(ImVoicePlaybackStatus status)
{
    // Written as an exclusion: a status other than idle and failed keeps the lease, and so would a
    // status added later.
    return status != ImVoicePlaybackStatus::idle && status != ImVoicePlaybackStatus::failed;
}

// The steps of a tap once it holds its lease; `stage` names the one running.
QCoro::Task<> playWithLease(ConversationVoicePlayback *self, std::shared_ptr<bool> alive,
                            std::shared_ptr<ImVoicePlaybackController> controller,
                            std::function<std::shared_ptr<ImMessageActionClient>()> client,
                            std::function<bool()> stillLatest, std::function<void()> claim,
                            ImMessagePtr message, QString *stage)
{
    const QString key = message->providerMessageId;
    const ImVoicePlaybackState &current = self->state();
    if (current.messageKey == key && (current.status == ImVoicePlaybackStatus::playing ||
                                      current.status == ImVoicePlaybackStatus::paused)) {
        *stage = QStringLiteral("toggle");
        const ImVoiceContent voice = message->voice.value_or(ImVoiceContent{});
        // Claimed before the player is driven, so the earlier playback's lease goes back only when
        // this one already stands in for it and the audio stays held throughout.
        claim();
        co_await controller->toggle(key, voice);
        co_return;
    }
    ImVoiceContent source;
    if (isLocalMediaEcho(*message)) {
        // Still uploading: its own file is what there is to play.
        source = message->voice.value_or(ImVoiceContent{});
    } else {
        *stage = QStringLiteral("resolve");
        // A missing client is thrown as an error so that it takes the same path as a failed
        // resolve: toggleFor logs it with stage "resolve" and shows the toast.
        const std::shared_ptr<ImMessageActionClient> actions = client ? client() : nullptr;
        if (!actions)
            throw ImClientException(QStringLiteral("聊天服务暂不可用"));
        source = co_await actions->resolveVoicePlaybackSource(message);
        // The alive flag comes first because stillLatest uses the page's object. A tap that gives
        // up here has not claimed its lease, so toggleFor releases it.
        if (!*alive || !stillLatest())
            co_return;
    }
    *stage = QStringLiteral("play");
    claim();
    co_await controller->toggle(key, source);
}

} // namespace

ConversationVoicePlayback::ConversationVoicePlayback(Sources sources, QObject *parent)
    : QObject(parent)
    , m_sources(std::move(sources))
{
    m_states = m_sources.controller->states().listen([this](const ImVoicePlaybackState &state) {
        // Leases are settled before the signal goes out, so a listener that reads heldLeases()
        // sees the count that fits the new state.
        followPlayer();
        emit stateChanged(state);
    });
}

ConversationVoicePlayback::~ConversationVoicePlayback()
{
    *m_alive = false;
    // The flag is already false, so a coroutine that resumes later returns without using this
    // object. The subscription is cancelled before the player is stopped, so the stop can't call
    // back into an object being destroyed.
    ++m_request;
    m_states.cancel();
    // A page that goes while its voice message sounds silences it; another
    // page's playback is left alone.
    if (!m_held.empty())
        spawn(m_sources.controller->stop(), QStringLiteral("conversation.voice.stop"),
              m_sources.logger);
    for (const auto &held : std::exchange(m_held, {}))
        held.second.release();
    m_current.reset();
}

const ImVoicePlaybackState &ConversationVoicePlayback::state() const
{
    return m_sources.controller->state();
}

bool ConversationVoicePlayback::isLatest(quint64 request, const ConversationVoiceScope &scope) const
{
    // Both must hold: no newer tap or stop has raised m_request, and the scope is still the one
    // the tap began with.
    if (request != m_request)
        return false;
    const std::optional<ConversationVoiceScope> now =
        m_sources.scope ? m_sources.scope() : std::nullopt;
    return now && *now == scope;
}

void ConversationVoicePlayback::claim(quint64 lease)
{
    // The new number is stored first. With lease 4 current, claim(5) makes 5 current and then
    // releases 4, and release leaves m_current alone because it no longer equals 4.
    const std::optional<quint64> previous = std::exchange(m_current, lease);
    if (previous && *previous != lease)
        release(*previous);
}

void ConversationVoicePlayback::release(quint64 lease)
{
    // May be called twice for the same number: once the lease is out of m_held, the second call
    // finds nothing and returns.
    if (m_current == lease)
        m_current.reset();
    const auto held = m_held.find(lease);
    if (held == m_held.end())
        return;
    // Out of the set first: a lease is given back once.
    const ImMessageSoundAudioLease given = held->second;
    m_held.erase(held);
    given.release();
}

void ConversationVoicePlayback::followPlayer()
{
    // Touches only the claimed lease. Taps that are still resolving hold theirs unclaimed, so an
    // idle player does not take them away.
    if (m_current && !holdsAudio(state().status))
        release(*m_current);
}

void ConversationVoicePlayback::reportFailure(const QString &stage, const std::exception_ptr &error)
{
    m_sources.logger.log(kLogTag, QStringLiteral("IM voice playback failed: stage=") + stage +
                                      QStringLiteral(", ") + failureSummary(error));
    emit toast(isDamagedVoice(error) ? damagedText() : unavailableText());
}

QCoro::Task<> ConversationVoicePlayback::toggle(ImMessagePtr message)
{
    // The coroutine is static and gets its own copy of the alive flag, which stays readable after
    // this object is destroyed; a member coroutine would have only `this`.
    return toggleFor(this, m_alive, std::move(message));
}

QCoro::Task<> ConversationVoicePlayback::toggleFor(ConversationVoicePlayback *self, Alive alive,
                                                   ImMessagePtr message)
{
    const std::optional<ConversationVoiceScope> scope =
        self->m_sources.scope ? self->m_sources.scope() : std::nullopt;
    if (!scope || !message)
        co_return;
    // Counted up only after the checks above, so a tap without a scope or message does not
    // overtake one that is running.
    const quint64 request = ++self->m_request;
    std::optional<quint64> lease;
    QString stage = QStringLiteral("acquire");
    std::exception_ptr failure;
    try {
        QCoro::Task<ImMessageSoundAudioLease> acquiring = self->m_sources.audio->acquire();
        const ImMessageSoundAudioLease acquired = co_await std::move(acquiring);
        if (!*alive) {
            // This lease never entered m_held, so the destructor could not have returned it and it
            // has to be released here.
            acquired.release();
            co_return;
        }
        if (!self->isLatest(request, *scope)) {
            acquired.release();
        } else {
            const quint64 number = ++self->m_leaseNumbers;
            lease = number;
            self->m_held.emplace(number, acquired);
            const ConversationVoiceScope tapScope = *scope;
            // `stage` is passed by pointer into this coroutine's frame. That holds because this
            // coroutine waits for playWithLease to finish before going on.
            QCoro::Task<> playing = playWithLease(
                self, alive, self->m_sources.controller, self->m_sources.client,
                [self, request, tapScope] { return self->isLatest(request, tapScope); },
                [self, number] { self->claim(number); }, message, &stage);
            co_await std::move(playing);
        }
    } catch (...) {
        // Only stored here: reporting uses `self`, which must wait for the alive check below.
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    // A tap that was overtaken or whose scope changed fails silently, so no toast appears for
    // something the user has moved on from.
    if (failure && self->isLatest(request, *scope))
        self->reportFailure(stage, failure);
    // The player may have ended or failed while the tap was waiting, so the claimed lease is
    // checked once more. The line after returns a lease that was never claimed; if it already went
    // back, release does nothing.
    self->followPlayer();
    if (lease && self->m_current != lease)
        self->release(*lease);
}

QCoro::Task<> ConversationVoicePlayback::stop()
{
    return stopFor(this, m_alive);
}

QCoro::Task<> ConversationVoicePlayback::stopFor(ConversationVoicePlayback *self, Alive alive)
{
    // Makes running taps outdated, so one that is still acquiring or resolving won't start
    // playback after the stop.
    ++self->m_request;
    // The numbers are copied because m_held can change during the wait. A lease that a newer tap
    // takes meanwhile is not in the copy and stays held.
    std::vector<quint64> copied;
    for (const auto &held : self->m_held)
        copied.push_back(held.first);
    const std::shared_ptr<ImVoicePlaybackController> controller = self->m_sources.controller;
    try {
        QCoro::Task<> stopping = controller->stop();
        co_await std::move(stopping);
    } catch (...) {
        // The leases go back all the same.
    }
    // Gone: every lease went back with the page.
    if (!*alive)
        co_return;
    for (const quint64 number : copied)
        self->release(number);
}

QString ConversationVoicePlayback::failureSummary(const std::exception_ptr &error)
{
    try {
        // Handlers run from specific to general. Only the first two add details; another
        // std::exception gives just its dynamic type name, and anything else "unknown".
        std::rethrow_exception(error);
    } catch (const ImVoicePlaybackException &e) {
        return QStringLiteral("error=ImVoicePlaybackException, ") + e.diagnostic();
    } catch (const ImClientException &e) {
        // Both values go into one arg() call, so a percent sign in the first is not taken for a
        // placeholder.
        return QStringLiteral("error=ImClientException, sdkCode=%1, kind=%2")
            .arg(e.code() ? QString::number(*e.code()) : QStringLiteral("null"),
                 imFailureKindName(e.kind()));
    } catch (const std::exception &e) {
        return QStringLiteral("error=") + unqualifiedTypeName(typeid(e));
    } catch (...) {
        return QStringLiteral("error=unknown");
    }
}

} // namespace orvat
