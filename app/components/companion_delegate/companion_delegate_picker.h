#pragma once

#include "app/models/companion/companion_booking.h"
#include "app/models/feed/cursor_page.h"
#include "app/models/friend/friend_candidate.h"
#include "app/models/friend/friend_summary.h"
#include "app/session/session_state.h"
#include "framework/async/shared_task.h"
#include "framework/state/async_value.h"
#include "framework/widgets/consumer_widget.h"

#include <QPointer>
#include <optional>
#include <qcoro/qcorotask.h>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;

namespace orvat {

class CompanionAsync;
class DelegateFriendModel;
class DelegateFriendFilter;

// Who may be named on-site contact: a friend with an id above 0 who is not
// the signed-in user, not the booking's service person and has a platform id.
bool companionDelegateEligible(const FriendSummary &friendSummary, const QString &signedInUserId,
                               const std::optional<QString> &providerUserId);
// Whether a friend is listed for `query`: an empty query, or the lower-cased
// query inside the shown name, the nickname or the platform id.
bool companionDelegateMatches(const FriendSummary &friendSummary, const QString &shownName,
                              const QString &query);
// Whether the search answer still vouches for the friend: a candidate of the
// same id and platform id, a friend, and not blocked.
bool companionDelegateConfirmedBy(const FriendSummary &friendSummary,
                                  const QList<FriendCandidate> &candidates);

// The content of the on-site contact sheet: the search field, one list view
// over the eligible friends (filtered in place), "下一步" and the checks of
// the confirmation. It closes its sheet with the chosen FriendSummary.
class CompanionDelegatePicker : public ConsumerWidget
{
    Q_OBJECT
public:
    explicit CompanionDelegatePicker(CompanionBooking booking, QWidget *parent = nullptr);
    ~CompanionDelegatePicker() override;

    QLineEdit *searchField() const { return m_search; }
    QListView *listView() const { return m_list; }
    QPushButton *nextButton() const { return m_next; }
    QAbstractButton *closeButton() const { return m_close; }
    QLabel *emptyLabel() const { return m_empty; }
    QLabel *errorLabel() const { return m_error; }
    CompanionAsync *friendsView() const { return m_friendsView; }

    // The friends listed now, in order (after the query).
    QList<FriendSummary> shownFriends() const;
    std::optional<qint64> selectedFriendId() const { return m_selectedId; }
    void selectFriend(qint64 friendUserId);
    bool isVerifying() const { return m_verifying; }
    QString errorText() const;

    // "下一步": asks, then checks the friend again before closing with it.
    void confirm();

    QSize sizeHint() const override;
    // The sheet, not the content, decides the height.
    bool hasHeightForWidth() const override { return false; }

protected:
    void rebuild() override;

private:
    static QCoro::Task<> confirmOnce(QPointer<CompanionDelegatePicker> self);

    void setVerifying(bool verifying);
    void setError(const QString &text);
    void updateEmptyAndNext();
    // The selected friend when the loaded list still holds it and it is eligible.
    std::optional<FriendSummary> selectedEligibleFriend() const;
    std::optional<FriendSummary> eligibleFriendIn(const AsyncValue<CursorPage<FriendSummary>> &list,
                                                  qint64 friendUserId,
                                                  const SessionIdentity &identity) const;
    // Done once the friend list is no longer loading (as this widget sees it
    // rebuilt); abandoned when the widget goes first.
    SharedTask<void> friendsSettled();

    CompanionBooking m_booking;
    QLineEdit *m_search;
    QListView *m_list;
    DelegateFriendModel *m_model;
    DelegateFriendFilter *m_filter;
    CompanionAsync *m_friendsView;
    QLabel *m_empty;
    QLabel *m_error;
    QPushButton *m_next;
    QAbstractButton *m_close;
    std::optional<qint64> m_selectedId;
    bool m_verifying = false;
    bool m_confirming = false;
    bool m_listLoaded = false;
    bool m_namesFollowed = false;
    std::optional<SharedTaskSource<void>> m_friendsSettled;
};

// Opens the sheet (0.85 of the window's height) for `booking` and resolves
// with the chosen friend, or nothing when it is closed.
QCoro::Task<std::optional<FriendSummary>> selectCompanionDelegate(const QWidget *context,
                                                                  CompanionBooking booking);

} // namespace orvat
