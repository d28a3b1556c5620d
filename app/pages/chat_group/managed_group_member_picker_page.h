#pragma once

#include "app/viewmodels/chat_group/chat_group_member_candidates.h"
#include "framework/async/timer_handle.h"
#include "managed_group_member_picker_launch.h"

#include <QHash>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace orvat {

class InviteCandidateRow;
class OrvatAppBarTextAction;
class OrvatImageSpinner;
class OrvatListStatus;
class ProviderContainer;
class ProviderSubscription;

// Picks people from one managed group into a selection that may already
// hold friends and members of other groups. Nothing is sent from here: "完成"
// closes the page with the whole selection, by user id; leaving any other
// way closes it with nothing.
class ManagedGroupMemberPickerPage : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kLoadMoreExtent = 240;

    ManagedGroupMemberPickerPage(ProviderContainer &container,
                                 ManagedGroupMemberPickerRequest request,
                                 QWidget *parent = nullptr);
    ~ManagedGroupMemberPickerPage() override;

    const QList<ChatGroupInvitee> &selection() const { return m_selection; }
    // The answer "完成" gives.
    QList<ChatGroupInvitee> result() const;
    void toggle(qint64 userId);
    void finish();

    QLineEdit *searchField() const { return m_search; }
    QAbstractButton *clearButton() const;
    OrvatAppBarTextAction *doneButton() const { return m_done; }
    QScrollArea *list() const { return m_scroll; }
    QPushButton *loadMoreButton() const { return m_loadMore; }
    QList<InviteCandidateRow *> rows() const;
    // The text shown instead of the list (empty, error); empty when the list shows.
    QString statusText() const;

signals:
    // "完成" with the selection, for the route that shows the page.
    void finished(QList<ChatGroupInvitee> selection);

private:
    void render();
    void searchChanged(const QString &text);
    void clearSearch();
    void nearEnd();
    ManagedGroupMemberCandidatesController &candidates() const;

    ProviderContainer &m_container;
    const ManagedGroupMemberPickerRequest m_request;
    QList<ChatGroupInvitee> m_selection;
    TimerHandle m_debounce;
    std::unique_ptr<ProviderSubscription> m_subscription;

    OrvatAppBarTextAction *m_done;
    QLineEdit *m_search;
    QPushButton *m_clear;
    QScrollArea *m_scroll;
    QWidget *m_rowsBox;
    QVBoxLayout *m_rowsLayout;
    QHash<qint64, InviteCandidateRow *> m_rows;
    OrvatListStatus *m_status;
    OrvatImageSpinner *m_moreSpinner;
    QPushButton *m_loadMore;
};

} // namespace orvat
