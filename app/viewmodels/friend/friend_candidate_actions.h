#pragma once

#include "app/api/friend/friend_repository.h"
#include "app/session/session_state.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <functional>

namespace orvat {

class ProviderContainer;

// The relationship button of a found user: its text and whether it acts.
struct FriendCandidateButton
{
    QString label;
    bool enabled = false;

    friend bool operator==(const FriendCandidateButton &, const FriendCandidateButton &) = default;
};

// What the candidate tiles of one list do: adding (through the request
// dialog), accepting in place, and, in the address-book list, opening the
// received requests. Keeps the candidates with an action in flight and the
// relationship each one has locally since (so a sent request shows before
// any list reloads). Acts only while the session it was made in goes on.
class FriendCandidateActions : public QObject
{
    Q_OBJECT
public:
    // Resolves with the trimmed message, or nothing when the dialog was cancelled.
    using RequestDialog =
        std::function<QCoro::Task<std::optional<QString>>(const FriendCandidate &)>;
    using OpenRequests = std::function<QCoro::Task<>()>;
    // Opens the profile of a user and resolves when the user came back.
    using OpenProfile = std::function<QCoro::Task<>(qint64 userId)>;

    FriendCandidateActions(ProviderContainer &container, bool contactList,
                           QObject *parent = nullptr);
    ~FriendCandidateActions() override;

    void setRequestDialog(RequestDialog dialog) { m_dialog = std::move(dialog); }
    void setOpenRequests(OpenRequests open) { m_openRequests = std::move(open); }
    void setOpenProfile(OpenProfile open) { m_openProfile = std::move(open); }

    // The address-book list, whose cards open profiles.
    bool isContactList() const { return m_contactList; }

    bool isActive() const;
    bool isBusy(qint64 candidateId) const { return m_busy.contains(candidateId); }
    QString effectiveState(const FriendCandidate &candidate) const;
    FriendCandidateButton buttonFor(const FriendCandidate &candidate) const;
    // The relationship button was pressed.
    QCoro::Task<> activate(FriendCandidate candidate);
    // The card of an address-book match was pressed: the profile, and after
    // the return the service's state again (returned()).
    QCoro::Task<> openProfile(FriendCandidate candidate);
    // After a return from elsewhere: the service's state counts again.
    void dropOverride(qint64 candidateId);

signals:
    void changed(qint64 candidateId);
    void relationshipChanged(qint64 candidateId, const QString &state);
    void notice(const QString &text);
    // Back from the requests page or a profile (address-book list).
    void returned(qint64 candidateId);

private:
    static QCoro::Task<> accept(QPointer<FriendCandidateActions> self, FriendCandidate candidate);
    static QCoro::Task<> add(QPointer<FriendCandidateActions> self, FriendCandidate candidate);
    static QCoro::Task<> openRequests(QPointer<FriendCandidateActions> self,
                                      FriendCandidate candidate);
    static QCoro::Task<> visitProfile(QPointer<FriendCandidateActions> self,
                                      FriendCandidate candidate);
    void setBusy(qint64 candidateId, bool busy);
    void report(qint64 candidateId, const QString &state);

    ProviderContainer &m_container;
    const bool m_contactList;
    const SessionIdentity m_identity;
    CancellationToken m_token;
    RequestDialog m_dialog;
    OpenRequests m_openRequests;
    OpenProfile m_openProfile;
    QSet<qint64> m_busy;
    QHash<qint64, QString> m_overrides;
};

} // namespace orvat
