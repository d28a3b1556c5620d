/*
 * Shows the members of one group as checkable rows and edits a private copy of the caller's
 * selection. Search, paging, retry and F5 go to the candidates controller; its state changes come
 * back through the provider subscription to render, which rebuilds the rows, the status text and
 * the footer. toggle changes m_selection and calls render itself, since the selection lives
 * outside that provider state. finish emits the normalised selection and leaves closing the page
 * to whoever listens to the signal. The constructor builds the widgets before subscribing, because
 * render writes to them.
 */
#include "managed_group_member_picker_page.h"

#include "app/components/chat_group/invite_candidate_row.h"
#include "app/components/common/bars/orvat_app_bar_text_action.h"
#include "app/components/common/bars/orvat_secondary_app_bar.h"
#include "app/components/common/image/orvat_image_spinner.h"
#include "app/components/common/input/orvat_search_row.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/paged_list/orvat_list_status.h"
#include "app/components/common/text/orvat_text_label.h"
#include "app/components/friend/user_display_name_scope.h"
#include "app/components/mine/mine_detail_scaffold.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "app/core/platform/platform_providers.h"
#include "app/viewmodels/chat_group/group_invite_selection.h"
#include "framework/async/spawn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

namespace orvat {

namespace {} // namespace

// m_selection is built from m_request, not from the moved-from request parameter; this relies on
// m_request being declared before m_selection in the class.
ManagedGroupMemberPickerPage::ManagedGroupMemberPickerPage(ProviderContainer &container,
                                                           ManagedGroupMemberPickerRequest request,
                                                           QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_request(std::move(request))
    , m_selection(normalizeChatGroupInvitees(m_request.initialSelection))
{
    setObjectName(QStringLiteral("managed_group_member_picker_page"));

    m_done = new OrvatAppBarTextAction(QString());
    m_done->setObjectName(QStringLiteral("managed_group_member_done"));
    connect(m_done, &QAbstractButton::clicked, this, &ManagedGroupMemberPickerPage::finish);

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *searchRow = new OrvatSearchRow(QStringLiteral("搜索群成员"),
                                         QStringLiteral("managed_group_member_search"),
                                         QMargins(16, 12, 16, 8), body);
    m_search = searchRow->lineEdit();
    m_clear = searchRow->clearButton();
    column->addWidget(searchRow);

    m_scroll = new QScrollArea(body);
    m_scroll->setObjectName(QStringLiteral("managed_group_member_list"));
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 12);
    contentLayout->setSpacing(0);
    m_rowsBox = new QWidget(content);
    m_rowsLayout = new QVBoxLayout(m_rowsBox);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    contentLayout->addWidget(m_rowsBox);

    auto *footer = new QWidget(content);
    auto *footerLayout = new QVBoxLayout(footer);
    footerLayout->setContentsMargins(16, 8, 16, 8);
    m_moreSpinner = new OrvatImageSpinner(OrvatColors::brand, 18, footer);
    footerLayout->addWidget(m_moreSpinner, 0, Qt::AlignHCenter);
    m_loadMore = new QPushButton(footer);
    m_loadMore->setObjectName(QStringLiteral("managed_group_member_load_more"));
    OrvatTheme::applyButtonVariant(m_loadMore, OrvatButtonVariant::Outlined);
    footerLayout->addWidget(m_loadMore, 0, Qt::AlignHCenter);
    contentLayout->addWidget(footer);
    contentLayout->addStretch(1);
    m_scroll->setWidget(content);
    column->addWidget(m_scroll, 1);

    m_status = new OrvatListStatus(QStringLiteral("managed_group_member_status"),
                                   QStringLiteral("managed_group_member_retry"), body);
    // The status and the scroll area have the same stretch in one column; render shows exactly one
    // of them, so whichever is up fills the space.
    column->addWidget(m_status, 1);

    auto *note = orvatTextLabel(QString(), OrvatTextStyles::bodySmall, body);
    note->setObjectName(QStringLiteral("managed_group_member_note"));
    note->setText(QStringLiteral("同一用户只能选择一次；完成建群后所选成员将直接入群"));
    note->setContentsMargins(16, 8, 16, 12);
    column->addWidget(note);

    auto *scaffold = new MineDetailScaffold(m_request.group.name, body, nullptr, {}, this);
    scaffold->appBar()->addTrailingWidget(m_done);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold);

    connect(m_search, &QLineEdit::textChanged, this, &ManagedGroupMemberPickerPage::searchChanged);
    connect(m_clear, &QPushButton::clicked, this, &ManagedGroupMemberPickerPage::clearSearch);
    connect(m_status, &OrvatListStatus::retryRequested, this,
            [this] { spawn(candidates().refresh(), QStringLiteral("member_picker.refresh")); });
    connect(m_loadMore, &QPushButton::clicked, this,
            [this] { spawn(candidates().loadMore(), QStringLiteral("member_picker.more")); });
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &ManagedGroupMemberPickerPage::nearEnd);
    auto *refreshKey = new QShortcut(QKeySequence(Qt::Key_F5), this);
    refreshKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(refreshKey, &QShortcut::activated, this,
            [this] { spawn(candidates().refresh(), QStringLiteral("member_picker.refresh")); });
    if (UserDisplayNameData *names = userDisplayNameData(this))
        connect(names, &UserDisplayNameData::changed, this, &ManagedGroupMemberPickerPage::render);

    m_subscription = std::make_unique<ProviderSubscription>(
        m_container.listen(managedGroupMemberCandidatesProvider({m_request.group.id}),
                           [this](const ManagedGroupMemberCandidatesState &) { render(); }));
    render();
}

ManagedGroupMemberPickerPage::~ManagedGroupMemberPickerPage()
{
    m_debounce.cancel();
}

ManagedGroupMemberCandidatesController &ManagedGroupMemberPickerPage::candidates() const
{
    return m_container.read(managedGroupMemberCandidatesProvider({m_request.group.id}).notifier());
}

QList<ChatGroupInvitee> ManagedGroupMemberPickerPage::result() const
{
    return normalizeChatGroupInvitees(m_selection, InviteeOrder::ByUserId);
}

// Matches by user id alone, so a person brought in as a friend or from another group is removed by
// a tap here, and a second tap adds them back with this group as the source. The limit is checked
// for additions and counts the whole selection: with maxSelection 3 and two friends already in it,
// one member fits and the next tap shows the toast.
void ManagedGroupMemberPickerPage::toggle(qint64 userId)
{
    const auto at =
        std::find_if(m_selection.begin(), m_selection.end(),
                     [userId](const ChatGroupInvitee &e) { return e.userId == userId; });
    if (at != m_selection.end()) {
        m_selection.erase(at);
    } else if (m_selection.size() >= m_request.maxSelection) {
        OrvatToast::show(this,
                         QStringLiteral("最多可选择 %1 位邀请对象").arg(m_request.maxSelection));
        return;
    } else {
        ChatGroupInvitee picked;
        picked.userId = userId;
        picked.sourceType = ChatGroupInvitationSourceType::managedGroup;
        picked.sourceChatGroupId = m_request.group.id;
        m_selection.append(picked);
    }
    render();
}

void ManagedGroupMemberPickerPage::finish()
{
    emit finished(result());
}

QAbstractButton *ManagedGroupMemberPickerPage::clearButton() const
{
    return m_clear;
}

QList<InviteCandidateRow *> ManagedGroupMemberPickerPage::rows() const
{
    // Walks the layout because it holds the display order; m_rows is a hash and has none.
    QList<InviteCandidateRow *> shown;
    for (int i = 0; i < m_rowsLayout->count(); ++i) {
        if (auto *row = qobject_cast<InviteCandidateRow *>(m_rowsLayout->itemAt(i)->widget()))
            shown.append(row);
    }
    return shown;
}

QString ManagedGroupMemberPickerPage::statusText() const
{
    // isVisibleTo asks whether the status would show if the page did, so the answer does not
    // depend on the page being on screen.
    return m_status->isVisibleTo(this) ? m_status->text() : QString();
}

void ManagedGroupMemberPickerPage::searchChanged(const QString &text)
{
    m_clear->setVisible(!text.isEmpty());
    // Each edit restarts the 250 ms wait, so three letters typed 100 ms apart lead to one search,
    // 250 ms after the last. The text is read when the timer fires, not when it is set, and the
    // QPointer turns the callback into a no-op if the page is gone by then.
    m_debounce.cancel();
    QPointer<ManagedGroupMemberPickerPage> self(this);
    m_debounce =
        m_container.read(clockProvider)->singleShot(std::chrono::milliseconds(250), [self] {
            if (self)
                spawn(self->candidates().search(self->m_search->text().trimmed()),
                      QStringLiteral("member_picker.search"));
        });
}

void ManagedGroupMemberPickerPage::clearSearch()
{
    m_debounce.cancel();
    {
        // Without the blocker, clear would run searchChanged and start a second, delayed search on
        // top of the immediate one below. In return the clear button must be hidden by hand.
        const QSignalBlocker block(m_search);
        m_search->clear();
    }
    m_clear->hide();
    spawn(candidates().search(QString()), QStringLiteral("member_picker.search"));
}

// Asks for more once at most kLoadMoreExtent (240) pixels remain below: with a maximum of 1000,
// value 760 triggers it and 759 does not. A list too short to scroll cannot get here by scrolling,
// which is where the load-more button matters.
void ManagedGroupMemberPickerPage::nearEnd()
{
    const QScrollBar *bar = m_scroll->verticalScrollBar();
    if (std::max(0, bar->maximum() - bar->value()) <= kLoadMoreExtent)
        spawn(candidates().loadMore(), QStringLiteral("member_picker.more"));
}

void ManagedGroupMemberPickerPage::render()
{
    // The count covers the whole selection, so two friends picked earlier give 完成(2) with no row
    // checked here.
    m_done->setText(QStringLiteral("完成(%1)").arg(m_selection.size()));
    const ManagedGroupMemberCandidatesState &state =
        m_container.read(managedGroupMemberCandidatesProvider({m_request.group.id}));

    QList<ChatGroupMember> listed;
    for (const ChatGroupMember &m : state.members) {
        if (m.userId != m_request.currentUserId && !m_request.excludedUserIds.contains(m.userId))
            listed.append(m);
    }

    // Loading and failure take over the page just while no member is loaded. Emptiness is judged
    // on listed, not state.members, and hasMore holds it back: a first page with nobody but the
    // current user and hasMore true keeps the list up, and with it the load-more button.
    const bool firstLoading = state.isLoading && state.members.isEmpty();
    const bool failed = state.errorMessage && state.members.isEmpty();
    const bool empty = listed.isEmpty() && !state.hasMore;
    const bool showStatus = firstLoading || failed || empty;
    m_status->setVisible(showStatus);
    m_scroll->setVisible(!showStatus);
    if (firstLoading)
        m_status->showLoading();
    else if (failed)
        m_status->showText(QStringLiteral("群成员加载失败"), true);
    else
        m_status->showText(QStringLiteral("没有可邀请的 active 群成员"));

    QHash<qint64, InviteCandidateRow *> kept;
    // Deleting a layout item leaves its widget alive, so the rows stay children of m_rowsBox and
    // can be reused below.
    while (m_rowsLayout->count() > 0)
        delete m_rowsLayout->takeAt(0);
    for (const ChatGroupMember &m : listed) {
        // take moves a reused row out of m_rows, so whatever is left there after the loop belongs
        // to people no longer listed and is deleted. Members 1, 2, 3 becoming 2, 3, 4 reuse two
        // rows, create one and delete one. A tap does not change who is listed, so the row that
        // sent the toggle survives its own render.
        InviteCandidateRow *row = m_rows.take(m.userId);
        if (!row) {
            row = new InviteCandidateRow(m.userId, m_rowsBox);
            row->setObjectName(QStringLiteral("managed_group_member_") + QString::number(m.userId));
            connect(row, &InviteCandidateRow::toggleRequested, this,
                    &ManagedGroupMemberPickerPage::toggle);
        }
        const auto selected =
            std::find_if(m_selection.cbegin(), m_selection.cend(),
                         [&m](const ChatGroupInvitee &e) { return e.userId == m.userId; });
        // Null when the member is not selected; otherwise the entry may have been picked from
        // elsewhere, so the label gets both it and this group.
        const ChatGroupInvitee *entry = selected == m_selection.cend() ? nullptr : &*selected;
        row->set(userName(this, m.nickname, UserNameQuery{.userId = QString::number(m.userId)}),
                 m.avatarUrl,
                 managedMemberSourceLabel(entry, m_request.group.id, m_request.group.name));
        row->setChecked(entry != nullptr);
        m_rowsLayout->addWidget(row);
        row->show();
        kept.insert(m.userId, row);
    }
    qDeleteAll(m_rows);
    m_rows = std::move(kept);

    m_moreSpinner->setVisible(state.isLoadingMore);
    const bool canLoadMore = !state.isLoadingMore && state.hasMore;
    m_loadMore->setVisible(canLoadMore);
    // An error with members already loaded lands on this button, where a tap tries again; an empty
    // message falls back to the usual text.
    m_loadMore->setText(state.errorMessage && !state.errorMessage->isEmpty()
                            ? *state.errorMessage
                            : QStringLiteral("加载更多成员"));
}

} // namespace orvat
