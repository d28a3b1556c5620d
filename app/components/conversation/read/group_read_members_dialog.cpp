/*
 * Shows who has read a group message and who has not, one list at a time, loaded page by page.
 * User actions go through request or loadMore to start, which spawns the coroutine run; run
 * collects pages in local variables, commits them when they succeed, and ends in finishLoad, which
 * starts a queued reload. One load runs at a time: m_loading and m_lateAnswers hold back new ones.
 * m_generation changes with the list, so results for the other list are dropped. updateView
 * derives the widgets' state from these fields and has to follow a change to them.
 */
#include "group_read_members_dialog.h"

#include "app/components/common/image/orvat_image_spinner.h"
#include "app/components/common/text/orvat_label.h"
#include "app/components/friend/user_display_name_scope.h"
#include "app/constants/orvat_colors.h"
#include "app/core/errors/format_exception.h"
#include "app/services/chat_read/group_read_state.h"
#include "framework/async/async_errors.h"
#include "framework/async/spawn.h"
#include "framework/async/with_timeout.h"
#include "read_member_row.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace orvat {

namespace {

const QColor kMutedText = OrvatColors::secondaryText;
const QColor kErrorText = OrvatColors::error;

// The chosen list reads as chosen: brand text on the brand tint.
QString switchStyle()
{
    return QStringLiteral("QPushButton:checked { color: %1; background: %2; border: 1px solid %1;"
                          " font-weight: 600; }")
        .arg(OrvatColors::brand.name(), OrvatColors::brandTint.name());
}

QPushButton *textButton(const QString &text, const QString &name)
{
    auto *button = new QPushButton(text);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QLabel *smallLabel(const QString &text, const QColor &color, const QString &name)
{
    auto *label = new OrvatLabel(text);
    label->setObjectName(name);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(12);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// A count of 3 reads "已读（3）"; an unknown count shows a dash, which keeps it apart from a real
// zero.
QString countText(const QString &prefix, std::optional<qint64> count)
{
    return prefix + QStringLiteral("（") + (count ? QString::number(*count) : QStringLiteral("—")) +
           QStringLiteral("）");
}

// The member's own name, or "群成员" if it is blank, is the fallback given to userName. The user id
// goes into the query only if it is not blank.
QString shownMemberName(const QObject *context, const ImGroupReadMember &member)
{
    QString name = member.displayName.trimmed();
    if (name.isEmpty())
        name = QStringLiteral("群成员");
    UserNameQuery query;
    if (!member.userId.trimmed().isEmpty())
        query.imUserId = member.userId;
    return userName(context, name, query);
}

// Small actions over the list read as links, not as more buttons.
QString linkStyle()
{
    return QStringLiteral("QPushButton { color: %1; background: transparent; border: none;"
                          " padding: 4px 2px; font-size: 13px; }"
                          " QPushButton:disabled { color: %2; }")
        .arg(OrvatColors::brand.name(), OrvatColors::secondaryText.name());
}

} // namespace

GroupReadMembersDialog::GroupReadMembersDialog(QString providerMessageId, GroupReadState *state,
                                               GroupReadMembersSource source,
                                               std::shared_ptr<Clock> clock, QWidget *parent)
    : OrvatAlertDialog(parent)
    , m_messageId(std::move(providerMessageId))
    , m_state(state)
    , m_source(std::move(source))
    , m_clock(std::move(clock))
    , m_readButton(textButton({}, QStringLiteral("read-members-read")))
    , m_unreadButton(textButton({}, QStringLiteral("read-members-unread")))
    , m_refreshButton(textButton(QStringLiteral("刷新"), QStringLiteral("read-members-refresh")))
    , m_staleButton(
          textButton(QStringLiteral("名单有更新，点击刷新"), QStringLiteral("read-members-stale")))
    , m_countsError(smallLabel(QStringLiteral("人数更新失败，请刷新重试"), kErrorText,
                               QStringLiteral("read-members-counts-error")))
    , m_scroll(new QScrollArea)
    , m_rows(new QWidget)
    , m_rowLayout(new QVBoxLayout(m_rows))
    , m_status(smallLabel({}, kMutedText, QStringLiteral("read-members-status")))
    , m_retryButton(textButton(QStringLiteral("重试"), QStringLiteral("read-members-retry")))
    , m_moreButton(textButton(QStringLiteral("加载更多"), QStringLiteral("read-members-more")))
    , m_spinner(new OrvatImageSpinner(kMutedText, 20))
    , m_closeButton(new QPushButton(QStringLiteral("关闭")))
{
    setObjectName(QStringLiteral("read-members-dialog"));
    setTitle(QStringLiteral("消息已读详情"));

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto *switches = new QHBoxLayout;
    switches->setSpacing(8);
    for (QPushButton *button : {m_readButton, m_unreadButton}) {
        button->setCheckable(true);
        // Checking one of the two unchecks the other, and a click on the checked one leaves it
        // checked.
        button->setAutoExclusive(true);
        button->setStyleSheet(switchStyle());
        switches->addWidget(button, 1);
    }
    m_readButton->setChecked(true);
    column->addLayout(switches);

    m_staleButton->setStyleSheet(linkStyle());
    m_refreshButton->setStyleSheet(linkStyle());
    auto *tools = new QHBoxLayout;
    tools->addWidget(m_staleButton);
    tools->addStretch(1);
    tools->addWidget(m_refreshButton);
    column->addLayout(tools);
    column->addWidget(m_countsError);

    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(0);
    // The stretch and the tail below it stay last in the layout; rebuildRows relies on this when
    // it inserts rows by their index.
    m_rowLayout->addStretch(1);
    auto *tail = new QVBoxLayout;
    tail->setSpacing(6);
    m_status->setAlignment(Qt::AlignCenter);
    tail->addWidget(m_status);
    tail->addWidget(m_spinner, 0, Qt::AlignHCenter);
    tail->addWidget(m_retryButton, 0, Qt::AlignHCenter);
    tail->addWidget(m_moreButton, 0, Qt::AlignHCenter);
    m_rowLayout->addLayout(tail);
    m_scroll->setObjectName(QStringLiteral("read-members-list"));
    // setWidget turns background filling on for the widget, so it has to come before the calls
    // that turn it off.
    m_scroll->setWidget(m_rows);
    m_scroll->setWidgetResizable(true);
    // The rows sit on the dialog's card, not on a panel of their own.
    m_rows->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setAccessibleName(QStringLiteral("成员名单"));
    column->addWidget(m_scroll);
    column->addWidget(smallLabel(QStringLiteral("成员状态可能变化，以刷新结果为准"), kMutedText,
                                 QStringLiteral("read-members-note")));
    m_spinner->setAccessibleName(QStringLiteral("正在加载成员名单"));
    setContentWidget(content);

    m_closeButton->setObjectName(QStringLiteral("read-members-close"));
    setActions({m_closeButton});

    connect(m_readButton, &QPushButton::clicked, this, [this] { showList(GroupReadList::read); });
    connect(m_unreadButton, &QPushButton::clicked, this,
            [this] { showList(GroupReadList::unread); });
    connect(m_refreshButton, &QPushButton::clicked, this, &GroupReadMembersDialog::refresh);
    connect(m_staleButton, &QPushButton::clicked, this, &GroupReadMembersDialog::refresh);
    connect(m_retryButton, &QPushButton::clicked, this, &GroupReadMembersDialog::retry);
    connect(m_moreButton, &QPushButton::clicked, this, &GroupReadMembersDialog::loadMore);
    connect(m_closeButton, &QPushButton::clicked, this, [this] { close(); });
    QScrollBar *bar = m_scroll->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &GroupReadMembersDialog::checkAutoLoad);
    // New rows change the range without necessarily moving the bar, so the value signal alone
    // would miss a list that is still too short to scroll.
    connect(bar, &QScrollBar::rangeChanged, this, &GroupReadMembersDialog::checkAutoLoad);
    if (m_state) {
        // The starting point for receiptChanged, which marks the list stale only when the receipt
        // differs from this one.
        m_receipt = m_state->receiptFor(m_messageId);
        connect(m_state, &GroupReadState::changed, this, &GroupReadMembersDialog::receiptChanged);
    }

    updateCounts();
    request(Load{});
    updateView();
}

GroupReadMembersDialog::~GroupReadMembersDialog() = default;

// A source without an isActive callback counts as active.
bool GroupReadMembersDialog::live() const
{
    return !m_source.isActive || m_source.isActive();
}

// Switches lists by clearing what belongs to the old one and requesting the new. If a load is
// running the request is queued; the running one notices the new generation, commits nothing, and
// finishLoad then starts the queued one.
void GroupReadMembersDialog::showList(GroupReadList list)
{
    (list == GroupReadList::read ? m_readButton : m_unreadButton)->setChecked(true);
    if (list == m_list)
        return;
    // From here the members, cursors, page count and seen cursors must be reset together. A
    // leftover next cursor would continue the new list from a position in the old one.
    m_list = list;
    // An answer for the other list still on its way is dropped.
    ++m_generation;
    m_members.clear();
    m_cursor.clear();
    m_nextCursor.clear();
    m_finished = false;
    m_pageCount = 0;
    m_seenCursors.clear();
    m_scroll->verticalScrollBar()->setValue(0);
    rebuildRows();
    request(Load{});
    updateView();
}

// Reloads from the start as many pages as are listed, so someone who has loaded three pages gets
// three again. The old rows stay until the new pages are in.
void GroupReadMembersDialog::refresh()
{
    request(Load{true, std::max(1, m_pageCount), true});
    updateView();
}

// Appends one page after the last. It returns instead of queueing when busy, because checkAutoLoad
// calls it often and will ask again. With no page listed there is no next cursor to continue from.
void GroupReadMembersDialog::loadMore()
{
    if (m_loading || m_lateAnswers > 0 || m_failure != Failure::none || m_finished ||
        m_pageCount == 0) {
        return;
    }
    start(Load{false, 1, false});
}

// Repeats the last load as it was, so a failed append is tried again as an append unless it has to
// be queued. An inactive chat is not retried.
void GroupReadMembersDialog::retry()
{
    if (m_failure == Failure::inactive)
        return;
    request(m_lastLoad);
    updateView();
}

// Starts the load, or remembers it while another is running or a timed-out answer is still due.
// There is one slot: later requests merge into it, and a wish for fresh counts survives the merge.
// A refresh followed by a list switch therefore still refreshes the counts.
void GroupReadMembersDialog::request(Load load)
{
    if (m_loading || m_lateAnswers > 0) {
        // Run later as one fresh reload of what is listed then.
        m_queued = Load{true, 1, load.counts || (m_queued && m_queued->counts)};
        return;
    }
    start(load);
}

void GroupReadMembersDialog::runQueued()
{
    if (!m_queued || m_loading || m_lateAnswers > 0)
        return;
    Load load = *m_queued;
    m_queued.reset();
    // The page count is read now, not when the request was queued, since the running load or a
    // list switch may have changed it. After a switch it is 0 and one page is loaded.
    load.pages = std::max(1, m_pageCount);
    start(load);
}

// Records the load for retry, clears the previous failure and spawns run with the current
// generation. Callers must have checked that nothing else is running.
void GroupReadMembersDialog::start(Load load)
{
    m_lastLoad = load;
    if (!live()) {
        m_failure = Failure::inactive;
        m_failureDetail.clear();
        updateView();
        return;
    }
    // Set before run is spawned, so that a request made in the meantime is queued.
    m_loading = true;
    m_failure = Failure::none;
    m_failureDetail.clear();
    updateView();
    spawn(run(QPointer(this), m_generation, load), QStringLiteral("group read members"));
}

// Without a loader the answer is an empty, finished page, which ends the list normally and not as
// an error. The shared task lets run wait with a timeout and still observe the same answer later.
SharedTask<ImGroupReadMemberPage> GroupReadMembersDialog::fetch(GroupReadList list,
                                                                const QString &cursor)
{
    if (!m_source.loadPage) {
        SharedTaskSource<ImGroupReadMemberPage> nothing;
        nothing.setValue(ImGroupReadMemberPage{{}, {}, true});
        return nothing.task();
    }
    return SharedTask<ImGroupReadMemberPage>(m_source.loadPage(list, cursor));
}

// Static with a guarded pointer, because the dialog can be destroyed during a co_await; self is
// checked after each one before it is used. Pages are gathered in locals, so a reload that fails
// on its second of three pages leaves the listed members and cursors untouched.
QCoro::Task<> GroupReadMembersDialog::run(QPointer<GroupReadMembersDialog> self, quint64 generation,
                                          Load load)
{
    // Counts are refreshed before the members are read. A failure here only shows the counts
    // error; the pages are still loaded.
    if (load.counts && self->m_source.refreshCounts) {
        self->m_countsRefreshing = true;
        bool countsFailed = false;
        try {
            co_await self->m_source.refreshCounts();
        } catch (...) {
            countsFailed = true;
        }
        if (!self)
            co_return;
        self->m_countsRefreshing = false;
        self->m_countsFailed = countsFailed;
    }

    const GroupReadList list = self->m_list;
    // A copy of its own keeps the clock alive for the timeout even if the dialog goes away during
    // the wait.
    const std::shared_ptr<Clock> clock = self->m_clock;
    QList<ImGroupReadMember> members =
        load.fromStart ? QList<ImGroupReadMember>() : self->m_members;
    QString cursor = load.fromStart ? QString() : self->m_nextCursor;
    QString listedCursor = self->m_cursor;
    QString nextCursor = self->m_nextCursor;
    bool finished = false;
    int pageCount = load.fromStart ? 0 : self->m_pageCount;
    // Every cursor this list was read with: a next cursor among them would loop.
    QSet<QString> seen = load.fromStart ? QSet<QString>() : self->m_seenCursors;
    // An append reads one page. A reload reads up to the requested number and stops early at the
    // last page.
    const int target = load.fromStart ? std::max(1, load.pages) : 1;

    for (int loaded = 0; loaded < target && !finished; ++loaded) {
        // The list may have been switched during the wait for the counts or for the previous page.
        if (self->m_generation != generation)
            break;
        if (!self->live()) {
            self->m_failure = Failure::inactive;
            break;
        }
        seen.insert(cursor);
        const SharedTask<ImGroupReadMemberPage> pending = self->fetch(list, cursor);
        std::optional<ImGroupReadMemberPage> page;
        Failure failure = Failure::none;
        QString detail;
        try {
            page = co_await withTimeout(pending, std::chrono::milliseconds(kPageTimeout), *clock);
        } catch (const TimeoutException &) {
            failure = Failure::timedOut;
        } catch (const FormatException &error) {
            failure = Failure::loadFailed;
            detail = error.message();
        } catch (...) {
            failure = Failure::loadFailed;
        }
        if (!self)
            co_return;
        // Handled before the generation check, because a request for an abandoned list is still
        // outstanding and must hold back new loads just the same.
        if (failure == Failure::timedOut) {
            // The answer is still awaited: nothing new starts before it comes.
            ++self->m_lateAnswers;
            const QPointer<GroupReadMembersDialog> owner = self;
            pending.whenDone([owner] {
                if (owner)
                    owner->lateAnswerArrived();
            });
            detail = QStringLiteral("请求超时");
        }
        if (self->m_generation != generation)
            break;
        // The chat may have become inactive while the page was on its way; its members are then
        // not shown.
        if (failure == Failure::none && !self->live())
            failure = Failure::inactive;
        // An unfinished page must lead to a cursor not read before. If the cursors run "", "a",
        // "b" and the page for "b" points back to "a", the load fails here instead of going round
        // in circles.
        if (failure == Failure::none && !page->finished &&
            (page->nextCursor.isEmpty() || seen.contains(page->nextCursor))) {
            failure = Failure::loadFailed;
            detail = QStringLiteral("分页游标未前进");
        }
        if (failure != Failure::none) {
            self->m_failure = failure;
            self->m_failureDetail = detail;
            break;
        }
        for (const ImGroupReadMember &member : std::as_const(page->members)) {
            // A member already held is replaced in place, so someone who turns up on two pages is
            // listed once, at the earlier position, with the later data.
            const auto same = std::find_if(
                members.begin(), members.end(),
                [&member](const ImGroupReadMember &held) { return held.userId == member.userId; });
            if (same != members.end())
                *same = member;
            else
                members.append(member);
        }
        listedCursor = cursor;
        nextCursor = page->nextCursor;
        finished = page->finished;
        ++pageCount;
        cursor = nextCursor;
    }

    // Commits the results together, and only if the list is still the same and no page failed.
    // Rows, cursor and page count therefore describe the same set of pages.
    if (self->m_generation == generation && self->m_failure == Failure::none) {
        self->m_members = std::move(members);
        self->m_cursor = listedCursor;
        self->m_nextCursor = nextCursor;
        self->m_finished = finished;
        self->m_pageCount = pageCount;
        self->m_seenCursors = std::move(seen);
        // An append leaves the earlier pages as old as they were, so only a reload from the start
        // clears the stale notice.
        if (load.fromStart)
            self->m_stale = false;
        self->rebuildRows();
    }
    self->finishLoad();
}

// Ends a load. m_loading must be cleared first, or runQueued would refuse to start. If nothing was
// queued, the automatic load is checked from the event loop, when the new rows can have been laid
// out.
void GroupReadMembersDialog::finishLoad()
{
    m_loading = false;
    updateView();
    runQueued();
    if (!m_loading)
        QMetaObject::invokeMethod(this, &GroupReadMembersDialog::checkAutoLoad,
                                  Qt::QueuedConnection);
}

// Runs when a request that had timed out is answered after all. The answer's content is not used;
// it only lifts the block, so a reload that was queued meanwhile can start.
void GroupReadMembersDialog::lateAnswerArrived()
{
    m_lateAnswers = std::max(0, m_lateAnswers - 1);
    updateView();
    if (m_lateAnswers == 0 && !m_loading) {
        // The chat became inactive while the reload was waiting, so the reload is dropped and the
        // status says why.
        if (m_queued && !live()) {
            m_queued.reset();
            m_failure = Failure::inactive;
            updateView();
            return;
        }
        runQueued();
    }
}

// The change signal may concern another message, so an unchanged receipt is ignored. A real change
// updates the counts at once but only marks the member list stale; reloading it is left to the
// user.
void GroupReadMembersDialog::receiptChanged()
{
    if (!m_state)
        return;
    const std::optional<ImGroupReadReceipt> receipt = m_state->receiptFor(m_messageId);
    if (receipt == m_receipt)
        return;
    m_receipt = receipt;
    // Counts this dialog asked for itself come with the reload that follows.
    if (!m_countsRefreshing)
        m_stale = true;
    updateCounts();
    updateView();
}

void GroupReadMembersDialog::updateCounts()
{
    // Without a receipt both counts are unknown and show as dashes.
    const auto read = m_receipt ? std::optional<qint64>(m_receipt->readCount) : std::nullopt;
    const auto unread = m_receipt ? std::optional<qint64>(m_receipt->unreadCount) : std::nullopt;
    m_readButton->setText(countText(QStringLiteral("已读"), read));
    m_unreadButton->setText(countText(QStringLiteral("未读"), unread));
    m_readButton->setAccessibleName(m_readButton->text());
    m_unreadButton->setAccessibleName(m_unreadButton->text());
}

// Keeps the existing rows if they match the start of the member list by id and shown name, and
// adds only the new ones: 50 matching rows and 70 members create 20 rows. A renamed, moved or
// removed member breaks the match and all rows are rebuilt.
void GroupReadMembersDialog::rebuildRows()
{
    bool extends = m_rowWidgets.size() <= m_members.size();
    for (qsizetype i = 0; extends && i < m_rowWidgets.size(); ++i)
        extends = m_rowWidgets[i]->userId() == m_members[i].userId &&
                  m_rowWidgets[i]->shownName() == shownMemberName(this, m_members[i]);
    if (!extends) {
        for (ReadMemberRow *row : std::as_const(m_rowWidgets))
            delete row;
        m_rowWidgets.clear();
    }
    for (qsizetype i = m_rowWidgets.size(); i < m_members.size(); ++i) {
        auto *row = new ReadMemberRow(m_members[i], shownMemberName(this, m_members[i]));
        // Rows go above the stretch and the status below them.
        m_rowLayout->insertWidget(int(i), row);
        // Shown now, so the list's height below counts it.
        row->show();
        m_rowWidgets.append(row);
    }
    updateListHeight();
}

QStringList GroupReadMembersDialog::shownNames() const
{
    QStringList names;
    for (const ReadMemberRow *row : m_rowWidgets)
        names.append(row->shownName());
    return names;
}

// A failure takes precedence over the empty-list text. That text needs at least one loaded page,
// so it does not appear before the first answer.
QString GroupReadMembersDialog::statusText() const
{
    switch (m_failure) {
    case Failure::inactive:
        return QStringLiteral("聊天状态已变化，请关闭后重新进入");
    case Failure::timedOut:
        return QStringLiteral("请求已超时，仍在等待聊天服务响应，请稍后重试");
    case Failure::loadFailed:
        return QStringLiteral("名单加载失败");
    case Failure::none:
        break;
    }
    if (!m_loading && m_pageCount > 0 && m_members.isEmpty()) {
        return m_list == GroupReadList::read ? QStringLiteral("暂无已读成员")
                                             : QStringLiteral("暂无未读成员");
    }
    return {};
}

void GroupReadMembersDialog::updateView()
{
    const QString status = statusText();
    QString shown = status;
    // The detail is added only to a failed load, as the timeout and inactive texts already say
    // what happened.
    if (m_failure == Failure::loadFailed && !m_failureDetail.isEmpty())
        shown += QLatin1Char('\n') + m_failureDetail;
    m_status->setText(shown);
    m_status->setAccessibleName(shown);
    m_status->setVisible(!shown.isEmpty());
    m_spinner->setVisible(m_loading);
    // An inactive chat offers no retry, in line with retry, which ignores that state.
    m_retryButton->setVisible(m_failure == Failure::loadFailed || m_failure == Failure::timedOut);
    m_moreButton->setVisible(!m_loading && m_failure == Failure::none && m_pageCount > 0 &&
                             !m_finished);
    m_moreButton->setEnabled(m_lateAnswers == 0);
    m_staleButton->setVisible(m_stale);
    m_countsError->setVisible(m_countsFailed);
    updateListHeight();
}

// Fits the scroll area to its rows within the room the window leaves. With a room of 300, rows
// wanting 50 get 120 and rows wanting 500 get 300 and scroll. With a room of 100 the height is 100
// in both cases: the lower bound is capped at the room, as std::clamp needs bounds in order.
void GroupReadMembersDialog::updateListHeight()
{
    int room = kMaxListHeight;
    if (const QWidget *top = window(); top && top != this)
        room = std::min(room, int(top->height() * kMaxListShareOfWindow));
    room = std::max(room, 80);
    // Brings the layout up to date, so the size hint includes rows and status widgets changed just
    // before.
    m_rowLayout->activate();
    const int wanted = m_rows->sizeHint().height();
    m_scroll->setFixedHeight(std::clamp(wanted, std::min(120, room), room));
}

// Loads the next page when the end of the list is near. A list too short to scroll has maximum and
// value 0 and counts as at its end, and finishLoad checks again after a load, so pages keep coming
// until the area is filled or the list ends.
void GroupReadMembersDialog::checkAutoLoad()
{
    if (m_loading || m_lateAnswers > 0 || m_failure != Failure::none || m_finished ||
        m_pageCount == 0 || !isVisible()) {
        return;
    }
    const QScrollBar *bar = m_scroll->verticalScrollBar();
    if (bar->maximum() - bar->value() <= kAutoLoadDistance)
        loadMore();
}

void GroupReadMembersDialog::showEvent(QShowEvent *event)
{
    OrvatAlertDialog::showEvent(event);
    // The flag keeps a dialog that is shown again from connecting a second time.
    if (UserDisplayNameData *names = userDisplayNameData(this); names && !m_followsNames) {
        // A remark edited while the dialog is open renames its row.
        m_followsNames = true;
        connect(names, &UserDisplayNameData::changed, this, [this] { rebuildRows(); });
    }
    updateListHeight();
    // The check does nothing while the dialog is hidden, so a first page that arrived before
    // showing is followed up here.
    QMetaObject::invokeMethod(this, &GroupReadMembersDialog::checkAutoLoad, Qt::QueuedConnection);
}

void GroupReadMembersDialog::resizeEvent(QResizeEvent *event)
{
    OrvatAlertDialog::resizeEvent(event);
    // The height limit depends on the window, which may have changed size along with the dialog.
    updateListHeight();
}

} // namespace orvat
