/*
 * Connects a group conversation to the shared capture coordinator by registering the page as a
 * surface, and rereads its recent messages once the capture context is known.
 * prepareCaptureContext fetches the context, retries with growing delays when there is none,
 * registers the surface and then starts rehydrateCaptureMessages. After each await the code checks
 * the shared alive flag and the scope's generation, because the page may have closed or moved to
 * another scope. One flag per coroutine keeps two runs from overlapping.
 */
#include "app/services/capture/group_capture_coordinator.h"
#include "app/services/im/im_chat_client_provider.h"
#include "app/services/im/im_connection_controller.h"
#include "conversation_group_context.h"
#include "conversation_page_state.h"
#include "engine/app_lifecycle.h"
#include "framework/async/clock.h"
#include "framework/async/spawn.h"

#include <QUuid>

namespace orvat {

namespace {
constexpr int kRehydrateLimit = 100;
} // namespace

void ConversationGroupContext::takeCaptureCoordinator()
{
    // The id is unique to this context, so two pages open on the same group hold separate
    // registrations. Outside groups m_capture stays null, and the other methods test for that.
    m_captureSurfaceId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (m_page.isGroup())
        m_capture = m_container.read(groupCaptureCoordinatorProvider);
}

void ConversationGroupContext::releaseCaptureSurface()
{
    // The timer goes first, so that no retry can register the surface again. After the reset,
    // later visibility changes and preparations do nothing.
    m_captureRetryTimer.cancel();
    if (m_capture)
        m_capture->unregisterSurface(m_captureSurfaceId);
    m_capture.reset();
}

bool ConversationGroupContext::captureSurfaceVisible() const
{
    // The alive flags come first so that the page's members are read only while both objects are
    // in use.
    return *m_alive && *m_page.m_alive && !m_page.m_loading && !m_page.m_error &&
           m_page.currentScope() && m_page.m_routeCurrent;
}

void ConversationGroupContext::captureSurfaceVisibilityChanged()
{
    if (m_capture)
        m_capture->surfaceVisibilityChanged();
}

QCoro::Task<> ConversationGroupContext::prepareCaptureContext(bool refresh)
{
    if (m_page.m_recovering || m_page.groupEndText())
        co_return;
    // A lifecycle not known yet counts as resumed; otherwise the first preparation would wait for
    // a lifecycle event.
    const bool resumed = !m_page.m_lifecycle || *m_page.m_lifecycle == AppLifecycleState::Resumed;
    if (!*m_alive || !m_page.m_routeCurrent || !resumed)
        co_return;
    const auto scope = m_page.currentScope();
    if (!m_capture || chatGroupId() <= 0 || !scope || m_capturePreparing ||
        (m_capturePrepared && !refresh))
        co_return;

    // Copied because this object may be gone after the await: the shared flag can still be read
    // then, and the coordinator stays alive for the duration of the call.
    const Alive alive = m_alive;
    const qint64 generation = scope->generation;
    const std::shared_ptr<GroupCaptureCoordinator> coordinator = m_capture;
    m_capturePreparing = true;
    m_captureRetryTimer.cancel();
    std::optional<GroupCaptureContext> context;
    try {
        context =
            co_await coordinator->prepareContext(chatGroupId(), m_page.conversation().targetId);
    } catch (...) {
        // Without this reset the flag would stay set after a failure and block each later
        // preparation.
        if (*alive)
            m_capturePreparing = false;
        throw;
    }
    if (!*alive)
        co_return;
    const auto now = m_page.currentScope();
    // The context belongs to the scope it was asked for, so under another generation it is dropped
    // and the flag freed for a new attempt.
    if (!now || now->generation != generation) {
        m_capturePreparing = false;
        co_return;
    }
    if (!context) {
        if (!m_page.m_error && m_captureRetries < kCaptureRetries) {
            // The delay doubles with each retry: counts 0, 1 and 2 give 1, 2 and 4 seconds, as
            // long as the count is below kCaptureRetries. A success sets the count back to 0.
            const std::chrono::seconds delay(1 << m_captureRetries);
            ++m_captureRetries;
            m_captureRetryTimer = m_page.clock()->singleShot(delay, [this, alive] {
                // The conditions are checked again because the page may have closed, failed, been
                // covered or gone to the background during the delay. A retry skipped here does
                // not arm another timer.
                if (!*alive || m_page.m_error || !m_page.m_routeCurrent)
                    return;
                if (m_page.m_lifecycle && *m_page.m_lifecycle != AppLifecycleState::Resumed)
                    return;
                spawn(prepareCaptureContext(true), QStringLiteral("conversation.capture"));
            });
        }
        m_capturePreparing = false;
        co_return;
    }
    const bool preparedBefore = m_capturePrepared;
    m_capturePrepared = true;
    m_captureRetries = 0;
    // On a refresh the surface is already registered under this id, so the old registration is
    // removed before the new context is put in.
    coordinator->unregisterSurface(m_captureSurfaceId);
    coordinator->registerSurface(m_captureSurfaceId, *context,
                                 [this, alive] { return *alive && captureSurfaceVisible(); });
    if (!preparedBefore || refresh) {
        m_captureRehydrationRequested = true;
        spawn(rehydrateCaptureMessages(), QStringLiteral("conversation.capture"));
    }
    m_capturePreparing = false;
}

void ConversationGroupContext::startCaptureRehydration()
{
    m_captureRehydrationRequested = true;
    spawn(rehydrateCaptureMessages(), QStringLiteral("conversation.capture"));
}

QCoro::Task<> ConversationGroupContext::rehydrateCaptureMessages()
{
    // Returning early leaves m_captureRehydrationRequested set, so a request made while the page
    // is loading is taken up by a later call.
    if (m_page.groupEndText() || m_page.m_recovering || !m_captureRehydrationRequested ||
        m_captureRehydrating || m_page.m_loading || m_page.m_error)
        co_return;
    const auto scope = m_page.currentScope();
    if (!scope)
        co_return;
    const Alive alive = m_alive;
    const qint64 generation = scope->generation;
    // The mark is cleared before the read, not after it, so a request that arrives during the read
    // is not erased.
    m_captureRehydrationRequested = false;
    m_captureRehydrating = true;
    std::exception_ptr failure;
    try {
        ImConnectionController &connection = m_container.read(imConnectionStateProvider.notifier());
        const std::shared_ptr<ImChatClient> client = m_container.read(imChatClientProvider);
        const ImConversationKey key = m_page.conversation();
        // Captures the client and the key by value and not this object, so the read can be run
        // even after the context is gone.
        std::function<QCoro::Task<QList<ImMessagePtr>>()> read = [client, key] {
            return client->loadMessages(key, kRehydrateLimit);
        };
        const QList<ImMessagePtr> loaded =
            co_await connection.readWhenConnected<QList<ImMessagePtr>>(std::move(read));
        if (*alive) {
            const auto now = m_page.currentScope();
            if (now && now->generation == generation) {
                // Read again now that the context can tell trusted notices.
                m_page.m_messages = m_page.mergeMessages(loaded);
                m_page.touch();
            }
        }
    } catch (...) {
        // Held back so that the running flag is cleared on success and failure alike before the
        // exception goes on to the caller.
        failure = std::current_exception();
    }
    if (*alive)
        m_captureRehydrating = false;
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace orvat
