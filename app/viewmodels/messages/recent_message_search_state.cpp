/*
 * Pages one conversation's history in from the IM client and works out what the search page shows
 * from the messages held in memory. Loads go through runLoad, which extends m_messages and moves
 * m_cursor further back. Results, area and footer are computed from the fields on each call, so a
 * change only has to emit changed(). Private chats pass the guards before a load and again for
 * each message shown.
 */
#include "recent_message_search_state.h"

#include "app/core/errors/api_exception.h"
#include "app/core/errors/format_exception.h"
#include "app/core/platform/platform_providers.h"
#include "app/managers/ov_current_user_controller.h"
#include "app/models/im/im_client_exception.h"
#include "app/services/im/im_chat_client_provider.h"
#include "app/services/im/im_connection_controller.h"
#include "app/session/session_store.h"
#include "app/stores/messages/c2c_guard_state.h"
#include "framework/async/clock.h"
#include "framework/async/spawn.h"

#include <functional>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("chat.history_search");

// Kept for the log and the tests; the page shows its own texts.
QString failureText(const std::exception_ptr &failure)
{
    // Rethrowing is how the type inside an exception_ptr is found; a type not named here gets the
    // general text.
    try {
        std::rethrow_exception(failure);
    } catch (const ImClientException &error) {
        return error.message();
    } catch (const FormatException &error) {
        return error.message();
    } catch (const ApiException &error) {
        return error.message();
    } catch (...) {
        return QStringLiteral("聊天记录加载失败");
    }
}

} // namespace

RecentMessageSearchState::RecentMessageSearchState(ProviderContainer &container,
                                                   ImConversationKey conversation, QObject *parent)
    : QObject(parent)
    , m_container(container)
    , m_conversation(std::move(conversation))
{
    // isCurrent compares the live identity with this copy, so it is taken once and not updated.
    m_identity = m_container.read(sessionIdentityProvider);
    if (const std::optional<OVUser> &user = m_container.read(ovCurrentUserProvider))
        m_openedUserId = user->id();

    const auto moved = [this](const auto &) { sessionMoved(); };
    m_listeners.push_back(m_container.listen(sessionIdentityProvider, moved));
    m_listeners.push_back(m_container.listen(sessionTerminationBarrierProvider, moved));
    // Results hide and come back with the guards without a reload.
    const auto shown = [this](const auto &) { emit changed(); };
    m_listeners.push_back(m_container.listen(c2cGuardSnapshotProvider, shown));
    m_listeners.push_back(m_container.listen(c2cTerminatedPeersProvider, shown));
    m_listeners.push_back(m_container.listen(c2cGuardSyncReadyProvider, shown));
    m_listeners.push_back(m_container.listen(ovCurrentUserProvider, shown));

    spawn(load(), kTag);
}

RecentMessageSearchState::~RecentMessageSearchState() = default;

bool RecentMessageSearchState::isCurrent() const
{
    // A matching identity is not enough: while the barrier is up the session is ending, and
    // nothing may load or show.
    return m_container.read(sessionIdentityProvider) == m_identity &&
           !m_container.read(sessionTerminationBarrierProvider);
}

void RecentMessageSearchState::sessionMoved()
{
    if (!isCurrent()) {
        // m_loading is left alone because a load in progress clears it itself when it ends.
        m_messages.clear();
        m_hasMore = false;
    }
    emit changed();
}

bool RecentMessageSearchState::guardsReady() const
{
    return m_container.read(c2cGuardSyncReadyProvider);
}

void RecentMessageSearchState::setQuery(const QString &query)
{
    // The raw text is compared, so an added space still emits although keyword() stays the same.
    if (query == m_query)
        return;
    m_query = query;
    emit changed();
}

void RecentMessageSearchState::selectFilter(MessageSearchFilter filter)
{
    m_filter = filter;
    emit changed();
    // A kind without a hit among the loaded messages is looked for further back at once. The
    // filter `all` is left out, as its results are empty whenever there is no keyword.
    if (filter != MessageSearchFilter::all && results().isEmpty())
        spawn(load(), kTag);
}

void RecentMessageSearchState::requestLoad()
{
    spawn(load(), kTag);
}

void RecentMessageSearchState::reachedEnd()
{
    // Scrolling would otherwise repeat a failing request over and over; requestLoad has no such
    // check.
    if (!m_error)
        spawn(load(), kTag);
}

QCoro::Task<> RecentMessageSearchState::load()
{
    // The coroutine is static and holds a QPointer, because the object can be destroyed while a
    // page is being read.
    return runLoad(this);
}

QCoro::Task<> RecentMessageSearchState::runLoad(QPointer<RecentMessageSearchState> self)
{
    // m_loading keeps two loads from running together, which would both read from the same cursor.
    if (!self || !self->isCurrent() || self->m_loading || !self->m_hasMore)
        co_return;
    self->m_loading = true;
    self->m_error.reset();
    emit self->changed();

    ProviderContainer &container = self->m_container;
    const ImConversationKey key = self->m_conversation;
    std::exception_ptr failure;
    try {
        if (self->isPrivate()) {
            // Thrown only to reach the handler below, which leads to m_error; no request is sent.
            if (!self->guardsReady())
                throw ImClientException(QStringLiteral("私聊权限尚未同步，请稍后重试"));
            if (!container.read(c2cGuardSnapshotProvider).canOpen(key))
                throw ImClientException(QStringLiteral("该私聊已结束"));
        }
        ImConnectionController &connection = container.read(imConnectionStateProvider.notifier());
        const std::shared_ptr<ImChatClient> client = container.read(imChatClientProvider);
        // A load reads at most 3 pages of 100, so 300 messages. With the filter `all` one page
        // ends it; with another filter it goes on until a page holds a match, so a hit on the
        // second page leaves the third unread.
        for (int page = 0; page < pagesPerLoad; ++page) {
            const std::optional<QString> before = self->m_cursor;
            // Everything is captured by value, the client included, so the read does not depend on
            // this object.
            std::function<QCoro::Task<ImHistoryPage>()> read = [client, key, before] {
                return client->loadHistoryPage(key, before, pageSize);
            };
            const ImHistoryPage history =
                co_await connection.readWhenConnected<ImHistoryPage>(std::move(read));
            // After the wait the object may be gone or the session over, and the page is dropped.
            // In the second case the code after the loop still clears m_loading.
            if (!self || !self->isCurrent())
                break;
            // A cursor equal to the one just sent would fetch the same page without end, so the
            // load fails and m_cursor stays put. On the first page `before` is empty and cannot
            // equal a next id.
            if (history.nextBeforeMessageId && history.nextBeforeMessageId == before)
                throw FormatException(QStringLiteral("历史消息分页未推进"));
            self->m_messages = mergeSearchHistory(self->m_messages, history.messages, key);
            self->m_cursor = history.nextBeforeMessageId;
            self->m_hasMore = history.nextBeforeMessageId.has_value();
            emit self->changed();
            // self is tested again because a slot connected to changed() may have destroyed the
            // object.
            if (!self || !self->m_hasMore || self->m_filter == MessageSearchFilter::all)
                break;
            // Read anew after each page, as the filter may have changed during the wait. The
            // keyword plays no part in when a load stops.
            const MessageSearchFilter filter = self->m_filter;
            const QString keyText = key.value();
            const bool found = std::any_of(
                history.messages.cbegin(), history.messages.cend(), [&](const ImMessagePtr &m) {
                    return m && m->conversationKey.value() == keyText &&
                           m->visibility == ImMessageVisibility::normal &&
                           matchesMessageSearchFilter(*m, filter);
                });
            if (found)
                break;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // A failure after the session ended is not shown, but m_loading is cleared either way, or no
    // later load could start.
    if (failure && self->isCurrent())
        self->m_error = failureText(failure);
    self->m_loading = false;
    emit self->changed();
}

// A group message needs only the current session. A private one also needs synced guards, a guard
// that permits its sending time, and a peer that is not among the terminated ones.
bool RecentMessageSearchState::permitsShown(const ImMessage &message) const
{
    if (!isCurrent())
        return false;
    if (!isPrivate())
        return true;
    if (!guardsReady())
        return false;
    if (!m_container.read(c2cGuardSnapshotProvider).permits(m_conversation, message.sentAt))
        return false;
    return !m_container.read(c2cTerminatedPeersProvider).contains(m_conversation.targetId);
}

QList<ImMessagePtr> RecentMessageSearchState::visible(MessageSearchFilter filter,
                                                      const QString &keyword) const
{
    QList<ImMessagePtr> shown;
    for (const ImMessagePtr &message : m_messages) {
        if (!permitsShown(*message) || message->visibility != ImMessageVisibility::normal ||
            !matchesMessageSearchFilter(*message, filter)) {
            continue;
        }
        // The keyword is ignored for images, so text left in the field does not thin out the image
        // days.
        if (filter != MessageSearchFilter::image && !keyword.isEmpty() &&
            !messageMatchesKeyword(*message, keyword)) {
            continue;
        }
        shown.append(message);
    }
    return shown;
}

QList<ImMessagePtr> RecentMessageSearchState::results() const
{
    // permitsShown would turn down each message anyway; returning here spares the walk through
    // them.
    if (isPrivate() && !guardsReady())
        return {};
    const QString keyword = this->keyword();
    if (keyword.isEmpty() && m_filter == MessageSearchFilter::all)
        return {};
    return visible(m_filter, keyword);
}

QList<MessageSearchDay> RecentMessageSearchState::imageDays() const
{
    if (m_filter != MessageSearchFilter::image)
        return {};
    return groupMessagesByDay(results(), m_zone);
}

// The order of the checks matters. Loading and failure take the area only while no message is
// held; a later page that fails leaves the results in place, and the footer tells of it.
RecentMessageSearchState::Area RecentMessageSearchState::area() const
{
    if (m_loading && m_messages.isEmpty())
        return Area::blank;
    if (m_error && m_messages.isEmpty())
        return Area::failed;
    if (keyword().isEmpty() && m_filter == MessageSearchFilter::all)
        return Area::prompt;
    if (results().isEmpty())
        return Area::noMatch;
    return m_filter == MessageSearchFilter::image ? Area::images : Area::list;
}

QString RecentMessageSearchState::areaText() const
{
    switch (area()) {
    case Area::failed:
        return QStringLiteral("聊天记录加载失败");
    case Area::prompt:
        return QStringLiteral("输入关键词查找聊天记录");
    case Area::noMatch:
        // While older history is unread an empty result is not final, so the text offers to go on.
        return m_hasMore ? QStringLiteral("已加载记录中暂无匹配，可继续加载")
                         : QStringLiteral("未找到相关聊天记录");
    default:
        return {};
    }
}

QString RecentMessageSearchState::heading() const
{
    const QString keyword = this->keyword();
    if (keyword.isEmpty() || m_filter == MessageSearchFilter::image)
        return {};
    return QStringLiteral("以下是含有 “") + keyword + QStringLiteral("” 的聊天记录");
}

RecentMessageSearchState::Footer RecentMessageSearchState::footer() const
{
    // Tested first, because with nothing left to read neither loading nor a retry is worth
    // offering.
    if (!m_hasMore)
        return Footer::end;
    if (m_loading)
        return Footer::loading;
    return m_error ? Footer::failed : Footer::more;
}

QString RecentMessageSearchState::footerText() const
{
    switch (footer()) {
    case Footer::loading:
        return QStringLiteral("正在加载…");
    case Footer::failed:
        return QStringLiteral("加载失败，重试");
    case Footer::more:
        return QStringLiteral("加载更早的记录");
    case Footer::end:
        return QStringLiteral("没有更多可读取的记录");
    }
    // Not reached for a named Footer value; without a default in the switch, a compiler can warn
    // when a value is added.
    return {};
}

QString RecentMessageSearchState::timeLabel(const ImMessage &message) const
{
    // The clock is read on each call, so a label can change with time without changed() being
    // emitted.
    return messageSearchTimeLabel(message.sentAt, m_container.read(clockProvider)->nowUtc(),
                                  m_zone);
}

void RecentMessageSearchState::setTimeZone(const QTimeZone &zone)
{
    m_zone = zone;
    emit changed();
}

} // namespace orvat
