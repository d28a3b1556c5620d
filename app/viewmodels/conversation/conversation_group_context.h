#pragma once

#include "app/models/chat_group/chat_group_detail.h"
#include "app/models/chat_group/chat_group_member.h"
#include "app/models/chat_group/group_message_user_profile.h"
#include "app/models/im/im_message.h"
#include "framework/async/timer_handle.h"
#include "mention_controller.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <chrono>
#include <limits>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

class ConversationPageState;
class GroupCaptureCoordinator;
class ProviderContainer;

// "你已被禁言至 " and the rest: the time in local time as
// "<year>-MM-dd HH:mm", the year not padded.
QString formatMuteUntil(const QDateTime &time);

// Why the viewer may not write, from the group record alone: a group not
// active, a membership not active, a mute running at `now`.
std::optional<QString> groupInputDisabledReasonFor(const ChatGroupDetail &detail,
                                                   const QDateTime &now);

// The notice banner's text: "暂无群公告" for a blank notice, a notice that
// already starts with "最新公告" as it is, any other with that prefix.
QString groupNoticeBannerText(const QString &notice);

// A fresh profile over the one held: the name and avatar follow the newer
// profile version, the role the newer membership version; ties go to the
// fresh copy.
GroupMessageUserProfile mergeGroupMessageProfile(const GroupMessageUserProfile &held,
                                                 const GroupMessageUserProfile &fresh);

// The mention candidates in the order the panel lists them: members who
// spoke recently first (the most recent first), then nicknames that start
// with the keyword, then by sort key. `recentSpeakers` is newest first.
QList<ChatGroupMember> sortMentionCandidates(QList<ChatGroupMember> members, const QString &keyword,
                                             const QStringList &recentSpeakers);

// The distinct trimmed sender ids of the newest `window` messages, newest first.
QStringList recentSpeakers(const QList<ImMessagePtr> &messages, int window = 100);

ConversationMentionCandidate mentionCandidateOf(const ChatGroupMember &member);

// The member search behind an "@" being typed.
struct ConversationMentionSearch
{
    // None hides the panel.
    std::optional<QString> keyword;
    QList<ChatGroupMember> candidates;
    bool loading = false;
    std::optional<QString> error;

    bool isIdle() const { return !keyword && candidates.isEmpty() && !loading && !error; }
};

// What a group chat keeps about its group besides the messages: who the
// senders are inside it (profiles asked for in batches, the newest answer
// per id winning, ids given up after repeated failures), the viewer's role,
// why the viewer may not write and when a mute runs out, and the member
// search behind "@". Owned by the page state, which it reads and rebuilds.
class ConversationGroupContext : public QObject
{
    Q_OBJECT
public:
    static constexpr int kProfileBatch = 50;
    static constexpr int kProfileAttempts = 3;
    static constexpr int kRecentSpeakerWindow = 100;
    static constexpr std::chrono::milliseconds kMentionDebounce{180};
    static constexpr std::chrono::milliseconds kMuteGrace{100};
    // A timer takes an int of milliseconds (about 24.8 days): a longer mute
    // is waited out in steps of at most this.
    static constexpr std::chrono::milliseconds kLongestTimerStep{std::numeric_limits<int>::max()};

    ConversationGroupContext(ProviderContainer &container, ConversationPageState &page);
    ~ConversationGroupContext() override;

    // Member profiles by IM user id.
    const QHash<QString, GroupMessageUserProfile> &memberProfiles() const { return m_profiles; }
    bool isProfileSettled(const QString &imUserId) const { return m_settled.contains(imUserId); }
    int profileFailures(const QString &imUserId) const { return m_failures.value(imUserId); }
    // Asks the service for the senders of `messages` not known yet (all of
    // them when `force`), for the session generation given or the current one.
    QCoro::Task<> resolveProfiles(QList<ImMessagePtr> messages,
                                  std::optional<qint64> expectedGeneration = std::nullopt,
                                  bool force = false);

    // The group detail's role, else owner for a group this account has just
    // created (the route's receipt), else none.
    std::optional<GroupMessageRole> viewerGroupRole() const;
    // The group's end on this device first, then the group record's reason.
    std::optional<QString> inputDisabledReason() const;
    // The notice for the banner, none while no group detail is known.
    std::optional<QString> noticeText() const;

    // Re-evaluates the restriction 100 ms after the viewer's mute ends.
    void scheduleMuteExpiry(const std::optional<ChatGroupDetail> &detail);
    bool muteExpiryPending() const { return m_muteTimer.isActive(); }
    // The wait armed last (at most kLongestTimerStep).
    std::chrono::milliseconds muteTimerStep() const { return m_muteStep; }

    // Mentions: the composer whose "@" queries drive the search.
    void setMentionController(ConversationMentionController *controller);
    const ConversationMentionSearch &mentionSearch() const { return m_mention; }
    QList<ConversationMentionCandidate> mentionCandidates() const;
    void scheduleMentionSearch();
    void selectMention(const ConversationMentionCandidate &candidate);
    // Searches started so far (each answer is matched to its number).
    qint64 mentionSearchNumber() const { return m_mentionNumber; }

    // Screen-capture reporting: the page's surface at the coordinator
    // (conversation_group_capture.cpp). Preparations that give no context
    // are retried after 1, 2 and 4 s.
    static constexpr int kCaptureRetries = 3;
    QCoro::Task<> prepareCaptureContext(bool refresh = false);
    QCoro::Task<> rehydrateCaptureMessages();
    void startCaptureRehydration();
    void clearCaptureRehydrationMark() { m_captureRehydrationRequested = false; }
    void cancelCaptureRetry() { m_captureRetryTimer.cancel(); }
    void resetCaptureRetries() { m_captureRetries = 0; }
    void captureSurfaceVisibilityChanged();
    const QString &captureSurfaceId() const { return m_captureSurfaceId; }
    bool captureContextPrepared() const { return m_capturePrepared; }
    bool capturePreparing() const { return m_capturePreparing; }
    int captureRetries() const { return m_captureRetries; }
    bool captureRetryPending() const { return m_captureRetryTimer.isActive(); }

    void dispose();

private:
    using Alive = std::shared_ptr<bool>;

    bool isChatGroup() const;
    qint64 chatGroupId() const;
    void publishProfiles(QHash<QString, GroupMessageUserProfile> profiles);
    void countProfileFailure(const QString &id);
    void armMuteTimer();
    void clearMentionSearch();
    QCoro::Task<> loadMentionCandidates(qint64 chatGroupId, QString keyword, qint64 number);

    ProviderContainer &m_container;
    ConversationPageState &m_page;
    Alive m_alive = std::make_shared<bool>(true);

    QHash<QString, GroupMessageUserProfile> m_profiles;
    QSet<QString> m_settled;
    QSet<QString> m_pending;
    QHash<QString, qint64> m_latestRequest;
    QHash<QString, int> m_failures;
    qint64 m_profileRequests = 0;

    TimerHandle m_muteTimer;
    QDateTime m_muteEnd;
    std::chrono::milliseconds m_muteStep{0};

    QPointer<ConversationMentionController> m_mentionController;
    QMetaObject::Connection m_mentionConnection;
    TimerHandle m_mentionTimer;
    qint64 m_mentionNumber = 0;
    ConversationMentionSearch m_mention;

    std::shared_ptr<GroupCaptureCoordinator> m_capture;
    QString m_captureSurfaceId;
    bool m_capturePrepared = false;
    bool m_capturePreparing = false;
    bool m_captureRehydrationRequested = false;
    bool m_captureRehydrating = false;
    int m_captureRetries = 0;
    TimerHandle m_captureRetryTimer;
    bool captureSurfaceVisible() const;
    void takeCaptureCoordinator();
    void releaseCaptureSurface();
};

} // namespace orvat
