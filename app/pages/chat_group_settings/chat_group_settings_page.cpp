/*
 * Shows a group's settings as four cards of rows and passes taps on to the object that carries
 * them out. A change signal from the state, the edits or the actions leads to refresh, which picks
 * a status text or the cards, rebuilds the cards if the set of rows differs, and then updates the
 * rows in place. Taps go through activate and switches through toggle to the edits, governance and
 * actions objects, which share the one state. Work that waits runs in spawned coroutines, and
 * those that touch the page afterwards hold a guarded pointer because the page can close
 * meanwhile.
 */
#include "chat_group_settings_page.h"

#include "app/components/chat_group/chat_group_number_rows.h"
#include "app/components/chat_group_settings/chat_group_all_members_sheet.h"
#include "app/components/chat_group_settings/chat_group_member_grid.h"
#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/paged_list/orvat_list_status.h"
#include "app/components/common/paged_list/orvat_pull_refresh_area.h"
#include "app/components/common/text/orvat_label.h"
#include "app/components/friend/friend_avatar.h"
#include "app/components/friend/user_display_name_scope.h"
#include "app/components/mine/mine_card_divider.h"
#include "app/components/mine/mine_detail_scaffold.h"
#include "app/components/mine/mine_section_card.h"
#include "app/components/mine/mine_setting_row.h"
#include "app/components/mine/mine_setting_switch_row.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/platform/platform_providers.h"
#include "app/core/widgets/accessible_button.h"
#include "app/viewmodels/chat_group/group_management_member_profile.h"
#include "app/viewmodels/chat_group_settings/chat_group_governance_flow.h"
#include "app/viewmodels/chat_group_settings/chat_group_settings_actions.h"
#include "app/viewmodels/chat_group_settings/chat_group_settings_edits.h"
#include "chat_group_governance_ui.h"
#include "chat_group_settings_actions_ui.h"
#include "chat_group_settings_edits_ui.h"
#include "framework/async/spawn.h"
#include "framework/routing/router.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace orvat {

namespace {

using Id = ChatGroupSettingsRowId;
using Kind = ChatGroupSettingsRowKind;

// Zero padding lets the rows reach the card's edges; each row brings its own margins.
MineSectionCardStyle flatCard()
{
    MineSectionCardStyle style;
    style.padding = {};
    return style;
}

// The name carries the id's number, so renumbering the enum renames the row widgets.
QString rowName(Id id)
{
    return QStringLiteral("chat_group_settings_row_%1").arg(int(id));
}

// Up to three administrators' avatars, each overlapping the one before.
class StackedAvatars : public QWidget
{
public:
    static constexpr int size = 28;
    // Smaller than size, so each avatar covers the last 10 pixels of the one before.
    static constexpr int step = 18;

    explicit StackedAvatars(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Builds the avatars anew on every call. A names list shorter than members is allowed: the
    // missing entries read as empty strings.
    void set(const QList<ChatGroupMember> &members, const QStringList &names)
    {
        qDeleteAll(m_avatars);
        m_avatars.clear();
        for (int i = 0; i < members.size(); ++i) {
            auto *avatar = new FriendAvatar(size, this);
            avatar->setObjectName(
                QStringLiteral("chat_group_admin_avatar_%1").arg(members[i].userId));
            avatar->set(members[i].avatarUrl, names.value(i));
            avatar->move(i * step, 0);
            // A child added to a parent that is already visible stays hidden until it is shown.
            avatar->show();
            m_avatars.append(avatar);
        }
        // The first avatar takes its full width and each further one adds a step: three give 28 +
        // 18 * 2 = 64 pixels. With none the width is 0, so the row keeps no gap.
        setFixedSize(m_avatars.isEmpty() ? 0 : size + step * (int(m_avatars.size()) - 1), size);
    }

private:
    QList<FriendAvatar *> m_avatars;
};

// A small QR mark at the end of the "群二维码" row.
class QrMark : public QWidget
{
public:
    explicit QrMark(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        setFixedSize(20, 20);
        // Lets a click on the mark fall through to the row, which owns the tap.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(OrvatColors::secondaryText, 1.6));
        painter.setBrush(Qt::NoBrush);
        // Three hollow squares fill three corners of the 20 by 20 area; the dots below take the
        // fourth.
        for (const QPointF corner : {QPointF(1, 1), QPointF(11, 1), QPointF(1, 11)})
            painter.drawRect(QRectF(corner, QSizeF(8, 8)));
        painter.setPen(Qt::NoPen);
        painter.setBrush(OrvatColors::secondaryText);
        painter.drawRect(QRectF(12, 12, 3, 3));
        painter.drawRect(QRectF(16, 16, 3, 3));
        painter.drawRect(QRectF(16, 12, 3, 3));
    }
};

// A centred action of the last card; the destructive one in red.
class ActionRow : public QPushButton
{
public:
    ActionRow(const QString &text, bool destructive, QWidget *parent = nullptr)
        : QPushButton(text, parent)
        , m_destructive(destructive)
    {
        setFlat(true);
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(48);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    // Replaces the style's own drawing completely, so the pressed and focused looks have to be
    // painted here or the row would give no sign of either.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        if (isDown())
            painter.fillRect(rect(), OrvatColors::withOpacity(OrvatColors::text, 0.06));
        if (hasFocus()) {
            painter.setPen(QPen(OrvatColors::brand, 1));
            // The half-pixel inset puts the one-pixel line on pixel centres and keeps it inside
            // the widget, where it is not clipped.
            painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        }
        painter.setFont(orvatFont(16, 500));
        painter.setPen(m_destructive ? OrvatColors::destructive : OrvatColors::text);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    bool m_destructive;
};

// A pending synchronisation under the switches, tapped to try again.
QPushButton *retryButton(const QString &text)
{
    auto *button = new QPushButton(text);
    OrvatTheme::applyButtonVariant(button, OrvatButtonVariant::Text);
    button->setCursor(Qt::PointingHandCursor);
    // Read after the variant is applied, so that only the text colour departs from it.
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, OrvatColors::error);
    button->setPalette(palette);
    return button;
}

// Success and error map directly. For info the type is inferred from the text, so an info toast
// need not look neutral.
OrvatToastType toastType(ChatGroupSettingsToastKind kind, const QString &text)
{
    switch (kind) {
    case ChatGroupSettingsToastKind::success:
        return OrvatToastType::Success;
    case ChatGroupSettingsToastKind::error:
        return OrvatToastType::Error;
    case ChatGroupSettingsToastKind::info:
        break;
    }
    return inferOrvatToastType(text);
}

// Resolves with the value of the chosen action: false for cancel, true for confirm. Both are plain
// bools because askInDialog casts the answer to bool.
QCoro::Task<std::any> showQuestion(QPointer<QWidget> page, ChatGroupSettingsQuestion question)
{
    if (!page)
        co_return std::any();
    auto *dialog = new OrvatAlertDialog(question.title, question.text);
    dialog->setObjectName(QStringLiteral("chat_group_settings_question"));
    if (question.destructive)
        dialog->setTone(OrvatDialogTone::Destructive);
    dialog->addAction(question.cancelText, false);
    dialog->addAction(question.confirmText, true);
    auto showing = showOrvatDialog(page, dialog);
    co_return co_await std::move(showing);
}

} // namespace

// The state comes first since the edits, governance and actions objects all work on it. They are
// children of the page and go with it, while the callbacks handed to them guard against a page
// that is already gone.
ChatGroupSettingsPage::ChatGroupSettingsPage(ProviderContainer &container, qint64 groupId,
                                             QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_state(new ChatGroupSettingsState(container, groupId, this))
{
    setObjectName(QStringLiteral("chat_group_settings_page"));
    m_edits = new ChatGroupSettingsEdits(m_state, makeChatGroupSettingsEditsUi(this), this);
    m_governance = new ChatGroupGovernanceFlow(m_state, makeChatGroupGovernanceUi(this), this);
    m_actions = new ChatGroupSettingsActions(m_state, makeChatGroupSettingsActionsUi(this), this);
    // The state keeps this callback, so it captures a guarded pointer rather than the page itself.
    QPointer<QWidget> self = this;
    m_state->setAsk([self](ChatGroupSettingsQuestion question) {
        return askInDialog(self, std::move(question));
    });

    m_stack = new QStackedWidget;
    m_status = new OrvatListStatus(QStringLiteral("chat_group_settings_message"),
                                   QStringLiteral("chat_group_settings_retry"), m_stack);
    connect(m_status, &OrvatListStatus::retryRequested, this,
            [this] { run(m_state->reload(), "chat_group_settings.reload"); });
    m_stack->addWidget(m_status);

    m_scroll = new OrvatPullRefreshArea(container.read(clockProvider), m_stack);
    m_scroll->onRefresh = [this] { run(m_state->reload(), "chat_group_settings.pull"); };
    m_scroll->setObjectName(QStringLiteral("chat_group_settings_content"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_content = new QWidget;
    m_content->setAutoFillBackground(true);
    {
        QPalette palette = m_content->palette();
        palette.setColor(QPalette::Window, OrvatColors::pageBackground);
        m_content->setPalette(palette);
    }
    m_cards = new QVBoxLayout(m_content);
    m_cards->setContentsMargins(16, 16, 16, 24);
    m_cards->setSpacing(12);
    // Takes up the spare height and so keeps the cards at the top; rebuildCards inserts them
    // before it.
    m_cards->addStretch(1);
    m_scroll->setWidget(m_content);
    m_stack->addWidget(m_scroll);

    m_scaffold = new MineDetailScaffold(QStringLiteral("群设置"), m_stack, nullptr, {}, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);

    connect(m_state, &ChatGroupSettingsState::changed, this, &ChatGroupSettingsPage::refresh);
    connect(m_edits, &ChatGroupSettingsEdits::changed, this, &ChatGroupSettingsPage::refresh);
    connect(m_actions, &ChatGroupSettingsActions::changed, this, &ChatGroupSettingsPage::refresh);
    connect(m_state, &ChatGroupSettingsState::toast, this,
            [this](const QString &text, ChatGroupSettingsToastKind kind) {
                OrvatToast::show(this, text, toastType(kind, text));
            });
    // Signals report only later changes, so the first picture has to be drawn by hand.
    refresh();
    // Once the page is in place, so its first state shows before the reads.
    QPointer<ChatGroupSettingsPage> page = this;
    QTimer::singleShot(0, this, [page] {
        if (!page)
            return;
        page->m_state->start();
        page->run(page->m_governance->loadGovernance(), "chat_group_settings.governance");
        // Rows show names that come from this data, so a change there must redraw them even when
        // the group itself stays the same.
        if (UserDisplayNameData *names = userDisplayNameData(page))
            connect(names, &UserDisplayNameData::changed, page, &ChatGroupSettingsPage::refresh,
                    Qt::UniqueConnection);
    });
}

ChatGroupSettingsPage::~ChatGroupSettingsPage() = default;

void ChatGroupSettingsPage::run(QCoro::Task<> task, const char *label)
{
    spawn(std::move(task), QString::fromLatin1(label));
}

// Answers true only for an explicit confirm. A missing page, a modal that gives no answer and a
// dialog closed without a choice all count as no, so a destructive action cannot start by default.
QCoro::Task<bool> ChatGroupSettingsPage::askInDialog(QPointer<QWidget> page,
                                                     ChatGroupSettingsQuestion question)
{
    if (!page)
        co_return false;
    // Captures copies, as the action may run after this call has suspended.
    GuardedNavigation::Action action = [page, question] { return showQuestion(page, question); };
    auto asking = GuardedNavigation::runGuardedModal(page, action);
    const std::optional<std::any> answer = co_await std::move(asking);
    if (!answer)
        co_return false;
    // Null when the answer holds no bool, which is why the pointer is tested before it is read.
    const bool *confirmed = std::any_cast<bool>(&*answer);
    co_return confirmed &&*confirmed;
}

// Takes the member's current profile from the provider rather than the list entry, then lets
// userName choose what to show. An empty IM id is passed as absent, so it is not looked up as if
// it were a real one.
QString ChatGroupSettingsPage::shownName(const ChatGroupMember &member) const
{
    const ChatGroupMember profile = m_container.read(chatMemberProfileProvider(member));
    return userName(
        this, profile.nickname,
        UserNameQuery{QString::number(profile.userId),
                      profile.imUserId.isEmpty() ? std::nullopt : std::optional(profile.imUserId),
                      {},
                      false});
}

// Draws the whole page from the state and may be called at any time. The status screens return
// early and leave the built cards alone, so coming back to the same set of rows reuses them.
void ChatGroupSettingsPage::refresh()
{
    const ChatGroupSettingsState &s = *m_state;
    switch (s.screen()) {
    case ChatGroupSettingsState::Screen::loading:
        m_status->showLoading();
        m_stack->setCurrentWidget(m_status);
        return;
    case ChatGroupSettingsState::Screen::accessEnded:
    case ChatGroupSettingsState::Screen::unavailable:
        m_status->showText(s.screenText());
        m_stack->setCurrentWidget(m_status);
        return;
    case ChatGroupSettingsState::Screen::failed:
        m_status->showText(s.screenText(), true);
        m_stack->setCurrentWidget(m_status);
        return;
    case ChatGroupSettingsState::Screen::content:
        break;
    }
    m_stack->setCurrentWidget(m_scroll);
    const QList<ChatGroupSettingsRow> rows =
        chatGroupSettingsRows(s, [this](const ChatGroupMember &m) { return shownName(m); });
    // The id and kind of each row, in order, stand for the page's structure. A new group name
    // leaves the pairs equal and only updates a row; a sync retry row that appears adds a pair and
    // forces a rebuild.
    QList<std::pair<int, int>> layout;
    for (const ChatGroupSettingsRow &r : rows)
        layout.append({int(r.id), int(r.kind)});
    if (layout != m_layout) {
        m_layout = layout;
        rebuildCards(rows);
    }
    // Runs after a rebuild too, because makeRow leaves values, switch handlers and tap handlers
    // unset.
    updateRows(rows);
    // A reload keeps what is shown but takes no input until it ends.
    m_content->setAttribute(Qt::WA_TransparentForMouseEvents, s.loading());
    m_scroll->setFocusPolicy(s.loading() ? Qt::NoFocus : Qt::StrongFocus);
    m_scroll->setRefreshing(s.loading());
}

// Replaces all cards and everything that points into them. Call updateRows afterwards, or the new
// rows stay without values.
void ChatGroupSettingsPage::rebuildCards(const QList<ChatGroupSettingsRow> &rows)
{
    // Deletion waits for the event loop because a rebuild may be set off from the click of a row
    // inside one of these cards.
    for (QWidget *card : std::as_const(m_cardWidgets))
        card->deleteLater();
    m_cardWidgets.clear();
    m_rowWidgets.clear();
    m_grid = nullptr;
    // With the remembered members gone, a list that is not empty differs in updateRows and so
    // fills the new grid.
    m_gridMembers.clear();
    m_gridNames.clear();

    // Indexed directly by the row's card, which must be 1 to 4; slot 0 is never laid out.
    QList<QWidget *> cards[5];
    QWidget *numbers = nullptr;
    for (const ChatGroupSettingsRow &r : rows) {
        // Handle and code share one widget. Whichever comes first creates it and fixes its place,
        // and the second only maps its id to the same block.
        const bool number = r.id == Id::groupHandle || r.id == Id::groupCode;
        if (number && numbers) {
            m_rowWidgets.insert(int(r.id), numbers); // the block holds both numbers
            continue;
        }
        QWidget *widget = makeRow(r);
        if (number)
            numbers = widget;
        m_rowWidgets.insert(int(r.id), widget);
        cards[r.card].append(widget);
    }

    int position = 0;
    for (int card = 1; card <= 4; ++card) {
        QList<QWidget *> children;
        for (QWidget *w : std::as_const(cards[card])) {
            // Retry notices sit under the switches without lines of their own.
            const bool notice = w->property("chatGroupNotice").toBool();
            // A divider goes before each row except the first, retry notices and the rows of card
            // 1. On another card, mute, pin and a pin retry become mute, divider, pin, retry.
            if (!children.isEmpty() && !notice && card != 1)
                children.append(new MineCardDivider);
            children.append(w);
        }
        // Made even when the card has no rows, so the four object names are present after every
        // rebuild.
        auto *section = new MineSectionCard(children, flatCard(), m_content);
        section->setObjectName(QStringLiteral("chat_group_settings_card_%1").arg(card));
        // Counting from 0 puts the new cards above the stretch, and above old cards that still sit
        // in the layout until they are deleted.
        m_cards->insertWidget(position++, section);
        m_cardWidgets.append(section);
    }
}

// Builds the fixed parts of one row: widget, object name and, for buttons, the click handler. The
// member preview also sets the title, button and grid pointers that updateRows uses.
QWidget *ChatGroupSettingsPage::makeRow(const ChatGroupSettingsRow &row)
{
    const Id id = row.id;
    if (id == Id::memberPreview) {
        auto *box = new QWidget;
        box->setObjectName(QStringLiteral("chat_group_member_preview"));
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(16, 12, 16, 12);
        column->setSpacing(8);
        auto *header = new QHBoxLayout;
        m_membersTitle = new OrvatLabel(box);
        m_membersTitle->setObjectName(QStringLiteral("chat_group_members_title"));
        m_membersTitle->setFont(OrvatTextStyles::titleMedium.font());
        header->addWidget(m_membersTitle, 1);
        m_viewAll = new QPushButton(QStringLiteral("查看全部"), box);
        m_viewAll->setObjectName(QStringLiteral("chat_group_members_view_all"));
        OrvatTheme::applyButtonVariant(m_viewAll, OrvatButtonVariant::Text);
        connect(m_viewAll, &QPushButton::clicked, this, &ChatGroupSettingsPage::openAllMembers);
        header->addWidget(m_viewAll);
        column->addLayout(header);
        m_grid = new ChatGroupMemberGrid(box);
        connect(m_grid, &ChatGroupMemberGrid::memberActivated, this,
                &ChatGroupSettingsPage::openMemberProfile);
        connect(m_grid, &ChatGroupMemberGrid::inviteActivated, this,
                &ChatGroupSettingsPage::openInvite);
        column->addWidget(m_grid);
        return box;
    }
    if (id == Id::groupHandle || id == Id::groupCode) {
        // Reads the detail without a check, so rows may be built only while the content screen is
        // shown, with a detail present.
        const ChatGroupDetail &detail = *m_state->detail();
        auto *numbers = new ChatGroupNumberRows(detail.groupCode, detail.groupHandle, false,
                                                ChatGroupNumberRows::Style::settingRow);
        numbers->setObjectName(QStringLiteral("chat_group_settings_numbers"));
        return numbers;
    }
    switch (row.kind) {
    // No handler is connected here; updateRows gives the switch one only while the row is usable.
    case Kind::toggle: {
        auto *r = new MineSettingSwitchRow(row.title, row.on);
        r->setObjectName(rowName(id));
        return r;
    }
    case Kind::textButton: {
        QPushButton *button = retryButton(row.title);
        button->setObjectName(rowName(id));
        // Read by rebuildCards to leave out the divider above this button.
        button->setProperty("chatGroupNotice", true);
        connect(button, &QPushButton::clicked, this, [this, id] { activate(id); });
        return button;
    }
    case Kind::action: {
        auto *button = new ActionRow(row.title, row.destructive);
        button->setObjectName(rowName(id));
        connect(button, &QPushButton::clicked, this, [this, id] { activate(id); });
        return button;
    }
    case Kind::value:
        break;
    }
    MineSettingRowOptions options;
    // The trailing widget's type is fixed here by id, and updateRows casts back to that type
    // without a check, so change both places together.
    if (id == Id::avatar) {
        auto *avatar = new FriendAvatar(32);
        avatar->setObjectName(QStringLiteral("chat_group_settings_avatar"));
        options.trailing = avatar;
    } else if (id == Id::administrators) {
        options.trailing = new StackedAvatars;
    } else if (id == Id::qrCode && row.icon) {
        options.trailing = new QrMark;
    }
    auto *r = new MineSettingRow(row.title, options);
    r->setObjectName(rowName(id));
    return r;
}

// Brings existing widgets in line with the state without creating rows. Handlers are set again
// each time, since a row can become usable or unusable while the layout stays the same.
void ChatGroupSettingsPage::updateRows(const QList<ChatGroupSettingsRow> &rows)
{
    const ChatGroupSettingsState &s = *m_state;
    for (const ChatGroupSettingsRow &row : rows) {
        QWidget *widget = m_rowWidgets.value(int(row.id));
        if (!widget)
            continue;
        const Id id = row.id;
        if (id == Id::memberPreview) {
            m_membersTitle->setText(row.title);
            m_viewAll->setVisible(row.usable);
            // Worked out on every pass because a shown name can change while the member list does
            // not.
            QStringList names;
            for (const ChatGroupMember &m : s.members())
                names.append(shownName(m));
            // Members, names and the invite tile are compared with what the grid last got, so an
            // unrelated change, such as a switch, does not fill it again.
            if (s.members() != m_gridMembers || names != m_gridNames ||
                s.canInvite() != m_gridInvite) {
                m_gridMembers = s.members();
                m_gridNames = names;
                m_gridInvite = s.canInvite();
                m_grid->setMembers(m_gridMembers, m_gridNames, m_gridInvite);
            }
            continue;
        }
        if (id == Id::groupHandle || id == Id::groupCode)
            continue;
        if (auto *toggleRow = qobject_cast<MineSettingSwitchRow *>(widget)) {
            // The switch follows the state, so a setting that ends up unchanged puts it back at
            // the next refresh.
            toggleRow->setValue(row.on);
            toggleRow->setOnChanged(
                row.usable ? std::function<void(bool)>([this, id](bool next) { toggle(id, next); })
                           : std::function<void(bool)>());
            continue;
        }
        // Action and retry buttons fail this cast and are passed over; they got their title and
        // handler in makeRow.
        auto *settingRow = qobject_cast<MineSettingRow *>(widget);
        if (!settingRow)
            continue;
        settingRow->setValue(row.value);
        if (id == Id::avatar) {
            const ChatGroupDetail &detail = *s.detail();
            static_cast<FriendAvatar *>(settingRow->trailingWidget())
                ->set(detail.avatarUrl, detail.name);
            // Shows the avatar row as busy while a change runs; the edits object's signal brings
            // the page back here when that ends.
            settingRow->setLoading(m_edits->changingAvatar());
        }
        if (id == Id::administrators) {
            QStringList names;
            for (const ChatGroupMember &m : row.avatars)
                names.append(shownName(m));
            static_cast<StackedAvatars *>(settingRow->trailingWidget())->set(row.avatars, names);
        }
        // An empty function takes the tap away from a row that is not usable.
        settingRow->setOnTap(row.usable ? std::function<void()>([this, id] { activate(id); })
                                        : std::function<void()>());
    }
}

// Starts the work behind a tapped row and returns at once. There is no default case, so a compiler
// that checks enum switches can point out an id added without a decision here.
void ChatGroupSettingsPage::activate(Id id)
{
    switch (id) {
    case Id::memberPreview:
        openAllMembers();
        return;
    case Id::name:
        run(m_edits->editGroupName(), "chat_group_settings.name");
        return;
    case Id::avatar:
        run(m_edits->changeGroupAvatar(), "chat_group_settings.avatar");
        return;
    case Id::notice:
        run(m_edits->editGroupNotice(), "chat_group_settings.notice");
        return;
    case Id::administrators:
        run(m_governance->editGroupAdmins(), "chat_group_settings.admins");
        return;
    case Id::transferOwner:
        run(m_governance->transferOwner(), "chat_group_settings.transfer");
        return;
    case Id::managementChange:
        run(m_governance->resumeGovernance(), "chat_group_settings.resume");
        return;
    case Id::management:
        run(m_actions->openGroupManagement(), "chat_group_settings.management");
        return;
    case Id::qrCode:
        run(m_actions->showInviteCode(), "chat_group_settings.qr");
        return;
    case Id::remark:
        run(m_edits->editRemark(), "chat_group_settings.remark");
        return;
    case Id::pinSyncRetry:
        run(m_edits->retryPinSync(), "chat_group_settings.pin_retry");
        return;
    case Id::notificationSyncRetry:
        run(m_edits->retryGroupNotificationSync(), "chat_group_settings.notification_retry");
        return;
    case Id::searchMessages:
        run(m_actions->searchMessages(), "chat_group_settings.search");
        return;
    case Id::clearHistory:
        run(m_actions->clearHistory(), "chat_group_settings.clear");
        return;
    case Id::report:
        run(m_actions->reportGroup(), "chat_group_settings.report");
        return;
    case Id::dissolve:
        run(m_actions->dissolveGroup(), "chat_group_settings.dissolve");
        return;
    case Id::leave:
        run(m_actions->leaveGroup(), "chat_group_settings.leave");
        return;
    // These ids start nothing here: the switches report through toggle, and the others are for
    // display or handled by their own widget.
    case Id::groupHandle:
    case Id::groupCode:
    case Id::owner:
    case Id::discovery:
    case Id::approval:
    case Id::readReceipts:
    case Id::mute:
    case Id::pin:
        return;
    }
}

// next is the value the user asked for, not the one in force; the edits object receives it and the
// row shows whatever the state then holds.
void ChatGroupSettingsPage::toggle(Id id, bool next)
{
    switch (id) {
    case Id::discovery:
        run(m_edits->setGroupDiscovery(next), "chat_group_settings.discovery");
        return;
    case Id::approval:
        run(m_edits->setGroupApproval(next), "chat_group_settings.approval");
        return;
    case Id::readReceipts:
        run(m_edits->setGroupReadReceipts(next), "chat_group_settings.read_receipts");
        return;
    case Id::mute:
        run(m_edits->setMuted(next), "chat_group_settings.mute");
        return;
    case Id::pin:
        run(m_edits->setPinned(next), "chat_group_settings.pin");
        return;
    default:
        return;
    }
}

// Opens the member sheet only for an active group the viewer has joined, on a page that is current
// and visible. Otherwise the tap is dropped silently.
void ChatGroupSettingsPage::openAllMembers()
{
    const std::optional<ChatGroupDetail> &detail = m_state->detail();
    if (!detail || !detail->isActive() || !detail->isJoined() || !m_state->isCurrent() ||
        !isVisible())
        return;
    // Last of the checks, because a flow that has begun must be ended by runAllMembers; returning
    // after this point would leave it open.
    if (!m_state->beginFlow(ChatGroupSettingsState::Flow::allMembers))
        return;
    spawn(runAllMembers(this), QStringLiteral("chat_group_settings.all_members"));
}

// The page is alive when this starts, and everything needed from it is read before the wait.
// Afterwards it may be gone and is checked again before use.
QCoro::Task<> ChatGroupSettingsPage::runAllMembers(QPointer<ChatGroupSettingsPage> self)
{
    QPointer<ChatGroupSettingsPage> page = self;
    // The sheet may ask for a name after the page has gone; it then gets the plain nickname.
    ChatGroupAllMembersSheet::NameOf nameOf = [page](const ChatGroupMember &member) {
        return page ? page->shownName(member) : member.nickname;
    };
    auto showing =
        showChatGroupAllMembersSheet(self, &self->m_container, self->m_state->groupId(),
                                     self->m_state->detail()->memberCount, std::move(nameOf));
    const std::optional<ChatGroupMember> member = co_await std::move(showing);
    if (!self)
        co_return;
    // Ended before the profile opens, so the sheet's flow is not held while the profile is shown.
    self->m_state->endFlow(ChatGroupSettingsState::Flow::allMembers);
    if (member)
        self->openMemberProfile(*member);
}

// Drops the tap unless the id is positive, the page is current and visible, the session is signed
// in and a router is found. The flag stops a quick second tap from pushing the profile twice.
void ChatGroupSettingsPage::openMemberProfile(const ChatGroupMember &member)
{
    if (m_openingProfile || member.userId <= 0 || !m_state->isCurrent() || !isVisible() ||
        !m_container.read(sessionStoreProvider).isAuthenticated() || !Router::of(this))
        return;
    m_openingProfile = true;
    spawn(runOpenProfile(this, member.userId), QStringLiteral("chat_group_settings.profile"));
}

QCoro::Task<> ChatGroupSettingsPage::runOpenProfile(QPointer<ChatGroupSettingsPage> self,
                                                    qint64 userId)
{
    Router *router = Router::of(self);
    if (router) {
        try {
            auto pushing = router->push(
                AppRoutes::publicUserProfilePath(userId, AppRoutes::ProfileOrigin::Chat));
            co_await std::move(pushing);
        } catch (...) {
            // The profile page says what went wrong itself.
        }
    }
    // Reached after a failed push as well, because the exception is swallowed above; otherwise one
    // failure would block every later profile tap.
    if (self)
        self->m_openingProfile = false;
}

void ChatGroupSettingsPage::openInvite()
{
    if (!m_state->canInvite() || !m_state->isCurrent())
        return;
    // The path is built now, while the state is at hand, so the coroutine needs the page only as
    // the place to push from.
    spawn(runInvite(this, AppRoutes::inviteChatGroupFriendsPath(m_state->groupId())),
          QStringLiteral("chat_group_settings.invite"));
}

QCoro::Task<> ChatGroupSettingsPage::runInvite(QPointer<ChatGroupSettingsPage> self, QString path)
{
    // A typed guarded pointer is turned into one for QWidget; if the page is gone it is simply
    // null. Nothing on the page is touched after the wait, so no second check follows.
    auto pushing = GuardedNavigation::pushGuarded(QPointer<QWidget>(self.data()), path);
    co_await std::move(pushing);
}

} // namespace orvat
