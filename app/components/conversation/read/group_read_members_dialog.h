#pragma once

#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/models/im/im_event.h"
#include "app/models/im/im_group_read_members.h"
#include "framework/async/clock.h"
#include "framework/async/shared_task.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace orvat {

class GroupReadState;
class OrvatImageSpinner;
class ReadMemberRow;

enum class GroupReadList { read, unread };

// What the read-members dialog asks of the chat page.
struct GroupReadMembersSource
{
    // One page of the list after `cursor` ("" for the first page).
    std::function<QCoro::Task<ImGroupReadMemberPage>(GroupReadList list, QString cursor)> loadPage;
    // Asks the IM service for fresh counts of the message and applies them to
    // the read state; throws when it could not.
    std::function<QCoro::Task<>()> refreshCounts;
    // Whether the conversation is still open and the message still shown.
    std::function<bool()> isActive;
};

// "消息已读详情": who has and has not read one own group message, a page at a
// time. One load runs at a time; a load waits no longer than 15 s for the
// chat service, and none starts while a late answer is still out.
class GroupReadMembersDialog : public OrvatAlertDialog
{
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kPageTimeout{15};
    static constexpr int kAutoLoadDistance = 80;
    static constexpr int kMaxListHeight = 340;
    static constexpr qreal kMaxListShareOfWindow = 0.42;

    // `state` must outlive the dialog or be destroyed with the page first;
    // the dialog follows it through a guarded pointer.
    GroupReadMembersDialog(QString providerMessageId, GroupReadState *state,
                           GroupReadMembersSource source, std::shared_ptr<Clock> clock,
                           QWidget *parent = nullptr);
    ~GroupReadMembersDialog() override;

    GroupReadList currentList() const { return m_list; }
    void showList(GroupReadList list);
    // Reloads as many pages as are listed now, and the counts.
    void refresh();
    // The next page, when one exists and nothing holds it back.
    void loadMore();
    // Repeats the load that failed.
    void retry();

    bool isLoading() const { return m_loading; }
    int pageCount() const { return m_pageCount; }
    QList<ImGroupReadMember> members() const { return m_members; }
    // The shown names, top to bottom.
    QStringList shownNames() const;
    // What stands where the list does when it cannot be shown (the failure,
    // the time-out, the empty list), else "".
    QString statusText() const;
    // The failure's own message ("请求超时", "分页游标未前进", ...), else "".
    QString failureDetail() const { return m_failureDetail; }
    bool isStale() const { return m_stale; }
    bool countsFailed() const { return m_countsFailed; }
    int lateAnswers() const { return m_lateAnswers; }

    QPushButton *readButton() const { return m_readButton; }
    QPushButton *unreadButton() const { return m_unreadButton; }
    QPushButton *refreshButton() const { return m_refreshButton; }
    QPushButton *staleButton() const { return m_staleButton; }
    QPushButton *retryButton() const { return m_retryButton; }
    QPushButton *moreButton() const { return m_moreButton; }
    QPushButton *closeButton() const { return m_closeButton; }
    QScrollArea *listArea() const { return m_scroll; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    enum class Failure { none, loadFailed, timedOut, inactive };
    // A load is a reload of `pages` pages from the start, or the next page.
    struct Load
    {
        bool fromStart = true;
        int pages = 1;
        bool counts = false;
    };

    void request(Load load);
    void start(Load load);
    static QCoro::Task<> run(QPointer<GroupReadMembersDialog> self, quint64 generation, Load load);
    SharedTask<ImGroupReadMemberPage> fetch(GroupReadList list, const QString &cursor);
    void lateAnswerArrived();
    void finishLoad();
    void runQueued();
    void receiptChanged();
    void updateCounts();
    void rebuildRows();
    void updateView();
    void updateListHeight();
    void checkAutoLoad();
    bool live() const;

    QString m_messageId;
    QPointer<GroupReadState> m_state;
    GroupReadMembersSource m_source;
    std::shared_ptr<Clock> m_clock;
    std::optional<ImGroupReadReceipt> m_receipt;

    GroupReadList m_list = GroupReadList::read;
    QList<ImGroupReadMember> m_members;
    QString m_cursor;     // the cursor of the last page listed
    QString m_nextCursor; // of the page after it
    bool m_finished = false;
    int m_pageCount = 0;
    QSet<QString> m_seenCursors;

    bool m_loading = false;
    bool m_countsRefreshing = false;
    std::optional<Load> m_queued;
    Load m_lastLoad;
    int m_lateAnswers = 0;
    quint64 m_generation = 0;
    Failure m_failure = Failure::none;
    QString m_failureDetail;
    bool m_stale = false;
    bool m_countsFailed = false;
    bool m_followsNames = false;

    QPushButton *m_readButton;
    QPushButton *m_unreadButton;
    QPushButton *m_refreshButton;
    QPushButton *m_staleButton;
    QLabel *m_countsError;
    QScrollArea *m_scroll;
    QWidget *m_rows;
    QVBoxLayout *m_rowLayout;
    QLabel *m_status;
    QPushButton *m_retryButton;
    QPushButton *m_moreButton;
    OrvatImageSpinner *m_spinner;
    QPushButton *m_closeButton;
    QList<ReadMemberRow *> m_rowWidgets;
};

} // namespace orvat
