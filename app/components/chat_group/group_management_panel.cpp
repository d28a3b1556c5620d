/*
 * Shows a group's join applications and its members as two cards and turns button presses into
 * calls on one GroupManagementState. The state holds the data and signals changed, upon which both
 * lists are torn down and built again; tiles carry little more than the ids and member copies
 * their buttons need. Work that takes time runs in coroutines started with spawn. runMenu and
 * runOpenProfile hold the panel through a QPointer and test it after a wait, since the panel may
 * be gone by then. The constructor connects the signals before it asks for the first load.
 */
#include "group_management_panel.h"

#include "app/components/common/overlay/anchored_action_menu.h"
#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/text/orvat_text_label.h"
#include "app/components/friend/user_display_name_scope.h"
#include "app/components/mine/mine_section_card.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "app/constants/routes/app_routes.h"
#include "app/viewmodels/chat_group/group_management_member_profile.h"
#include "framework/async/spawn.h"
#include "framework/routing/navigator_stack.h"
#include "framework/routing/router.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>

namespace orvat {

namespace {

QLabel *label(const QString &text, const OrvatTextStyle &style, QWidget *parent,
              QColor color = OrvatColors::text)
{
    return orvatTextLabel(text, style.withColor(color), parent);
}

QPushButton *button(const QString &text, OrvatButtonVariant variant, QWidget *parent)
{
    auto *pressed = new QPushButton(text, parent);
    OrvatTheme::applyButtonVariant(pressed, variant);
    return pressed;
}

// Empties a layout for a rebuild. takeAt hands the item over, so it is deleted here, while its
// widget goes through deleteLater: a rebuild can be set off by a click on a button inside the very
// tile being removed, and deleting that button at once would destroy it during its own signal.
void clear(QVBoxLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
}

// One of the panel's lists: a failed first load with its retry, the loading
// line, the empty text, the tiles and "加载更多".
template <typename T, typename TileFor>
void fillList(QVBoxLayout *layout, const GroupManagementList<T> &list, const QString &emptyText,
              const std::function<void()> &retry, const std::function<void()> &loadMore,
              TileFor tileFor)
{
    clear(layout);
    // The list's layout is nested in the card's column, so parentWidget climbs to the widget that
    // column is installed on. New rows become its children.
    QWidget *host = layout->parentWidget();
    // This test has to come before the loading test, which shares its first two conditions and
    // would otherwise swallow the error. Once a page or items exist, an error no longer replaces
    // the list.
    if (!list.firstPage && !list.items && list.firstError) {
        auto *row = new QWidget(host);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(
            label(*list.firstError, OrvatTextStyles::bodySmall, row, OrvatColors::secondaryText),
            1);
        auto *again = button(QStringLiteral("重试"), OrvatButtonVariant::Text, row);
        // The row is the context of the connection, so the two end together. The connection keeps
        // its own copy of the callback, because the one passed in is a temporary of the caller.
        QObject::connect(again, &QPushButton::clicked, row, retry);
        line->addWidget(again);
        layout->addWidget(row);
        return;
    }
    if (!list.firstPage && !list.items) {
        layout->addWidget(label(QStringLiteral("加载中..."), OrvatTextStyles::bodySmall, host,
                                OrvatColors::secondaryText));
        return;
    }
    const QList<T> shown = list.shown();
    // The empty text does not rule out the button below: a list with nothing to show but more
    // pages to fetch gets both.
    if (shown.isEmpty())
        layout->addWidget(
            label(emptyText, OrvatTextStyles::bodySmall, host, OrvatColors::secondaryText));
    for (const T &item : shown)
        layout->addWidget(tileFor(item));
    if (list.shownHasMore()) {
        auto *more =
            button(list.loadingMore ? QStringLiteral("加载中...") : QStringLiteral("加载更多"),
                   OrvatButtonVariant::Text, host);
        // Disabled while a page loads, so a second press cannot ask for it twice. The rebuild
        // after the load makes a new button.
        more->setEnabled(!list.loadingMore);
        QObject::connect(more, &QPushButton::clicked, more, loadMore);
        layout->addWidget(more, 0, Qt::AlignHCenter);
    }
}

// Tells whether the page holding the widget is the uppermost one of its navigator. Without a
// navigator no page can cover it, so the answer is yes; a navigator with no page gives no.
bool onTop(const QWidget *widget)
{
    const NavigatorStack *navigator = NavigatorStack::of(widget);
    if (!navigator)
        return true;
    const QWidget *top = navigator->topPage();
    return top && (top == widget || top->isAncestorOf(widget));
}

// A round mark with the first character of the name; a tap opens the profile.
class MemberAvatar : public QPushButton
{
public:
    MemberAvatar(const QString &name, QWidget *parent)
        : QPushButton(name.isEmpty() ? QStringLiteral("友") : name.left(1), parent)
    {
        // The style's radius of 20 is half of this side, which makes the mark a circle. Change the
        // two together.
        setFixedSize(40, 40);
        setCursor(Qt::PointingHandCursor);
        setStyleSheet(QStringLiteral("QPushButton { border-radius: 20px; background: %1; color: %2;"
                                     " font-weight: 600; padding: 0; border: none; }")
                          .arg(OrvatColors::brandTint.name(), OrvatColors::brand.name()));
    }
};

} // namespace

GroupManagementPanel::GroupManagementPanel(ProviderContainer &container, qint64 groupId,
                                           QString viewerRole,
                                           std::function<std::optional<ChatGroupDetail>()> detail,
                                           QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_state(std::make_unique<GroupManagementState>(container, groupId, std::move(viewerRole),
                                                     std::move(detail)))
{
    setObjectName(QStringLiteral("chat_group_management_panel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(label(QStringLiteral("社群管理"), OrvatTextStyles::titleMedium, this));

    auto *applications = new QWidget;
    auto *applicationsColumn = new QVBoxLayout(applications);
    applicationsColumn->setContentsMargins(16, 12, 16, 12);
    applicationsColumn->addWidget(
        label(QStringLiteral("入群申请"), OrvatTextStyles::bodyLarge, applications));
    // The tiles get a layout of their own below the heading, so that clearing the list leaves the
    // heading in place.
    m_applications = new QVBoxLayout;
    applicationsColumn->addLayout(m_applications);
    column->addWidget(new MineSectionCard({applications}, {}, this));

    auto *members = new QWidget;
    auto *membersColumn = new QVBoxLayout(members);
    membersColumn->setContentsMargins(16, 12, 16, 12);
    membersColumn->addWidget(
        label(QStringLiteral("成员管理"), OrvatTextStyles::bodyLarge, members));
    m_members = new QVBoxLayout;
    membersColumn->addLayout(m_members);
    column->addWidget(new MineSectionCard({members}, {}, this));

    // One signal stands for both lists, so a change in either rebuilds the two.
    connect(m_state.get(), &GroupManagementState::changed, this, [this] {
        rebuildApplications();
        rebuildMembers();
    });
    connect(m_state.get(), &GroupManagementState::toast, this,
            [this](const QString &text) { OrvatToast::show(this, text); });
    connect(m_state.get(), &GroupManagementState::detailInvalidated, this,
            &GroupManagementPanel::detailInvalidated);
    // Member tiles hold the name as finished text, so a changed display name appears once they are
    // built anew.
    if (UserDisplayNameData *names = userDisplayNameData(this))
        connect(names, &UserDisplayNameData::changed, this, &GroupManagementPanel::rebuildMembers);
    reloadLists();
}

GroupManagementPanel::~GroupManagementPanel() = default;

void GroupManagementPanel::reloadLists()
{
    m_state->loadApplications();
    m_state->loadMembers();
}

void GroupManagementPanel::rebuildApplications()
{
    // Retrying is a plain call, while loading more yields a task that spawn runs under the given
    // name. Both report back through the state's changed signal, not through a result used here.
    fillList(
        m_applications, m_state->applications(), QStringLiteral("暂无待审核申请"),
        [this] { m_state->retryApplications(); },
        [this] { spawn(m_state->loadMoreApplications(), QStringLiteral("group_management.more")); },
        [this](const ChatGroupJoinApplication &application) {
            return applicationTile(application);
        });
}

// Builds the tile of one application: the name, a note if a member sent the invite, the message if
// there is one, and the two decision buttons. The application's id is part of the object names,
// which tells the tiles and buttons of different applications apart.
QWidget *GroupManagementPanel::applicationTile(const ChatGroupJoinApplication &application)
{
    auto *tile = new QWidget(m_applications->parentWidget());
    tile->setObjectName(QStringLiteral("chat_group_application_%1").arg(application.id));
    auto *column = new QVBoxLayout(tile);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(4);
    const QString name =
        userName(this, application.nickname,
                 UserNameQuery{QString::number(application.userId), {}, {}, false});
    column->addWidget(label(name, OrvatTextStyles::bodyLarge, tile));
    if (application.isMemberInvite()) {
        column->addWidget(label(QStringLiteral("群成员邀请 · 待群主或群管审核"),
                                OrvatTextStyles::bodySmall, tile, OrvatColors::secondaryText));
    }
    if (!application.applicationMessage.isEmpty())
        column->addWidget(label(application.applicationMessage, OrvatTextStyles::bodyMedium, tile));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // Read once, while the tile is built. The tile does not follow the state by itself, so locking
    // and unlocking the buttons depends on a rebuild.
    const bool deciding = m_state->isDeciding(application.id);
    auto *reject = button(QStringLiteral("拒绝"), OrvatButtonVariant::Outlined, tile);
    auto *approve = button(deciding ? QStringLiteral("处理中…") : QStringLiteral("通过"),
                           OrvatButtonVariant::Filled, tile);
    // Both buttons are locked while a decision runs, so neither a repeat nor the opposite answer
    // can be sent. The approve button's text now shows progress, so its accessible name is set
    // back to the action and the progress becomes the description.
    if (deciding) {
        reject->setEnabled(false);
        approve->setEnabled(false);
        approve->setAccessibleName(QStringLiteral("通过"));
        approve->setAccessibleDescription(QStringLiteral("处理中"));
    }
    reject->setObjectName(QStringLiteral("chat_group_application_reject_%1").arg(application.id));
    approve->setObjectName(QStringLiteral("chat_group_application_approve_%1").arg(application.id));
    // Copied out because the parameter refers to an element of a list that fillList keeps just
    // while it builds the tiles; the clicks come later.
    const qint64 id = application.id;
    connect(reject, &QPushButton::clicked, this, [this, id] {
        spawn(m_state->decide(id, QStringLiteral("reject")),
              QStringLiteral("group_management.decide"));
    });
    connect(approve, &QPushButton::clicked, this, [this, id] {
        spawn(m_state->decide(id, QStringLiteral("approve")),
              QStringLiteral("group_management.decide"));
    });
    buttons->addWidget(reject);
    buttons->addWidget(approve);
    column->addLayout(buttons);
    return tile;
}

// Runs after a change of state and also after a change of display names, so it must not count on
// the state having changed.
void GroupManagementPanel::rebuildMembers()
{
    fillList(
        m_members, m_state->members(), QStringLiteral("暂无成员"),
        [this] { m_state->retryMembers(); },
        [this] { spawn(m_state->loadMoreMembers(), QStringLiteral("group_management.more")); },
        [this](const ChatGroupMember &member) { return memberTile(member); });
}

QWidget *GroupManagementPanel::memberTile(const ChatGroupMember &raw)
{
    // The version read through the provider supplies what the tile shows. The raw member goes to
    // the menu unchanged, and from there back to the state.
    const ChatGroupMember member = m_container.read(chatMemberProfileProvider(raw));
    auto *tile = new QWidget(m_members->parentWidget());
    tile->setObjectName(QStringLiteral("chat_group_member_%1").arg(member.userId));
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(0, 6, 0, 6);
    row->setSpacing(12);
    const QString name = userName(
        this, member.nickname,
        UserNameQuery{QString::number(member.userId),
                      member.imUserId.isEmpty() ? std::nullopt : std::optional(member.imUserId),
                      {},
                      false});
    auto *avatar = new MemberAvatar(name, tile);
    avatar->setObjectName(QStringLiteral("chat_group_detail_member_avatar_%1").arg(member.userId));
    avatar->setAccessibleName(QStringLiteral("查看") + name + QStringLiteral("的个人主页"));
    const qint64 userId = member.userId;
    connect(avatar, &QPushButton::clicked, this, [this, userId] { openProfile(userId); });
    row->addWidget(avatar);

    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    text->addWidget(label(name, OrvatTextStyles::bodyLarge, tile));
    // The subtitle and the mute test in runMenu take the time from the same clock, the state's
    // now().
    text->addWidget(label(GroupManagementState::memberSubtitle(member, m_state->now()),
                          OrvatTextStyles::bodySmall, tile, OrvatColors::secondaryText));
    row->addLayout(text, 1);

    // The owner gets a badge in place of the action button, so no menu opens for that member from
    // here.
    if (member.role == QStringLiteral("owner")) {
        auto *badge =
            label(QStringLiteral("群主"), OrvatTextStyles::labelSmall, tile, OrvatColors::brand);
        badge->setWordWrap(false);
        row->addWidget(badge);
    } else {
        auto *actions = new QPushButton(QStringLiteral("⋯"), tile);
        actions->setObjectName(QStringLiteral("chat_group_member_actions_%1").arg(member.userId));
        actions->setAccessibleName(QStringLiteral("成员操作"));
        actions->setToolTip(QStringLiteral("成员操作"));
        actions->setFlat(true);
        actions->setFixedSize(36, 36);
        actions->setStyleSheet(QStringLiteral("QPushButton { padding: 0; border: none; }"));
        // Locked while an action on this member is pending, which keeps a second one from being
        // started from this tile.
        actions->setEnabled(!m_state->isMemberPending(member.userId));
        // The member is captured by copy, as the reference ends with the build. The button pointer
        // is valid when the lambda runs, because the button itself is the sender.
        connect(actions, &QPushButton::clicked, this,
                [this, actions, raw] { openMenu(actions, raw); });
        row->addWidget(actions);
    }
    return tile;
}

void GroupManagementPanel::openMenu(QWidget *anchor, const ChatGroupMember &member)
{
    // The coroutine's parameters are two QPointers and a member by value. They live in its frame,
    // so nothing in it dangles when the tile or the panel goes away while the menu is open.
    spawn(runMenu(this, anchor, member), QStringLiteral("group_management.menu"));
}

QCoro::Task<> GroupManagementPanel::runMenu(QPointer<GroupManagementPanel> self,
                                            QPointer<QWidget> anchor, ChatGroupMember member)
{
    using Entry = GroupManagementState::MemberMenuEntry;
    // Noted before the menu opens and compared once it closes, so that a choice made under one
    // session is not carried out under another.
    const SessionIdentity identity = self->m_container.read(sessionIdentityProvider);
    // Picks the wording alone: muting and unmuting share one entry and one call to toggleMute.
    const bool muted = member.isMutedAt(self->m_state->now());
    std::vector<AnchoredActionMenuEntry<Entry>> entries;
    // menuFor decides which entries appear and in what order; this loop gives them their text. A
    // new entry value needs a case here and a branch after the menu, where the final else treats
    // whatever is not mute, promote or demote as a removal.
    for (const Entry entry : self->m_state->menuFor(member)) {
        switch (entry) {
        case Entry::mute:
            entries.push_back(
                {entry, muted ? QStringLiteral("解除禁言") : QStringLiteral("禁言 24 小时"), {}});
            break;
        case Entry::promote:
            entries.push_back({entry, QStringLiteral("设为群管"), {}});
            break;
        case Entry::demote:
            entries.push_back({entry, QStringLiteral("取消群管"), {}});
            break;
        case Entry::remove:
            entries.push_back({entry, QStringLiteral("移出社群"), {}});
            break;
        }
    }
    const QWidget *at = anchor ? anchor.data() : self.data();
    const std::optional<Entry> chosen = co_await showAnchoredActionMenu(
        at, std::move(entries), QStringLiteral("group_member_actions_surface"));
    // Much can happen while the menu is open. The choice is dropped if the panel or the button is
    // gone, and a rebuild of the member list is enough to remove the button. The test of self must
    // stay ahead of the read through it.
    if (!chosen || !self || !anchor || self->m_container.read(sessionIdentityProvider) != identity)
        co_return;
    GroupManagementState *state = self->m_state.get();
    if (*chosen == Entry::mute) {
        co_await state->toggleMute(member);
    } else if (*chosen == Entry::promote) {
        co_await state->setRole(member, QStringLiteral("admin"));
    } else if (*chosen == Entry::demote) {
        co_await state->setRole(member, QStringLiteral("member"));
    } else {
        // The profile is read again so that the question names the member by current data. The
        // removal itself works on the member the menu was opened for.
        const ChatGroupMember shown = self->m_container.read(chatMemberProfileProvider(member));
        const QString name = userName(self, shown.nickname);
        auto *dialog =
            new OrvatAlertDialog(QStringLiteral("移出成员"), QStringLiteral("确定将「") + name +
                                                                 QStringLiteral("」移出社群吗？"));
        dialog->setTone(OrvatDialogTone::Destructive);
        dialog->addAction(QStringLiteral("取消"), false);
        dialog->addAction(QStringLiteral("移出"), true);
        const QWidget *context = self.data();
        const std::any answer = co_await showOrvatDialog(context, dialog);
        // The pointer form of any_cast gives null instead of throwing when the answer holds no
        // bool, as with an empty one. That counts as a refusal, just like false.
        const bool *confirmed = std::any_cast<bool>(&answer);
        if (!self || !confirmed || !*confirmed)
            co_return;
        // Fetched anew through self after the second wait, in place of the pointer taken before
        // the dialog.
        GroupManagementState *current = self->m_state.get();
        co_await current->remove(member);
    }
}

void GroupManagementPanel::openProfile(qint64 userId)
{
    // A tap is ignored when the state is no longer current, the id is not positive, another
    // opening is under way or a different page covers the panel.
    if (!m_state->isCurrent() || userId <= 0 || m_openingProfile || !onTop(this))
        return;
    // Set before the coroutine starts, so a quick second tap finds it and does not push the page
    // twice.
    m_openingProfile = true;
    spawn(runOpenProfile(this,
                         AppRoutes::publicUserProfilePath(userId, AppRoutes::ProfileOrigin::Chat)),
          QStringLiteral("group_management.profile"));
}

QCoro::Task<> GroupManagementPanel::runOpenProfile(QPointer<GroupManagementPanel> self,
                                                   QString path)
{
    Router *router = Router::of(self);
    bool failed = !router;
    if (router) {
        try {
            auto pushing = router->push(path);
            // The flag is released on the next turn of the event loop, not at the end of the push,
            // which may take much longer. After that, the onTop test in openProfile turns taps
            // away while another page lies above. The push is therefore started first and awaited
            // after the timer is set.
            QTimer::singleShot(0, self, [self] {
                if (self)
                    self->m_openingProfile = false;
            });
            co_await std::move(pushing);
        } catch (...) {
            // An exception becomes a flag here, so a failed push and a missing router share the
            // checks and the message below.
            failed = true;
        }
    }
    if (!self)
        co_return;
    // Needed for the paths that did not get as far as the timer: no router, or a push that threw
    // straight away. Without it the panel would open no further profile.
    self->m_openingProfile = false;
    // The message is held back when the panel is no longer current or uppermost, so a late failure
    // does not show over an unrelated page.
    if (failed && self->m_state->isCurrent() && onTop(self))
        OrvatToast::show(self, QStringLiteral("个人主页加载失败，请稍后重试"));
}

} // namespace orvat
