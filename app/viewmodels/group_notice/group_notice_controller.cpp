/*
 * Keeps the pending, processed and removed sections of the group notices and applies decisions on
 * join applications. build() loads the three first pages; later, refreshes, further pages and
 * decisions each copy the current state, change the copy and publish it with setValue(). Since
 * requests overlap, a result is accepted only if the controller is alive and open, the session key
 * is unchanged and, for section loads, its generation is still the latest. Disposal runs close(),
 * which cancels the tokens and makes outstanding generations out of date.
 */
#include "group_notice_controller.h"

#include "app/api/chat_group/network_group_notice_repository.h"
#include "app/api/client/request_ids.h"
#include "app/core/errors/api_exception.h"
#include "app/core/errors/format_exception.h"
#include "app/services/chat_group/chat_group_membership_refresh.h"
#include "app/session/session_store.h"
#include "app/stores/messages/message_center_summary_controller.h"
#include "framework/async/spawn.h"

#include <algorithm>
#include <type_traits>

namespace orvat {

namespace {

using Application = ManagedGroupApplicationNotice;
using Removal = ManagedGroupRemovalNotice;

GroupNoticeSessionKey keyOf(const SessionState &session)
{
    return GroupNoticeSessionKey{session.userId, session.generation, session.isAuthenticated()};
}

// T chooses between the removal list and the application lists. For Removal the section argument
// is ignored, and for Application anything but pending means processed, so callers must pair T and
// section correctly, as refreshOne() and loadMore() do.
template <typename T>
GroupNoticeSectionState<T> &sectionIn(GroupNoticeState &state, GroupNoticeSection section)
{
    if constexpr (std::is_same_v<T, Removal>) {
        return state.removed;
    } else {
        return section == GroupNoticeSection::pending ? state.pending : state.processed;
    }
}

template <typename T>
const GroupNoticeSectionState<T> &sectionIn(const GroupNoticeState &state,
                                            GroupNoticeSection section)
{
    // The cast only reuses the choice made above; nothing is written, and the result is const
    // again.
    return sectionIn<T>(const_cast<GroupNoticeState &>(state), section);
}

// Not a coroutine itself: it hands back the repository's task, so the caller must keep the
// repository alive until that task ends. No cursor asks for the first page.
template <typename T>
QCoro::Task<GroupNoticePage<T>>
fetchPage(const std::shared_ptr<NetworkGroupNoticeRepository> &repository,
          GroupNoticeSection section, std::optional<QString> cursor, CancellationToken token)
{
    if constexpr (std::is_same_v<T, Removal>) {
        return repository->fetchRemovalNotices(std::move(cursor), token);
    } else {
        return repository->fetchApplicationNotices(section, std::move(cursor), token);
    }
}

// Expects a non-null exception. An ApiException speaks for itself, and everything else gets the
// general loading text.
QString errorTextOf(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &error) {
        return error.message();
    } catch (...) {
        return GroupNoticeController::loadFailedText();
    }
}

// A first page as a whole section: repeated ids shown once, the total the
// number of items when the server gives none.
template <typename T>
GroupNoticeSectionState<T> sectionFromFirstPage(const GroupNoticePage<T> &page, qint64 epoch)
{
    GroupNoticeSectionState<T> section;
    QSet<qint64> seen;
    for (const T &item : page.items) {
        // The first occurrence wins. Ids 7, 9, 7 become the items 7 and 9, with a total of 2 if
        // the page gives none.
        if (seen.contains(item.id))
            continue;
        seen.insert(item.id);
        section.items.append(item);
    }
    section.nextCursor = page.nextCursor;
    section.hasMore = page.hasMore;
    section.totalCount = page.totalCount.value_or(section.items.size());
    section.epoch = epoch;
    return section;
}

// Any one of the three signs is enough, and a status or code that is not set equals none of them.
bool isDecisionConflict(const ApiException &error)
{
    return error.statusCode() == 409 || error.code() == 40901 || error.code() == 40904;
}

qint64 sortTime(const Application &notice)
{
    // A notice without a time counts as 0, which puts it behind all notices dated after 1970 when
    // sorted newest first.
    return notice.occurredAt ? notice.occurredAt->toMSecsSinceEpoch() : 0;
}

} // namespace

bool GroupNoticeSessionKey::canLoad() const
{
    // A missing user id and one made of blanks are treated alike: neither can load.
    return authenticated && !userId.value_or(QString()).trimmed().isEmpty();
}

GroupNoticeSessionKey groupNoticeSessionKeyOf(Ref &ref)
{
    // The watch goes through keyOf, so what is delivered is the key and not the whole session
    // state.
    return ref.watch(sessionStoreProvider.select(keyOf));
}

GroupNoticeState GroupNoticeState::empty(GroupNoticeSessionKey key)
{
    GroupNoticeState state;
    state.sessionKey = std::move(key);
    return state;
}

QString GroupNoticeController::processingKey(const ManagedGroupApplicationNotice &notice)
{
    // Group 12 and notice 34 give "12:34".
    return QStringLiteral("%1:%2").arg(notice.chatGroupId).arg(notice.id);
}

QString GroupNoticeController::decisionSeed(qint64 applicationId, const QString &decision)
{
    // Nothing in the seed varies between attempts: approving application 34 always gives
    // "managed-group-application:34:approve", while rejecting it gives a different seed.
    return QStringLiteral("managed-group-application:%1:%2").arg(applicationId).arg(decision);
}

const QString &GroupNoticeController::loadFailedText()
{
    // Built once and kept until the program ends, so the returned reference stays valid.
    static const QString text = QStringLiteral("加载失败，请稍后重试");
    return text;
}

QCoro::Task<GroupNoticeState> GroupNoticeController::build()
{
    // The same controller can be built again after close(), which left this flag set.
    m_closed = false;
    const Ref session = ref();
    const std::weak_ptr<detail::NotifierBase> weak = weak_from_this();
    // A weak pointer, so the callback neither keeps the controller alive nor touches one that is
    // gone.
    session.onDispose([weak] {
        if (const auto self = weak.lock())
            static_cast<GroupNoticeController &>(*self).close();
    });
    // Watched, not just read, so a change of session key builds the state again.
    const GroupNoticeSessionKey key = session.watch(groupNoticeSessionKeyProvider);
    if (!key.canLoad())
        co_return GroupNoticeState::empty(key);

    const std::shared_ptr<NetworkGroupNoticeRepository> repository =
        session.read(groupNoticeRepositoryProvider);
    // One token serves all three loads, so a single cancel stops them together.
    const CancellationToken token = takeToken();
    // The three loads run side by side: each task starts when made.
    QCoro::Task<GroupApplicationSectionState> pending =
        firstPage<Application>(repository, GroupNoticeSection::pending, token, 0);
    QCoro::Task<GroupApplicationSectionState> processed =
        firstPage<Application>(repository, GroupNoticeSection::processed, token, 0);
    QCoro::Task<GroupRemovalSectionState> removed =
        firstPage<Removal>(repository, GroupNoticeSection::removed, token, 0);
    // Awaiting them one after another costs no extra time, as all three are already running.
    // firstPage() turns its failures into section errors, so one failed section does not discard
    // the other two.
    GroupNoticeState loaded = GroupNoticeState::empty(key);
    loaded.pending = co_await std::move(pending);
    loaded.processed = co_await std::move(processed);
    loaded.removed = co_await std::move(removed);
    releaseToken(token);
    if (m_closed || !session.mounted())
        co_return GroupNoticeState::empty(key);
    // The session may have changed during the loads. Data of the old key is then dropped for an
    // empty state under the new key.
    const GroupNoticeSessionKey now = session.read(groupNoticeSessionKeyProvider);
    if (now != key)
        co_return GroupNoticeState::empty(now);
    co_return loaded;
}

template <typename T>
QCoro::Task<GroupNoticeSectionState<T>>
GroupNoticeController::firstPage(std::shared_ptr<NetworkGroupNoticeRepository> repository,
                                 GroupNoticeSection section, CancellationToken token, qint64 epoch)
{
    // A failure is returned as a section holding the error text, never thrown, which is what lets
    // build() collect the three results without a try block.
    try {
        const GroupNoticePage<T> page =
            co_await fetchPage<T>(repository, section, std::nullopt, token);
        co_return sectionFromFirstPage(page, epoch);
    } catch (...) {
        GroupNoticeSectionState<T> failed;
        failed.error = errorTextOf(std::current_exception());
        failed.epoch = epoch;
        co_return failed;
    }
}

QCoro::Task<> GroupNoticeController::refreshAll()
{
    // Must be taken before the first wait, since it is the only thing that may be consulted
    // afterwards until the controller is known to exist.
    const auto alive = lifetime();
    if (m_closed)
        co_return;
    const std::optional<GroupNoticeState> shown = current();
    // Without a usable state there is nothing to refresh in place, so the whole build is started
    // again.
    if (!shown || !shown->sessionKey.canLoad()) {
        ref().invalidateSelf();
        co_return;
    }
    if (shown->refreshing)
        co_return;
    const GroupNoticeSessionKey key = currentKey();
    GroupNoticeState next = *shown;
    // Published before the loads start: it turns away a second refreshAll() and keeps loadNext()
    // from starting meanwhile.
    next.refreshing = true;
    setValue(next);

    QCoro::Task<> pending = refreshOne(GroupNoticeSection::pending, true, true);
    QCoro::Task<> processed = refreshOne(GroupNoticeSection::processed, true, true);
    QCoro::Task<> removed = refreshOne(GroupNoticeSection::removed, true, true);
    co_await std::move(pending);
    co_await std::move(processed);
    co_await std::move(removed);
    if (!alive || m_closed || !sameSession(key))
        co_return;
    // The state is read again because the three refreshes have published their sections since;
    // writing the earlier copy back would undo them.
    if (const std::optional<GroupNoticeState> now = current(); now && now->refreshing) {
        GroupNoticeState done = *now;
        done.refreshing = false;
        setValue(done);
    }
}

QCoro::Task<> GroupNoticeController::retrySection(GroupNoticeSection section)
{
    // Does not supersede: a retry is ignored while another retry of the same section is running.
    // Its errors are shown.
    return refreshOne(section, true, false);
}

QCoro::Task<> GroupNoticeController::refreshOne(GroupNoticeSection section, bool reportErrors,
                                                bool supersede)
{
    if (section == GroupNoticeSection::removed)
        return refreshSection<Removal>(section, reportErrors, supersede);
    return refreshSection<Application>(section, reportErrors, supersede);
}

// Replaces a section with a newly loaded first page. With supersede it starts at once and outdates
// whatever the section has in flight; without it, it gives way to an earlier call of the same
// kind. reportErrors decides whether a failure reaches the state.
template <typename T>
QCoro::Task<> GroupNoticeController::refreshSection(GroupNoticeSection section, bool reportErrors,
                                                    bool supersede)
{
    const auto alive = lifetime();
    if (m_closed)
        co_return;
    const int slot = static_cast<int>(section);
    // The mark says which call owns the slot. close() empties the map, so a later retry may have
    // entered the same slot, and the older one must not remove that entry when it ends.
    std::optional<quint64> mark;
    if (!supersede) {
        if (m_sectionRefreshes.contains(slot))
            co_return;
        mark = ++m_refreshMarks;
        m_sectionRefreshes.insert(slot, *mark);
    }
    const std::optional<GroupNoticeState> shown = current();
    if (!shown) {
        m_sectionRefreshes.remove(slot);
        co_return;
    }
    const GroupNoticeSessionKey key = currentKey();
    // From here on, earlier requests for this section fail isLatest() and their results are
    // dropped.
    const qint64 generation = beginRequest(section);
    // A reload moves the epoch on, for instance from 3 to 4, so a page asked for under epoch 3 can
    // no longer be appended.
    const qint64 epoch = sectionIn<T>(*shown, section).epoch + 1;
    const std::shared_ptr<NetworkGroupNoticeRepository> repository =
        ref().read(groupNoticeRepositoryProvider);
    const CancellationToken token = takeToken();
    std::optional<GroupNoticeSectionState<T>> fresh;
    std::exception_ptr failure;
    try {
        const GroupNoticePage<T> page =
            co_await fetchPage<T>(repository, section, std::nullopt, token);
        fresh = sectionFromFirstPage(page, epoch);
    } catch (...) {
        failure = std::current_exception();
    }
    // Comes before any member is touched, because the controller may have been destroyed during
    // the wait.
    if (!alive)
        co_return;
    releaseToken(token);
    // The slot is freed before the checks below, so that a retry whose result is dropped still
    // lets the next one start.
    if (mark && m_sectionRefreshes.value(slot) == *mark)
        m_sectionRefreshes.remove(slot);
    const std::optional<GroupNoticeState> now = current();
    if (m_closed || !sameSession(key) || !isLatest(section, generation) || !now)
        co_return;
    // Starts from the state as it is now, so changes made to other sections during the wait are
    // kept.
    GroupNoticeState next = *now;
    GroupNoticeSectionState<T> &target = sectionIn<T>(next, section);
    if (fresh) {
        target = std::move(*fresh);
    } else if (reportErrors) {
        // The items already shown stay; only the error is added. The epoch still moves on, and the
        // loading flags are cleared because a page load that was running has been outdated.
        target.error = errorTextOf(failure);
        target.epoch += 1;
        target.loadingMore = false;
        target.loadMoreFailed = false;
    } else {
        co_return;
    }
    setValue(std::move(next));
}

QCoro::Task<> GroupNoticeController::loadMore(GroupNoticeSection section)
{
    if (section == GroupNoticeSection::removed)
        return loadNext<Removal>(section);
    return loadNext<Application>(section);
}

// Appends the page behind the section's cursor. It does nothing during a full refresh, while a
// page is already loading, at the end of the list, or when the cursor was used before.
template <typename T> QCoro::Task<> GroupNoticeController::loadNext(GroupNoticeSection section)
{
    const auto alive = lifetime();
    if (m_closed)
        co_return;
    const std::optional<GroupNoticeState> shown = current();
    if (!shown || shown->refreshing)
        co_return;
    const GroupNoticeSessionKey key = currentKey();
    // Refers into the local copy `shown`, so it stays valid and unchanged when the new state is
    // published below.
    const GroupNoticeSectionState<T> &before = sectionIn<T>(*shown, section);
    const QString cursor = before.nextCursor.value_or(QString()).trimmed();
    if (before.loadingMore || !before.hasMore || cursor.isEmpty() ||
        before.consumedCursors.contains(cursor))
        co_return;
    const qint64 epoch = before.epoch;
    // Taken only after the checks above, so a call that is turned away does not outdate a running
    // refresh.
    const qint64 generation = beginRequest(section);
    {
        GroupNoticeState next = *shown;
        GroupNoticeSectionState<T> &target = sectionIn<T>(next, section);
        target.loadingMore = true;
        target.loadMoreFailed = false;
        target.error.reset();
        setValue(std::move(next));
    }
    const std::shared_ptr<NetworkGroupNoticeRepository> repository =
        ref().read(groupNoticeRepositoryProvider);
    const CancellationToken token = takeToken();
    std::optional<GroupNoticePage<T>> page;
    std::exception_ptr failure;
    try {
        page = co_await fetchPage<T>(repository, section, cursor, token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    releaseToken(token);
    const std::optional<GroupNoticeState> now = current();
    // The generation catches a newer request for the section, and the epoch catches a section
    // replaced or edited since; either way the page no longer fits the end of the list.
    if (m_closed || !sameSession(key) || !isLatest(section, generation) || !now ||
        sectionIn<T>(*now, section).epoch != epoch)
        co_return;
    GroupNoticeState next = *now;
    GroupNoticeSectionState<T> &target = sectionIn<T>(next, section);
    target.loadingMore = false;
    // The cursor stays in place and is not marked as consumed, so the same page can be asked for
    // again.
    if (!page) {
        target.error = errorTextOf(failure);
        target.loadMoreFailed = true;
        setValue(std::move(next));
        co_return;
    }
    // Pages may overlap when the list shifts between requests, so ids already shown are skipped:
    // items 1, 2 plus a page of 2, 3 give 1, 2, 3.
    QSet<qint64> known;
    for (const T &item : std::as_const(target.items))
        known.insert(item.id);
    for (const T &item : page->items) {
        if (known.contains(item.id))
            continue;
        known.insert(item.id);
        target.items.append(item);
    }
    target.consumedCursors.insert(cursor);
    const QString following = page->nextCursor.value_or(QString()).trimmed();
    // Guards against paging in circles. If "a" and "b" have been used and the server answers with
    // "a" again, there is no next cursor and hasMore becomes false whatever the server said.
    const bool keep =
        !following.isEmpty() && following != cursor && !target.consumedCursors.contains(following);
    target.nextCursor = keep ? std::optional<QString>(following) : std::nullopt;
    target.hasMore = page->hasMore && keep;
    // A page without a total keeps the one known so far.
    target.totalCount = page->totalCount.value_or(target.totalCount);
    target.loadMoreFailed = false;
    target.error.reset();
    setValue(std::move(next));
}

// Sends a decision and moves the notice from pending to processed without waiting for a reload.
// False means it was ignored or its session is over. A wrong decision word, a failed request or an
// answer that does not match throws to whoever awaits the task.
QCoro::Task<bool> GroupNoticeController::decideApplication(ManagedGroupApplicationNotice notice,
                                                           QString decision)
{
    const auto alive = lifetime();
    if (m_closed)
        co_return false;
    const bool approve = decision == QLatin1String("approve");
    if (!approve && decision != QLatin1String("reject"))
        throw GroupNoticeArgumentError(QStringLiteral("decision"),
                                       QStringLiteral("must be approve or reject"));
    const GroupNoticeSessionKey key = currentKey();
    const std::optional<GroupNoticeState> shown = current();
    if (!shown || !key.canLoad() || !notice.isPending())
        co_return false;
    const QString processing = processingKey(notice);
    if (shown->processingApplicationKeys.contains(processing))
        co_return false;
    // Only a notice that is still in the pending list can be decided; a caller may hold a copy
    // that has since left it.
    const bool listed = std::any_of(shown->pending.items.cbegin(), shown->pending.items.cend(),
                                    [&](const Application &item) { return item.id == notice.id; });
    if (!listed)
        co_return false;
    {
        GroupNoticeState next = *shown;
        // Published before the request is sent, so a second decision on the same notice is refused
        // until this one ends.
        next.processingApplicationKeys.insert(processing);
        setValue(std::move(next));
    }

    const std::shared_ptr<NetworkGroupNoticeRepository> repository =
        ref().read(groupNoticeRepositoryProvider);
    const CancellationToken token = takeToken();
    std::optional<GroupNoticeDecisionResult> result;
    std::exception_ptr failure;
    try {
        // The request id comes from the seed alone, so repeating the same decision sends the same
        // id.
        result = co_await repository->decideApplication(
            notice.chatGroupId, notice.id, decision,
            RequestIds::stable(decisionSeed(notice.id, decision)), token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return false;
    releaseToken(token);

    if (failure) {
        // Every exit from here on has to release the key, or the notice could not be decided again
        // in this session.
        endProcessing(key, processing);
        try {
            std::rethrow_exception(failure);
        } catch (const ApiException &error) {
            // A cancelled request or a changed session is not the user's concern, so it ends
            // quietly instead of throwing.
            if (error.type() == ApiExceptionType::cancelled || m_closed || !sameSession(key))
                co_return false;
            // In a conflict the notice shown here is out of date, so the lists are reloaded in the
            // background; the caller still gets the exception.
            if (isDecisionConflict(error))
                spawn(reconcile(key), QStringLiteral("group notice reconciliation"));
            throw;
        }
    }
    if (m_closed || !sameSession(key)) {
        endProcessing(key, processing);
        co_return false;
    }
    // The answer must name the same application and user before anything is moved on the strength
    // of it.
    if (result->id != notice.id || result->userId != notice.userId) {
        endProcessing(key, processing);
        throw FormatException(QStringLiteral("入群审核结果与请求不一致"));
    }
    const QString expected = approve ? QStringLiteral("approved") : QStringLiteral("rejected");
    // Approving must answer "approved" and rejecting "rejected", each with a review time.
    if (result->status != expected || !result->reviewedAt) {
        endProcessing(key, processing);
        throw FormatException(QStringLiteral("入群审核结果状态不完整"));
    }
    const std::optional<GroupNoticeState> now = current();
    if (!now || now->sessionKey != key) {
        endProcessing(key, processing);
        co_return false;
    }

    // Whatever is in flight for these two sections was asked for before the decision.
    beginRequest(GroupNoticeSection::pending);
    // The returned numbers are not needed; raising the counters is enough to make isLatest() fail
    // for those requests.
    beginRequest(GroupNoticeSection::processed);
    const Application decided = notice.applyDecision(*result);
    const auto sameNotice = [&](const Application &item) {
        return item.id == notice.id && item.chatGroupId == notice.chatGroupId;
    };
    GroupNoticeState next = *now;

    GroupApplicationSectionState &pending = next.pending;
    pending.items.removeIf(sameNotice);
    // Held at 0, since the total comes from the server and may already be lower than the list
    // suggests.
    pending.totalCount = std::max<qint64>(pending.totalCount - 1, 0);
    pending.epoch += 1;
    pending.loadingMore = false;
    pending.loadMoreFailed = false;
    pending.error.reset();

    GroupApplicationSectionState &processed = next.processed;
    const bool alreadyListed =
        std::any_of(processed.items.cbegin(), processed.items.cend(), sameNotice);
    // Rebuilds the list with one entry per id; `positions` maps an id to its index in `byId`.
    QList<Application> byId;
    QHash<qint64, qsizetype> positions;
    const auto put = [&](const Application &item) {
        // A repeated id replaces the earlier entry in place: putting 5, 8 and then a newer 5
        // leaves two entries, the first one updated.
        if (const auto found = positions.constFind(item.id); found != positions.cend()) {
            byId[*found] = item;
            return;
        }
        positions.insert(item.id, byId.size());
        byId.append(item);
    };
    for (const Application &item : std::as_const(processed.items))
        put(item);
    // Put last, so the decided version wins over a copy that a reload had already brought in.
    put(decided);
    // Newest first, and the higher id first at equal times: ids 4 and 6 at time 1000 and id 2 at
    // 3000 come out as 2, 6, 4.
    std::stable_sort(byId.begin(), byId.end(), [](const Application &a, const Application &b) {
        const qint64 ta = sortTime(a);
        const qint64 tb = sortTime(b);
        return ta != tb ? ta > tb : a.id > b.id;
    });
    processed.items = std::move(byId);
    // A notice that was already in the list is part of the total, so counting it again would make
    // it one too high.
    if (!alreadyListed)
        processed.totalCount += 1;
    processed.epoch += 1;
    processed.loadingMore = false;
    processed.loadMoreFailed = false;
    processed.error.reset();

    // Cleared in the same update that moves the notice, so no state shows it moved but still
    // processing.
    next.processingApplicationKeys.remove(processing);
    setValue(std::move(next));
    // Only an approval adds a member to the group; a rejection leaves its membership as it was.
    if (approve)
        ref()
            .read(chatGroupMembershipRefreshProvider.notifier())
            .markGroupChanged(notice.chatGroupId);
    // The local move is shown first and then checked against the server in the background; the
    // caller does not wait for it.
    spawn(reconcile(key), QStringLiteral("group notice reconciliation"));
    co_return true;
}

// Releases the processing key on the paths that do not move the notice. It may be called when the
// session is over or the key is already gone, and then publishes nothing.
void GroupNoticeController::endProcessing(const GroupNoticeSessionKey &key,
                                          const QString &processing)
{
    if (m_closed || !sameSession(key))
        return;
    const std::optional<GroupNoticeState> now = current();
    if (!now || !now->processingApplicationKeys.contains(processing))
        return;
    GroupNoticeState next = *now;
    next.processingApplicationKeys.remove(processing);
    setValue(std::move(next));
}

// Brings the message centre summary and both application sections in line with the server. Errors
// are not reported, so a failed background reload puts no message into a section; removals are not
// affected by a decision and are left out.
QCoro::Task<> GroupNoticeController::reconcile(GroupNoticeSessionKey key)
{
    const auto alive = lifetime();
    if (m_closed || !sameSession(key))
        co_return;
    QCoro::Task<> summary = ref().read(messageCenterSummaryProvider.notifier()).refreshSilently();
    QCoro::Task<> pending = refreshOne(GroupNoticeSection::pending, false, true);
    QCoro::Task<> processed = refreshOne(GroupNoticeSection::processed, false, true);
    co_await std::move(summary);
    co_await std::move(pending);
    co_await std::move(processed);
}

// Gives a copy of the state that may be shown and edited now, or nothing while closed, disposed or
// without a value.
std::optional<GroupNoticeState> GroupNoticeController::current() const
{
    if (m_closed || isDisposed())
        return std::nullopt;
    const AsyncValue<GroupNoticeState> shown = state();
    const GroupNoticeState *value = shown.valueOrNull();
    // A state left from the previous sign-in while the new one loads is no state.
    if (!value || value->sessionKey != currentKey())
        return std::nullopt;
    return *value;
}

GroupNoticeSessionKey GroupNoticeController::currentKey() const
{
    return ref().read(groupNoticeSessionKeyProvider);
}

bool GroupNoticeController::sameSession(const GroupNoticeSessionKey &key) const
{
    // Closed and disposed are tested first, so the key is not read through a ref that is no longer
    // in use.
    return !m_closed && !isDisposed() && currentKey() == key;
}

// Hands out the next number for a section; the holder of the highest number is the only one whose
// result isLatest() accepts.
qint64 GroupNoticeController::beginRequest(GroupNoticeSection section)
{
    return ++m_generations[static_cast<std::size_t>(section)];
}

bool GroupNoticeController::isLatest(GroupNoticeSection section, qint64 generation) const
{
    return !m_closed && m_generations[static_cast<std::size_t>(section)] == generation;
}

// While closed it returns a token that is already cancelled and does not record it, since close()
// has already gone through the list and would not cancel it.
CancellationToken GroupNoticeController::takeToken()
{
    CancellationToken token;
    if (m_closed)
        token.cancel();
    else
        m_tokens.append(token);
    return token;
}

void GroupNoticeController::releaseToken(const CancellationToken &token)
{
    // Finished requests leave the list, so close() cancels only what is still running. Removing a
    // token that close() has already cleared does nothing.
    m_tokens.removeOne(token);
}

// Ends the current build, though the object may be built again. The generations are raised, not
// reset, so a request left over from this build cannot match a number handed out in the next.
void GroupNoticeController::close()
{
    // Set before the tokens are cancelled, so code that a cancellation resumes already finds the
    // controller closed.
    m_closed = true;
    for (CancellationToken &token : m_tokens) {
        if (!token.isCancelled())
            token.cancel();
    }
    m_tokens.clear();
    m_sectionRefreshes.clear();
    // Anything still in flight belongs to a build that is over.
    for (qint64 &generation : m_generations)
        ++generation;
}

} // namespace orvat
