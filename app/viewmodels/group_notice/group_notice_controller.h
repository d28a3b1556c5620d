#pragma once

#include "app/models/chat_group/group_notice.h"
#include "framework/async/cancellation_token.h"
#include "framework/state/provider.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <array>
#include <optional>

namespace orvat {

class NetworkGroupNoticeRepository;

// The session the notices belong to.
struct GroupNoticeSessionKey
{
    std::optional<QString> userId;
    qint64 authGeneration = 0;
    bool authenticated = false;

    // Signed in with a non-blank user id.
    bool canLoad() const;
    friend bool operator==(const GroupNoticeSessionKey &, const GroupNoticeSessionKey &) = default;
};

GroupNoticeSessionKey groupNoticeSessionKeyOf(Ref &ref);
inline const Provider<GroupNoticeSessionKey> groupNoticeSessionKeyProvider(groupNoticeSessionKeyOf);

// One independently paged section.
template <typename T> struct GroupNoticeSectionState
{
    QList<T> items; // server order (processed is re-sorted after a decision)
    std::optional<QString> nextCursor;
    bool hasMore = false;
    qint64 totalCount = 0;
    bool loadingMore = false;
    std::optional<QString> error; // of the last failed load
    bool loadMoreFailed = false;
    // Raised whenever the content is replaced wholesale; a next page lands
    // only on the epoch it was asked for.
    qint64 epoch = 0;
    QSet<QString> consumedCursors;

    static GroupNoticeSectionState empty() { return {}; }
    friend bool operator==(const GroupNoticeSectionState &,
                           const GroupNoticeSectionState &) = default;
};

using GroupApplicationSectionState = GroupNoticeSectionState<ManagedGroupApplicationNotice>;
using GroupRemovalSectionState = GroupNoticeSectionState<ManagedGroupRemovalNotice>;

struct GroupNoticeState
{
    GroupNoticeSessionKey sessionKey;
    GroupApplicationSectionState pending;
    GroupApplicationSectionState processed;
    GroupRemovalSectionState removed;
    // "<chat group id>:<application id>" of each decision in flight.
    QSet<QString> processingApplicationKeys;
    bool refreshing = false;

    static GroupNoticeState empty(GroupNoticeSessionKey key);
    friend bool operator==(const GroupNoticeState &, const GroupNoticeState &) = default;
};

// The notices of the groups the viewer manages: pending and processed join
// applications and removals, each section paged on its own. Overlapping work
// is ordered by a request generation per section (the newest request wins),
// section epochs (a next page never lands on replaced content) and the
// session key (nothing of an earlier sign-in lands). Every request is
// cancelled when the page's provider goes away.
class GroupNoticeController : public AsyncNotifier<GroupNoticeState>
{
public:
    // Pull-to-refresh of all three sections; failures land in the sections.
    QCoro::Task<> refreshAll();
    QCoro::Task<> loadMore(GroupNoticeSection section);
    // Reloads a section after a failure, reporting a new failure.
    QCoro::Task<> retrySection(GroupNoticeSection section);
    // `decision`: "approve" or "reject". True when recorded and applied,
    // false when nothing was done; failures reach the caller after clean-up.
    QCoro::Task<bool> decideApplication(ManagedGroupApplicationNotice notice, QString decision);

    static QString processingKey(const ManagedGroupApplicationNotice &notice);
    // The seed of the decision's idempotency key: one key per application and decision.
    static QString decisionSeed(qint64 applicationId, const QString &decision);
    static const QString &loadFailedText();

protected:
    QCoro::Task<GroupNoticeState> build() override;

private:
    template <typename T>
    QCoro::Task<> refreshSection(GroupNoticeSection section, bool reportErrors, bool supersede);
    QCoro::Task<> refreshOne(GroupNoticeSection section, bool reportErrors, bool supersede);
    template <typename T> QCoro::Task<> loadNext(GroupNoticeSection section);
    QCoro::Task<> reconcile(GroupNoticeSessionKey key);

    template <typename T>
    static QCoro::Task<GroupNoticeSectionState<T>>
    firstPage(std::shared_ptr<NetworkGroupNoticeRepository> repository, GroupNoticeSection section,
              CancellationToken token, qint64 epoch);

    // The state of the current session, when there is one.
    std::optional<GroupNoticeState> current() const;
    void endProcessing(const GroupNoticeSessionKey &key, const QString &processing);
    GroupNoticeSessionKey currentKey() const;
    bool sameSession(const GroupNoticeSessionKey &key) const;
    qint64 beginRequest(GroupNoticeSection section);
    bool isLatest(GroupNoticeSection section, qint64 generation) const;
    CancellationToken takeToken();
    void releaseToken(const CancellationToken &token);
    void close();

    bool m_closed = false;
    QList<CancellationToken> m_tokens;
    QHash<int, quint64> m_sectionRefreshes; // section -> the mark of its running refresh
    quint64 m_refreshMarks = 0;
    std::array<qint64, 3> m_generations{};
};

inline const AsyncNotifierProvider<GroupNoticeController>
    groupNoticeControllerProvider(AutoDispose);

} // namespace orvat
