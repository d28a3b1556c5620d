/*
 * Supplies what a conversation needs when it is a group: sender profiles, the viewer's role, the
 * reason input is disabled, the notice banner, a refresh when a mute ends, and mention
 * suggestions. The free functions at the top are rules that work on their arguments; the context's
 * methods apply them to the page's state and call touch() when something shown has changed. The
 * ConversationPageState methods at the end pass page events on to the context. Late replies and
 * timers are held off by the shared alive flag together with a request number or the scope's
 * generation.
 */
#include "conversation_group_context.h"

#include "app/api/chat_group/chat_group_mention_repository.h"
#include "app/api/chat_group/group_message_context_repository.h"
#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "app/stores/messages/chat_group_overrides.h"
#include "conversation_page_state.h"
#include "framework/async/clock.h"
#include "framework/async/spawn.h"

#include <QTimeZone>
#include <algorithm>

namespace orvat {

namespace {

const QString kNoticePrefix = QStringLiteral("最新公告");
const QString kMentionFailed = QStringLiteral("成员加载失败");

// Pads with a zero on the left: 7 becomes "07" and 12 stays "12".
QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// Falls back to the nickname when the server's sort key is blank. Lower case keeps capital letters
// from sorting ahead of small ones.
QString sortKeyOf(const ChatGroupMember &member)
{
    const QString key = member.nicknameSortKey.trimmed();
    return (key.isEmpty() ? member.nickname : key).toLower();
}

} // namespace

// Converted to local time before being split, since the date can differ too: 23:30 UTC is 01:30 of
// the next day at UTC+2. Seconds are dropped, not rounded.
QString formatMuteUntil(const QDateTime &time)
{
    const QDateTime local = time.toLocalTime();
    const QDate date = local.date();
    const QTime clock = local.time();
    return QString::number(date.year()) + QLatin1Char('-') + twoDigits(date.month()) +
           QLatin1Char('-') + twoDigits(date.day()) + QLatin1Char(' ') + twoDigits(clock.hour()) +
           QLatin1Char(':') + twoDigits(clock.minute());
}

// The order sets which reason is shown when several apply: the group's status first, then the
// viewer's membership, then a mute. A muted viewer of a dissolved group is told that it is
// dissolved.
std::optional<QString> groupInputDisabledReasonFor(const ChatGroupDetail &detail,
                                                   const QDateTime &now)
{
    const QString active = QStringLiteral("active");
    if (detail.status != active) {
        return detail.status == QLatin1String("dissolved")
                   ? QStringLiteral("群聊已解散，无法发送消息")
                   : QStringLiteral("群聊已停用，无法发送消息");
    }
    if (detail.membershipStatus != active)
        return QStringLiteral("你已不在该群聊，无法发送消息");
    // viewerMuteUntil is dereferenced without a check, so isViewerMutedAt must be true only when
    // it is set.
    if (detail.isViewerMutedAt(now))
        return QStringLiteral("你已被禁言至 ") + formatMuteUntil(*detail.viewerMuteUntil);
    return std::nullopt;
}

// A blank notice gives "暂无群公告" and "abc" gives "最新公告: abc". A notice that already begins with the
// prefix is returned as it is, so the prefix is not doubled.
QString groupNoticeBannerText(const QString &notice)
{
    const QString trimmed = notice.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("暂无群公告");
    if (trimmed.startsWith(kNoticePrefix))
        return trimmed;
    return kNoticePrefix + QStringLiteral(": ") + trimmed;
}

// Name and avatar follow profileVersion while the role follows membershipVersion, each on its own.
// If 5 and 2 are held and 4 and 3 arrive, the name stays, the role is taken over and the result
// carries 5 and 3. On equal versions the fresh data wins.
GroupMessageUserProfile mergeGroupMessageProfile(const GroupMessageUserProfile &held,
                                                 const GroupMessageUserProfile &fresh)
{
    GroupMessageUserProfile merged = held;
    if (fresh.profileVersion >= held.profileVersion) {
        merged.displayName = fresh.displayName;
        merged.avatarUrl = fresh.avatarUrl;
    }
    if (fresh.membershipVersion >= held.membershipVersion)
        merged.role = fresh.role;
    // Keeping the higher version of each kind stops a reply older than both from undoing the merge
    // later.
    merged.profileVersion = std::max(held.profileVersion, fresh.profileVersion);
    merged.membershipVersion = std::max(held.membershipVersion, fresh.membershipVersion);
    return merged;
}

// Walks back from the end of the list, so the last sender comes first. With five messages and a
// window of 3 it reads indexes 4, 3 and 2; senders B, A, B there give B, A. The window counts
// messages, including those skipped, not speakers.
QStringList recentSpeakers(const QList<ImMessagePtr> &messages, int window)
{
    QStringList speakers;
    // Clamped to 0, or a list shorter than the window would lead to negative indexes.
    const qsizetype stop = std::max<qsizetype>(0, messages.size() - window);
    for (qsizetype i = messages.size() - 1; i >= stop; --i) {
        const ImMessagePtr &message = messages.at(i);
        if (!message)
            continue;
        const QString id = message->senderImUserId.trimmed();
        if (!id.isEmpty() && !speakers.contains(id))
            speakers.append(id);
    }
    return speakers;
}

// Recent speakers come first, in the order given, then nicknames that start with the keyword, then
// the rest by sort key. For keyword "a" and the recent speaker Cat, the members Bob, Ann, Cat
// become Cat, Ann, Bob. Members that tie on everything keep the order they came in.
QList<ChatGroupMember> sortMentionCandidates(QList<ChatGroupMember> members, const QString &keyword,
                                             const QStringList &recentSpeakers)
{
    QHash<QString, qsizetype> rank;
    for (qsizetype i = 0; i < recentSpeakers.size(); ++i)
        rank.insert(recentSpeakers.at(i), i);
    const QString lowered = keyword.toLower();
    std::stable_sort(members.begin(), members.end(),
                     [&rank, &lowered](const ChatGroupMember &a, const ChatGroupMember &b) {
                         // Trimmed because recentSpeakers collects trimmed ids; with stray spaces
                         // a recent speaker would not be found.
                         const auto ra = rank.constFind(a.imUserId.trimmed());
                         const auto rb = rank.constFind(b.imUserId.trimmed());
                         const bool aRecent = ra != rank.cend();
                         const bool bRecent = rb != rank.cend();
                         if (aRecent && bRecent)
                             return *ra < *rb;
                         if (aRecent != bRecent)
                             return aRecent;
                         const bool aPrefix = a.nickname.toLower().startsWith(lowered);
                         const bool bPrefix = b.nickname.toLower().startsWith(lowered);
                         if (aPrefix != bPrefix)
                             return aPrefix;
                         return sortKeyOf(a) < sortKeyOf(b);
                     });
    return members;
}

ConversationMentionCandidate mentionCandidateOf(const ChatGroupMember &member)
{
    ConversationMentionCandidate candidate;
    candidate.userId = member.userId;
    candidate.nickname = member.nickname;
    candidate.role = member.role;
    candidate.avatarUrl = member.avatarUrl;
    candidate.imUserId = member.imUserId.trimmed();
    return candidate;
}

// ---- the context --------------------------------------------------------------

ConversationGroupContext::ConversationGroupContext(ProviderContainer &container,
                                                   ConversationPageState &page)
    : m_container(container)
    , m_page(page)
{
    // Reads isGroup() from the page, so the page must be able to answer that before it creates its
    // context.
    takeCaptureCoordinator();
}

ConversationGroupContext::~ConversationGroupContext()
{
    dispose();
}

void ConversationGroupContext::dispose()
{
    // The destructor calls this as well, so a second call has to end here. The flag is lowered
    // before the timers are cancelled, and callbacks or replies that still arrive find it false
    // and stop.
    if (!*m_alive)
        return;
    *m_alive = false;
    releaseCaptureSurface();
    m_muteTimer.cancel();
    m_mentionTimer.cancel();
    if (m_mentionConnection)
        disconnect(m_mentionConnection);
}

bool ConversationGroupContext::isChatGroup() const
{
    // Both conditions are needed: a group conversation can come without a chat group id, which
    // chatGroupId() reports as 0, and the repositories below are asked by that id.
    return m_page.isGroup() && chatGroupId() > 0;
}

qint64 ConversationGroupContext::chatGroupId() const
{
    return m_page.args().chatGroupId.value_or(0);
}

// ---- member profiles ------------------------------------------------------------

void ConversationGroupContext::publishProfiles(QHash<QString, GroupMessageUserProfile> profiles)
{
    m_profiles = std::move(profiles);
    m_page.touch();
}

void ConversationGroupContext::countProfileFailure(const QString &id)
{
    // An id not yet in m_failures starts from 0. A success removes the entry, so only failures in
    // a row add up to kProfileAttempts.
    const int failures = m_failures.value(id) + 1;
    m_failures.insert(id, failures);
    // Given up after the last attempt: only a forced resolution asks again.
    if (failures >= kProfileAttempts)
        m_settled.insert(id);
    else
        m_settled.remove(id);
}

// Collects the distinct senders, asks for them batch by batch, and applies each answer only to ids
// that no newer request has asked for since. Settled and pending ids are left out unless forced.
// Failures are counted per id and not thrown, so a failed batch does not stop the next one.
QCoro::Task<> ConversationGroupContext::resolveProfiles(QList<ImMessagePtr> messages,
                                                        std::optional<qint64> expectedGeneration,
                                                        bool force)
{
    if (!isChatGroup())
        co_return;
    const Alive alive = m_alive;
    // The page has its own flag because it can end separately from the context; both are checked
    // after the await.
    const Alive pageAlive = m_page.m_alive;
    std::optional<qint64> generation = expectedGeneration;
    // The generation is fixed before the first await, so replies are measured against the scope in
    // which the messages were seen.
    if (!generation) {
        const auto scope = m_page.currentScope();
        if (!scope)
            co_return;
        generation = scope->generation;
    }

    QStringList ids;
    QSet<QString> seen;
    for (const ImMessagePtr &message : std::as_const(messages)) {
        if (!message || message->kind == ImMessageKind::system)
            continue;
        const QString id = message->senderImUserId.trimmed();
        if (id.isEmpty() || seen.contains(id))
            continue;
        seen.insert(id);
        if (!force && (m_settled.contains(id) || m_pending.contains(id)))
            continue;
        ids.append(id);
    }
    if (ids.isEmpty())
        co_return;

    const std::shared_ptr<GroupMessageContextRepository> repository =
        m_container.read(groupMessageContextRepositoryProvider);
    const qint64 groupId = chatGroupId();
    const QString imGroupId = m_page.conversation().targetId;
    // Batches run one after the other: if kProfileBatch were 2, five ids would go out as 2, 2 and
    // 1. An id becomes pending only when its own batch starts.
    for (qsizetype start = 0; start < ids.size(); start += kProfileBatch) {
        const QStringList batch = ids.mid(start, kProfileBatch);
        const qint64 request = ++m_profileRequests;
        for (const QString &id : batch) {
            // The last request to name an id owns it. A forced resolution can ask again for an id
            // already in flight, and this entry decides which reply counts.
            m_latestRequest.insert(id, request);
            m_pending.insert(id);
        }

        std::optional<GroupMessageProfilesResolution> answer;
        try {
            answer = co_await repository->resolveUserProfiles(groupId, imGroupId, batch);
        } catch (...) {
            answer.reset();
        }
        if (!*alive)
            co_return;

        // A newer request owns the ids it asked for again.
        QStringList counted;
        // If request 7 asked for a and b, and a forced request 8 asked for b again, the reply to 7
        // counts for a alone.
        for (const QString &id : batch) {
            if (m_latestRequest.value(id) == request)
                counted.append(id);
        }
        // Left empty when the page is gone, so that case takes the same way out as a changed
        // scope.
        decltype(m_page.currentScope()) scope;
        if (*pageAlive)
            scope = m_page.currentScope();
        if (!scope || scope->generation != *generation) {
            // The ids are released without counting a failure, so that the new scope can ask for
            // them. The remaining batches are given up.
            for (const QString &id : std::as_const(counted))
                m_pending.remove(id);
            co_return;
        }

        if (answer) {
            const QHash<QString, GroupMessageUserProfile> fresh = answer->profilesByImUserId();
            QHash<QString, GroupMessageUserProfile> profiles = m_profiles;
            for (const QString &id : std::as_const(counted)) {
                const auto found = fresh.constFind(id);
                // The request succeeded but did not include this id, so the held profile is
                // dropped as no longer confirmed and the gap counts as a failed attempt.
                if (found == fresh.cend()) {
                    profiles.remove(id);
                    countProfileFailure(id);
                    continue;
                }
                const auto held = profiles.constFind(id);
                profiles.insert(
                    id, held == profiles.cend() ? *found : mergeGroupMessageProfile(*held, *found));
                m_settled.insert(id);
                m_failures.remove(id);
            }
            publishProfiles(std::move(profiles));
        } else {
            // The whole request failed, which says nothing about the members, so held profiles
            // stay. A forced resolution drops them instead of going on showing data it was asked
            // to replace.
            bool removed = false;
            QHash<QString, GroupMessageUserProfile> profiles = m_profiles;
            for (const QString &id : std::as_const(counted)) {
                // remove() stands on the left of the "or" so that it runs for each id; the other
                // way round, it would be skipped after the first hit.
                if (force)
                    removed = profiles.remove(id) > 0 || removed;
                countProfileFailure(id);
            }
            if (removed)
                publishProfiles(std::move(profiles));
        }
        // Ids taken over by a newer request are left out here, since their pending mark and number
        // belong to that request.
        for (const QString &id : std::as_const(counted)) {
            m_pending.remove(id);
            m_latestRequest.remove(id);
        }
    }
}

// ---- role, restriction, notice ----------------------------------------------------

std::optional<GroupMessageRole> ConversationGroupContext::viewerGroupRole() const
{
    if (!m_page.isGroup())
        return std::nullopt;
    // The loaded detail decides when its role can be parsed. Without a detail, or with an unknown
    // role in it, the receipt of a group just created can still make the viewer its owner.
    if (m_page.m_groupDetail) {
        if (const auto role = tryParseGroupMessageRole(m_page.m_groupDetail->viewerRole))
            return role;
    }
    const auto &receipt = m_page.args().createdGroupReceipt;
    // The receipt counts only for a signed-in session and has to match the identity, both group
    // ids and the present time, so it does not carry over to another account or group.
    if (receipt && chatGroupId() > 0 && m_container.read(sessionStoreProvider).isAuthenticated() &&
        receipt->matches(m_container.read(sessionIdentityProvider), chatGroupId(),
                         m_page.conversation().targetId, m_page.clock()->nowUtc()))
        return GroupMessageRole::owner;
    return std::nullopt;
}

std::optional<QString> ConversationGroupContext::inputDisabledReason() const
{
    // The end of the group is checked first because it holds even when no detail is loaded.
    // Without a detail there is otherwise no reason to give, so input stays enabled.
    if (const std::optional<QString> end = m_page.groupEndText())
        return end;
    if (!m_page.isGroup() || !m_page.m_groupDetail)
        return std::nullopt;
    return groupInputDisabledReasonFor(*m_page.m_groupDetail, m_page.clock()->nowUtc());
}

std::optional<QString> ConversationGroupContext::noticeText() const
{
    if (!m_page.isGroup() || !m_page.m_groupDetail)
        return std::nullopt;
    const QHash<qint64, QString> &overrides = m_container.read(chatGroupNoticeOverridesProvider);
    // Looked up with constFind to tell a missing override from an empty one: an override that
    // clears the notice must win over the older pinnedNotice and show "暂无群公告".
    const auto local = overrides.constFind(chatGroupId());
    return groupNoticeBannerText(local != overrides.cend() ? *local
                                                           : m_page.m_groupDetail->pinnedNotice);
}

// ---- mute expiry ----------------------------------------------------------------------

void ConversationGroupContext::scheduleMuteExpiry(const std::optional<ChatGroupDetail> &detail)
{
    // Cancelled before any check, so a detail without a mute also ends the timer of an earlier
    // one. A mute that is already over needs no timer.
    m_muteTimer.cancel();
    if (!*m_alive || !detail || !detail->viewerMuteUntil)
        return;
    if (!(*detail->viewerMuteUntil > m_page.clock()->nowUtc()))
        return;
    m_muteEnd = *detail->viewerMuteUntil;
    armMuteTimer();
}

// Waits for the end of the mute in steps no longer than kLongestTimerStep and works out the rest
// from the clock at each wake-up. If the step were 60 minutes, a mute of 150 would take 60, 60 and
// 30 plus the grace. When nothing remains, touch() lets the page ask again whether input is
// disabled.
void ConversationGroupContext::armMuteTimer()
{
    const std::shared_ptr<Clock> clock = m_page.clock();
    // The grace moves the last wake-up past the end, so the clock no longer falls within the mute
    // when the reason is worked out again.
    const qint64 remaining = clock->nowUtc().msecsTo(m_muteEnd) + kMuteGrace.count();
    if (remaining <= 0) {
        m_page.touch();
        return;
    }
    const Alive alive = m_alive;
    const auto step = std::min(std::chrono::milliseconds(remaining), kLongestTimerStep);
    m_muteStep = step;
    m_muteTimer = clock->singleShot(step, [this, alive] {
        if (*alive)
            armMuteTimer();
    });
}

// ---- mentions -------------------------------------------------------------------------

void ConversationGroupContext::setMentionController(ConversationMentionController *controller)
{
    // The old controller is disconnected first, or its changes would go on starting searches.
    // Passing null just detaches it.
    if (m_mentionConnection)
        disconnect(m_mentionConnection);
    m_mentionController = controller;
    if (controller) {
        m_mentionConnection = connect(controller, &ConversationMentionController::changed, this,
                                      &ConversationGroupContext::scheduleMentionSearch);
    }
}

QList<ConversationMentionCandidate> ConversationGroupContext::mentionCandidates() const
{
    QList<ConversationMentionCandidate> candidates;
    candidates.reserve(m_mention.candidates.size());
    for (const ChatGroupMember &member : m_mention.candidates)
        candidates.append(mentionCandidateOf(member));
    return candidates;
}

void ConversationGroupContext::clearMentionSearch()
{
    m_mentionTimer.cancel();
    // Cancelling the timer stops a search still waiting to start; raising the number makes the
    // reply of one already running outdated.
    ++m_mentionNumber;
    // An idle search is left untouched so that typing outside a mention does not refresh the page
    // for nothing.
    if (!m_mention.isIdle()) {
        m_mention = ConversationMentionSearch();
        m_page.touch();
    }
}

// Runs on each change of the mention controller. It ends the search when there is no active query,
// leaves a matching one alone, and otherwise starts a new numbered search.
void ConversationGroupContext::scheduleMentionSearch()
{
    if (!*m_alive)
        return;
    const std::optional<ConversationMentionQuery> query =
        m_mentionController ? m_mentionController->activeQuery() : std::nullopt;
    if (!isChatGroup() || !query) {
        clearMentionSearch();
        return;
    }
    const QString keyword = query->keyword.trimmed();
    // The same keyword is not searched again while it loads or has results. After an error or an
    // empty answer it is, so the next change acts as a retry.
    if (m_mention.keyword == keyword && (m_mention.loading || !m_mention.candidates.isEmpty()))
        return;
    m_mentionTimer.cancel();
    const qint64 number = ++m_mentionNumber;
    // The old candidates go at once, so names found for the previous keyword are not offered for
    // the new one.
    m_mention = ConversationMentionSearch{keyword, {}, true, std::nullopt};
    m_page.touch();
    const qint64 groupId = chatGroupId();
    // An empty keyword loads right away, while a typed one waits for kMentionDebounce. Typing "a",
    // "ab", "abc" faster than that sends only "abc", because each change cancels the timer before
    // it.
    if (keyword.isEmpty()) {
        spawn(loadMentionCandidates(groupId, keyword, number),
              QStringLiteral("conversation.mentions"));
        return;
    }
    const Alive alive = m_alive;
    m_mentionTimer =
        m_page.clock()->singleShot(kMentionDebounce, [this, alive, groupId, keyword, number] {
            if (*alive)
                spawn(loadMentionCandidates(groupId, keyword, number),
                      QStringLiteral("conversation.mentions"));
        });
}

QCoro::Task<> ConversationGroupContext::loadMentionCandidates(qint64 chatGroupId, QString keyword,
                                                              qint64 number)
{
    const Alive alive = m_alive;
    const std::shared_ptr<ChatGroupMentionRepository> repository =
        m_container.read(chatGroupMentionRepositoryProvider);
    std::optional<QList<ChatGroupMember>> members;
    try {
        const CursorPage<ChatGroupMember> page =
            co_await repository->fetchCandidates(chatGroupId, std::nullopt, keyword);
        members = page.items;
    } catch (...) {
        members.reset();
    }
    // The number is compared as well as the flag because replies can arrive out of order: the
    // answer for "a" must not replace a search for "ab" started later.
    if (!*alive || number != m_mentionNumber)
        co_return;
    if (!members) {
        // The candidates were already emptied when the search was scheduled, so only the loading
        // mark and the error have to change.
        m_mention.loading = false;
        m_mention.error = kMentionFailed;
        m_page.touch();
        co_return;
    }
    QList<ChatGroupMember> kept;
    for (const ChatGroupMember &member : std::as_const(*members)) {
        // Members without an IM id are left out, since the ranking and the candidates handed to
        // the page both rely on that id.
        if (!member.imUserId.trimmed().isEmpty())
            kept.append(member);
    }
    m_mention.candidates = sortMentionCandidates(
        std::move(kept), keyword, recentSpeakers(m_page.messages(), kRecentSpeakerWindow));
    m_mention.loading = false;
    m_mention.error.reset();
    m_page.touch();
}

void ConversationGroupContext::selectMention(const ConversationMentionCandidate &candidate)
{
    // Called before the reset: if the controller reports a change while taking the mention and a
    // search starts from that, the lines below cancel it.
    if (m_mentionController)
        m_mentionController->selectMention(candidate);
    m_mentionTimer.cancel();
    ++m_mentionNumber;
    m_mention = ConversationMentionSearch();
    m_page.touch();
}

} // namespace orvat

// ---- the page state's group steps ---------------------------------------------------

namespace orvat {

std::optional<GroupMessageRole> ConversationPageState::viewerGroupRole() const
{
    return m_group->viewerGroupRole();
}

// Starts the profiles and the pins for the same generation without waiting for either, so neither
// delays the other or the caller.
void ConversationPageState::loadGroupMessageContext(const QList<ImMessagePtr> &messages)
{
    const std::optional<Scope> scope = currentScope();
    if (!isGroup() || !scope)
        return;
    spawn(m_group->resolveProfiles(messages, scope->generation),
          QStringLiteral("conversation.profiles"));
    spawn(refreshPinsForGroupContext(scope->generation), QStringLiteral("conversation.pins"));
}

QCoro::Task<> ConversationPageState::refreshPinsForGroupContext(qint64 generation)
{
    // The pins load beside the profiles.
    auto refreshing = refreshGroupMessagePin(generation);
    co_await std::move(refreshing);
}

void ConversationPageState::resolveMemberProfiles(const ImMessagePtr &message)
{
    // No generation is passed, so resolveProfiles takes the scope current at the time of the call
    // and does nothing when there is none.
    if (message)
        spawn(m_group->resolveProfiles({message}), QStringLiteral("conversation.profiles"));
}

void ConversationPageState::scheduleMuteExpiryRefresh()
{
    // To be called whenever m_groupDetail has changed; an empty detail just cancels the running
    // timer.
    m_group->scheduleMuteExpiry(m_groupDetail);
}

void ConversationPageState::captureSurfaceVisibilityChanged()
{
    m_group->captureSurfaceVisibilityChanged();
}

void ConversationPageState::startCaptureRehydration()
{
    m_group->startCaptureRehydration();
}

void ConversationPageState::cancelCaptureRetry()
{
    m_group->cancelCaptureRetry();
}

void ConversationPageState::prepareCaptureContext(bool refresh)
{
    // The page does not wait for the preparation. Calls may overlap, because the context ends a
    // second one while the first is still preparing.
    spawn(m_group->prepareCaptureContext(refresh), QStringLiteral("conversation.capture"));
}

void ConversationPageState::resetCaptureContextRetries()
{
    m_group->resetCaptureRetries();
}

void ConversationPageState::clearCaptureRehydrationMark()
{
    m_group->clearCaptureRehydrationMark();
}

} // namespace orvat
