/*
 * Shows one chat group and lets the viewer join, apply, withdraw, leave, enter the chat or manage
 * members. ChatGroupDetailState holds the data; its `changed` signal runs refresh(), which picks
 * the loading, failed or content view and then updates the info cards, the management panel and
 * the action buttons from one copy of the detail. Clicks go back to the state, many through
 * coroutines started with spawn(). Those that wait for an answer hold the page in a QPointer and
 * test it again before touching members, since the page can be destroyed while a sheet or dialog
 * is open.
 */
#include "chat_group_detail_page.h"

#include "app/components/chat_group/chat_group_number_rows.h"
#include "app/components/chat_group/group_management_panel.h"
#include "app/components/common/image/orvat_image_spinner.h"
#include "app/components/common/input/orvat_input_field.h"
#include "app/components/common/input/orvat_text_controller.h"
#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/common/overlay/orvat_overlay_surface.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/overlay/text_input_bottom_sheet.h"
#include "app/components/common/text/orvat_text_label.h"
#include "app/components/friend/friend_request_dialog.h"
#include "app/components/mine/mine_detail_scaffold.h"
#include "app/components/mine/mine_section_card.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "app/constants/routes/app_routes.h"
#include "framework/async/spawn.h"
#include "framework/routing/navigator_stack.h"
#include "framework/routing/router.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace orvat {

namespace {

constexpr int kApplicationMaxLength = 100;
// Sets the height of the box only; the text itself is limited by kApplicationMaxLength.
constexpr int kApplicationLines = 3;

// Answers with a bool inside the std::any: false for the first action, true for the second.
// runLeave() casts to exactly that type. `pending` changes the wording, not the result.
QCoro::Task<std::any> askLeave(QPointer<QWidget> context, bool pending)
{
    auto *dialog =
        new OrvatAlertDialog(pending ? QStringLiteral("撤回申请") : QStringLiteral("退出社群"),
                             pending ? QStringLiteral("确定撤回这次入群申请吗？")
                                     : QStringLiteral("确定退出这个社群吗？"));
    dialog->setObjectName(QStringLiteral("chat_group_leave_dialog"));
    dialog->addAction(QStringLiteral("取消"), false);
    dialog->addAction(QStringLiteral("确定"), true);
    const QWidget *at = context.data();
    co_return co_await showOrvatDialog(at, dialog);
}
// Wheel travel past the top that counts as a pull.
constexpr int kPullDistance = 360;
// Below this many pixels of usable width the two help buttons are stacked instead of placed side
// by side.
constexpr int kNarrowButtons = 320;

QLabel *label(const QString &text, const OrvatTextStyle &style, QWidget *parent = nullptr,
              QColor color = OrvatColors::text)
{
    return orvatTextLabel(text, style.withColor(color), parent);
}

// The button starts without a parent; the layout it is added to, or an explicit setParent(), gives
// it an owner.
QPushButton *button(const QString &text, OrvatButtonVariant variant, const char *key)
{
    auto *pressed = new QPushButton(text);
    pressed->setObjectName(QString::fromLatin1(key));
    OrvatTheme::applyButtonVariant(pressed, variant);
    return pressed;
}

// Empties a layout that is about to be refilled. The caller owns what takeAt() returns, and
// deleting a layout item does not delete its widget, so both are disposed of separately.
void clear(QVBoxLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Deletion waits for the event loop because the click that led here may come from one
            // of these very buttons. Hiding it first keeps the old widget from showing beside its
            // replacement in the meantime.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

// Takes over the children: adding them to the column makes `inner` their parent, so they are
// deleted together with the card.
QWidget *card(const QList<QWidget *> &children)
{
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);
    for (QWidget *child : children)
        column->addWidget(child);
    return new MineSectionCard({inner});
}

QWidget *valueRow(const QString &name, const QString &value)
{
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 2, 0, 2);
    line->addWidget(label(name, OrvatTextStyles::bodyMedium, row, OrvatColors::secondaryText));
    line->addStretch(1);
    line->addWidget(label(value, OrvatTextStyles::bodyMedium, row));
    // Name and value are joined so that assistive tools can read the pair from the row as one
    // text.
    row->setAccessibleName(name + QLatin1Char(' ') + value);
    return row;
}

// Tells whether the page is the one in front. The navigator's top page may be a wrapper around
// this one, hence the ancestor test. Without a navigator nothing can cover the page, so the answer
// is true; a navigator with no top page gives false.
bool onTop(const QWidget *page)
{
    const NavigatorStack *navigator = NavigatorStack::of(page);
    if (!navigator)
        return true;
    const QWidget *top = navigator->topPage();
    return top && (top == page || top->isAncestorOf(page));
}

// Builds the content of the application sheet that runJoin() opens. Submit closes the sheet with a
// std::optional<QString>, the exact type runJoin() casts to; cancel closes it without a value.
QWidget *applicationEditor(QWidget *sheet, OrvatTextController *controller)
{
    auto *content = new QWidget(sheet);
    content->setObjectName(QStringLiteral("chat_group_application_sheet"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    QFont titleFont = OrvatTextStyles::titleMedium.font();
    titleFont.setWeight(QFont::ExtraBold);
    auto *title = label(QStringLiteral("申请加入社群"), OrvatTextStyles::titleMedium, content);
    title->setFont(titleFont);
    column->addWidget(title);
    // Up to three lines show at once; longer texts scroll within the box.
    auto *edit = new QPlainTextEdit;
    edit->setObjectName(QStringLiteral("chat_group_application_message"));
    edit->setTabChangesFocus(true);
    edit->setFont(OrvatTextStyles::bodyMedium.font());
    const QFontMetrics metrics(edit->font());
    // The metrics come from the edit's own font, so the font has to be set first. With a line
    // spacing of 20 and a document margin of 4 the height is 20 * 3 + 8 = 68.
    edit->setFixedHeight(metrics.lineSpacing() * kApplicationLines +
                         int(edit->document()->documentMargin() * 2));
    limitPlainTextLength(edit, kApplicationMaxLength);
    controller->attach(edit);
    column->addWidget(new OrvatInputField(
        edit, orvatInputDecoration(QStringLiteral("简单介绍一下你想加入的原因")), content));
    auto *buttons = new QHBoxLayout;
    auto *cancel = button(QStringLiteral("取消"), OrvatButtonVariant::Outlined,
                          "chat_group_application_cancel");
    auto *submit = button(QStringLiteral("提交申请"), OrvatButtonVariant::Filled,
                          "chat_group_application_submit");
    cancel->setParent(content);
    submit->setParent(content);
    buttons->addWidget(cancel, 1);
    buttons->addWidget(submit, 1);
    column->addLayout(buttons);
    // Reads the text at the moment of the click. A blank message is trimmed to an empty string but
    // is still wrapped in an engaged optional, so it counts as submitted and not as cancelled.
    const auto done = [submit, controller] {
        popOverlay(submit, std::optional<QString>(controller->text().trimmed()));
    };
    QObject::connect(cancel, &QPushButton::clicked, cancel, [cancel] { popOverlay(cancel); });
    QObject::connect(submit, &QPushButton::clicked, submit, done);
    return content;
}

} // namespace

// Builds all three views first and connects and loads last, because refresh() uses the stack, the
// scroll area and the three inner layouts.
ChatGroupDetailPage::ChatGroupDetailPage(ProviderContainer &container, qint64 groupId,
                                         QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_state(std::make_unique<ChatGroupDetailState>(container, groupId))
{
    setObjectName(QStringLiteral("chat_group_detail_page"));
    m_stack = new QStackedWidget;

    m_loadingView = new QWidget(m_stack);
    {
        auto *box = new QVBoxLayout(m_loadingView);
        box->addStretch(1);
        box->addWidget(new OrvatImageSpinner(OrvatColors::brand, 28, m_loadingView), 0,
                       Qt::AlignHCenter);
        box->addStretch(1);
    }
    m_stack->addWidget(m_loadingView);

    m_failedView = new QWidget(m_stack);
    {
        auto *box = new QVBoxLayout(m_failedView);
        box->addStretch(1);
        m_failedText = label(QStringLiteral("社群详情暂时加载失败"), OrvatTextStyles::bodyMedium,
                             m_failedView, OrvatColors::secondaryText);
        m_failedText->setAlignment(Qt::AlignHCenter);
        box->addWidget(m_failedText);
        auto *retry =
            button(QStringLiteral("重试"), OrvatButtonVariant::Outlined, "chat_group_detail_retry");
        retry->setParent(m_failedView);
        connect(retry, &QPushButton::clicked, this, [this] { m_state->reload(); });
        box->addWidget(retry, 0, Qt::AlignHCenter);
        box->addStretch(1);
    }
    m_stack->addWidget(m_failedView);

    m_scroll = new QScrollArea(m_stack);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("chat_group_detail_content"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(12);
    // Cards, panel and actions get a layout each, so one can be cleared and refilled while the
    // others keep their widgets.
    m_info = new QVBoxLayout;
    m_info->setSpacing(12);
    m_panelSlot = new QVBoxLayout;
    m_actions = new QVBoxLayout;
    m_actions->setSpacing(10);
    column->addLayout(m_info);
    column->addLayout(m_panelSlot);
    column->addLayout(m_actions);
    column->addStretch(1);
    m_scroll->setWidget(content);
    // Wheel events reach the viewport and not the scroll area itself, so the filter has to sit
    // there.
    m_scroll->viewport()->installEventFilter(this);
    m_stack->addWidget(m_scroll);

    auto *scaffold = new MineDetailScaffold(QStringLiteral("社群详情"), m_stack, nullptr, {}, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold);

    // Connected before the first reload() so that a change or toast it emits right away is not
    // lost.
    connect(m_state.get(), &ChatGroupDetailState::changed, this, &ChatGroupDetailPage::refresh);
    connect(m_state.get(), &ChatGroupDetailState::toast, this,
            [this](const QString &text) { OrvatToast::show(this, text); });
    connect(m_state.get(), &ChatGroupDetailState::chatRequested, this,
            &ChatGroupDetailPage::pushChat);
    // The panel exists only while the viewer may manage members, so it can be null when this
    // arrives.
    connect(m_state.get(), &ChatGroupDetailState::panelListsInvalidated, this, [this] {
        if (m_panel)
            m_panel->reloadLists();
    });
    m_state->reload();
    // Draws the current state even if reload() has not emitted `changed` by now.
    refresh();
}

// Members go before the QWidget base deletes its children, so `m_state` is destroyed while the
// panel still exists. syncPanel() allows for this in the callback it hands to the panel.
ChatGroupDetailPage::~ChatGroupDetailPage() = default;

bool ChatGroupDetailPage::eventFilter(QObject *watched, QEvent *event)
{
    // A wheel pulled down past the top of the list refreshes it.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Wheel) {
        const auto *wheel = static_cast<QWheelEvent *>(event);
        // The filter runs before the area scrolls, so this is the position before the event. The
        // wheel step that brings the list to its top therefore does not count as part of the pull.
        const bool atTop = m_scroll->verticalScrollBar()->value() == 0;
        if (atTop && wheel->angleDelta().y() > 0) {
            // An ordinary wheel notch reports 120, so three upward notches at the top add up to
            // 120, 240 and 360 and trigger the refresh. Time plays no part: the steps add up
            // however far apart they come.
            m_pull += wheel->angleDelta().y();
            if (m_pull >= kPullDistance) {
                m_pull = 0;
                spawn(m_state->pullToRefresh(), QStringLiteral("chat_group_detail.pull"));
            }
        } else {
            // A wheel event that points down, has no vertical part or finds the list scrolled away
            // from its top starts the count over.
            m_pull = 0;
        }
    }
    // The event is only observed and still goes on, so normal scrolling is unaffected.
    return QWidget::eventFilter(watched, event);
}

// Runs on each `changed` signal and once from the constructor. The loading and failed views need
// nothing rebuilt, so those cases return early and leave the content widgets as they were.
void ChatGroupDetailPage::refresh()
{
    switch (m_state->screen()) {
    case ChatGroupDetailState::Screen::loading:
        m_stack->setCurrentWidget(m_loadingView);
        return;
    case ChatGroupDetailState::Screen::failed:
        m_stack->setCurrentWidget(m_failedView);
        return;
    case ChatGroupDetailState::Screen::shown:
        break;
    }
    m_stack->setCurrentWidget(m_scroll);
    // Relies on the state having a detail whenever screen() says `shown`; the optional is not
    // tested here. The copy gives the three steps below the same data even if the state changes
    // meanwhile.
    const ChatGroupDetail detail = *m_state->shownDetail();
    // Rebuilt cards show a turn later; until then the page would shrink and
    // jump to its top. It keeps its height and the reader's place instead.
    QWidget *content = m_scroll->widget();
    // Read before the rebuild, which can move the bar. At 0 there is no place to keep, so the
    // height lock and the queued restore are both skipped.
    const int scrolled = m_scroll->verticalScrollBar()->value();
    if (scrolled > 0)
        content->setMinimumHeight(content->height());
    rebuildInfo(detail);
    syncPanel(detail);
    rebuildActions(detail);
    if (scrolled > 0) {
        // Queued, so it runs in a later turn of the event loop, when the new cards can be laid
        // out. With the page as context object the call is dropped if the page is destroyed first.
        QMetaObject::invokeMethod(
            this,
            [this, scrolled] {
                // The height lock must go before the layout is activated, or shorter new content
                // would keep its old height. If the content did shrink, setValue() limits the
                // position to the bar's range.
                m_scroll->widget()->setMinimumHeight(0);
                m_scroll->widget()->layout()->activate();
                m_scroll->verticalScrollBar()->setValue(scrolled);
            },
            Qt::QueuedConnection);
    }
}

void ChatGroupDetailPage::rebuildInfo(const ChatGroupDetail &detail)
{
    // Only what the cards show rebuilds them.
    const QString notice = m_state->noticeText();
    // A change of `busy` or `checking` alone ends here and leaves the cards standing. Anything new
    // that the cards display must also be part of this comparison, or it will go stale.
    if (m_infoDetail == detail && m_infoNotice == notice)
        return;
    m_infoDetail = detail;
    m_infoNotice = notice;
    clear(m_info);
    // Header.
    QList<QWidget *> header;
    auto *icon =
        label(QStringLiteral("群"), OrvatTextStyles::titleLarge, nullptr, OrvatColors::brand);
    icon->setFixedSize(48, 48);
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 12px;").arg(OrvatColors::brandTint.name()));
    icon->setAccessibleName(QStringLiteral("社群图标"));
    header.append(icon);
    auto *name = label(detail.name, OrvatTextStyles::titleLarge);
    name->setWordWrap(false);
    name->setObjectName(QStringLiteral("chat_group_detail_name"));
    header.append(name);
    header.append(label(QString::number(detail.memberCount) + QStringLiteral(" 成员 · ") +
                            ChatGroupDetailState::policyLabel(detail.joinPolicy),
                        OrvatTextStyles::bodySmall, nullptr, OrvatColors::secondaryText));
    header.append(new ChatGroupNumberRows(detail.groupCode, detail.groupHandle, false,
                                          ChatGroupNumberRows::Style::compact));
    if (!detail.description.isEmpty())
        header.append(label(detail.description, OrvatTextStyles::bodyMedium));
    m_info->addWidget(card(header));

    // Notice.
    m_info->addWidget(card({label(QStringLiteral("群公告"), OrvatTextStyles::bodyLarge),
                            label(m_state->noticeText(), OrvatTextStyles::bodyMedium)}));

    // Standing.
    m_info->addWidget(card({
        valueRow(QStringLiteral("社群状态"), ChatGroupDetailState::statusLabel(detail.status)),
        valueRow(QStringLiteral("我的身份"),
                 detail.isJoined() ? ChatGroupDetailState::roleLabel(detail.viewerRole)
                                   : QStringLiteral("未加入")),
        valueRow(QStringLiteral("成员状态"),
                 ChatGroupDetailState::statusLabel(detail.membershipStatus)),
        valueRow(QStringLiteral("群聊同步状态"), ChatGroupDetailState::syncLabel(detail)),
    }));

    // Inviting members.
    const QString &role = detail.viewerRole;
    // A role other than these three, including an empty one, gets no invite card even when the
    // viewer is joined and the group is active.
    const bool canInvite = detail.isActive() && detail.isJoined() &&
                           (role == QStringLiteral("owner") || role == QStringLiteral("admin") ||
                            role == QStringLiteral("member"));
    if (canInvite) {
        QList<QWidget *> invite;
        invite.append(label(QStringLiteral("邀请成员"), OrvatTextStyles::bodyLarge));
        invite.append(label(
            role == QStringLiteral("member")
                ? QStringLiteral(
                      "普通成员仅可邀请自己的 active 好友；开放群直接加入，审核群提交群主"
                      "或群管处理。")
                : QStringLiteral("可邀请 active 好友或自己管理群的成员；开放群直接加入，审核群进入"
                                 "统一入群审核。"),
            OrvatTextStyles::bodySmall, nullptr, OrvatColors::secondaryText));
        auto *friends = button(QStringLiteral("邀请好友"), OrvatButtonVariant::Filled,
                               "chat_group_invite_friends");
        // The click handler outlives `detail`, which refers to a local copy in refresh(), so it
        // captures the number by value.
        const qint64 id = detail.id;
        connect(friends, &QPushButton::clicked, this,
                [this, id] { push(AppRoutes::inviteChatGroupFriendsPath(id)); });
        invite.append(friends);
        // Admins see the same hint as the owner, but only the owner gets the history button.
        if (role == QStringLiteral("owner")) {
            auto *history = button(QStringLiteral("历史邀请"), OrvatButtonVariant::Outlined,
                                   "chat_group_invitation_history");
            connect(history, &QPushButton::clicked, this, [this] {
                push(AppRoutes::chatGroupInvitations + QStringLiteral("?tab=outgoing"));
            });
            invite.append(history);
        }
        m_info->addWidget(card(invite));
    }
}

// Keeps the management panel across refreshes so that it is not reset by each change of state. It
// is replaced when the revision or the viewer's role changes, and removed when the viewer may no
// longer manage members.
void ChatGroupDetailPage::syncPanel(const ChatGroupDetail &detail)
{
    const bool wanted = detail.canManageMembers();
    const qint64 revision = m_state->revision();
    // If the panel was built at revision 4 and the state is now at 5, the old one goes here and
    // the next block builds another in the same pass. With equal revisions and the same role
    // neither block runs.
    if (m_panel && (!wanted || revision != m_panelRevision ||
                    m_panel->state()->viewerRole() != detail.viewerRole)) {
        m_panelSlot->removeWidget(m_panel);
        m_panel->hide();
        // The panel's own detailInvalidated signal leads to reload() and can end up here while the
        // panel is still emitting, so it must not be deleted on the spot.
        m_panel->deleteLater();
        m_panel = nullptr;
    }
    if (wanted && !m_panel) {
        // The panel, as a child widget, can outlive the state during destruction. The QPointer
        // then turns null and the callback returns nullopt instead of reading a deleted object.
        QPointer<ChatGroupDetailState> state(m_state.get());
        m_panel = new GroupManagementPanel(m_container, detail.id, detail.viewerRole,
                                           [state]() -> std::optional<ChatGroupDetail> {
                                               return state ? state->shownDetail() : std::nullopt;
                                           });
        m_panelRevision = revision;
        connect(m_panel, &GroupManagementPanel::detailInvalidated, this,
                [this] { m_state->reload(); });
        m_panelSlot->addWidget(m_panel);
    }
}

// Chooses the buttons by the first matching case: inactive group, chat accessible, joined without
// chat access, pending application, not a member. Unlike the cards these are rebuilt at every
// refresh, since they also depend on `busy` and `checking`.
void ChatGroupDetailPage::rebuildActions(const ChatGroupDetail &detail)
{
    clear(m_actions);
    const bool busy = m_state->busy();
    const auto addLeave = [this, busy] {
        auto *leaveButton =
            button(QStringLiteral("退出社群"), OrvatButtonVariant::Outlined, "chat_group_leave");
        leaveButton->setEnabled(!busy);
        connect(leaveButton, &QPushButton::clicked, this, &ChatGroupDetailPage::leave);
        m_actions->addWidget(leaveButton);
    };
    // Tested first, so even a joined member of an inactive group sees only the disabled button and
    // no way to leave.
    if (!detail.isActive()) {
        auto *disabled =
            button(QStringLiteral("社群已停用"), OrvatButtonVariant::Filled, "chat_group_disabled");
        disabled->setEnabled(false);
        m_actions->addWidget(disabled);
        return;
    }
    if (ChatGroupDetailState::hasChatAccess(detail)) {
        auto *enter =
            button(QStringLiteral("进入聊天"), OrvatButtonVariant::Filled, "chat_group_enter_chat");
        enter->setEnabled(!busy);
        connect(enter, &QPushButton::clicked, this,
                [this] { spawn(m_state->openChat(), QStringLiteral("chat_group_detail.open")); });
        m_actions->addWidget(enter);
        if (detail.canCancelOrLeave())
            addLeave();
        return;
    }
    if (detail.isJoined()) {
        const bool checking = m_state->checking();
        auto *check =
            button(checking ? QStringLiteral("正在检查…") : QStringLiteral("重试进入聊天"),
                   OrvatButtonVariant::Filled, "chat_group_check_chat");
        check->setEnabled(!checking && !busy);
        connect(check, &QPushButton::clicked, this, [this] {
            spawn(m_state->checkAgain(), QStringLiteral("chat_group_detail.check"));
        });
        m_actions->addWidget(check);
        // The explanation and the help buttons appear once the checks are done, and disappear
        // again while a new check runs.
        if (m_state->checksDone() && !checking) {
            auto *problem = label(m_state->problemText(), OrvatTextStyles::bodySmall, nullptr,
                                  OrvatColors::error);
            problem->setAlignment(Qt::AlignHCenter);
            problem->setObjectName(QStringLiteral("chat_group_check_problem"));
            m_actions->addWidget(problem);
            auto *idLine =
                label(QStringLiteral("反馈时请提供社群 ID：") + QString::number(detail.id),
                      OrvatTextStyles::bodySmall, nullptr, OrvatColors::secondaryText);
            idLine->setAlignment(Qt::AlignHCenter);
            m_actions->addWidget(idLine);
            auto *pair = new QWidget;
            // 32 is the content column's left and right margin, 16 each. A viewport of 360 leaves
            // 328 and puts the buttons side by side; one of 350 leaves 318 and stacks them. The
            // width is the one at the time of the rebuild.
            const bool narrow = m_scroll->viewport()->width() - 32 < kNarrowButtons;
            // The casts give both branches of the conditional one common type, which two different
            // layout pointers do not have by themselves.
            QBoxLayout *line = narrow ? static_cast<QBoxLayout *>(new QVBoxLayout(pair))
                                      : static_cast<QBoxLayout *>(new QHBoxLayout(pair));
            line->setContentsMargins(0, 0, 0, 0);
            auto *back = button(QStringLiteral("返回社群列表"), OrvatButtonVariant::Outlined,
                                "chat_group_back_to_groups");
            connect(back, &QPushButton::clicked, this, [this] {
                if (Router *router = Router::of(this))
                    router->go(AppRoutes::groups);
            });
            auto *feedback = button(QStringLiteral("反馈问题"), OrvatButtonVariant::Outlined,
                                    "chat_group_feedback");
            connect(feedback, &QPushButton::clicked, this,
                    [this] { push(AppRoutes::groupChatFeedback); });
            line->addWidget(back, 1);
            line->addWidget(feedback, 1);
            m_actions->addWidget(pair);
        }
        if (detail.canCancelOrLeave())
            addLeave();
        return;
    }
    if (detail.isPending()) {
        auto *withdraw = button(QStringLiteral("撤回入群申请"), OrvatButtonVariant::Outlined,
                                "chat_group_withdraw");
        withdraw->setEnabled(!busy);
        // Withdrawing goes through the same leave() path as quitting; runLeave() picks the dialog
        // wording from isPending().
        connect(withdraw, &QPushButton::clicked, this, &ChatGroupDetailPage::leave);
        m_actions->addWidget(withdraw);
        return;
    }
    const bool approval = detail.joinPolicy == QStringLiteral("approval");
    auto *joinButton = button(approval ? QStringLiteral("申请加入") : QStringLiteral("加入社群"),
                              OrvatButtonVariant::Filled, "chat_group_join");
    // When canJoin() is false the button stays visible but disabled.
    joinButton->setEnabled(!busy && detail.canJoin());
    connect(joinButton, &QPushButton::clicked, this, &ChatGroupDetailPage::join);
    m_actions->addWidget(joinButton);
}

// `m_sheetOpen` covers the time the application sheet is open, when the request has not been made
// yet, so a second tap cannot open another sheet.
void ChatGroupDetailPage::join()
{
    if (m_state->busy() || m_sheetOpen)
        return;
    spawn(runJoin(this), QStringLiteral("chat_group_detail.join"));
}

// Joins directly, or asks for a message first when the policy is "approval". The QPointer is taken
// by value so that it lives in the coroutine for as long as that runs.
QCoro::Task<> ChatGroupDetailPage::runJoin(QPointer<ChatGroupDetailPage> self)
{
    const std::optional<ChatGroupDetail> detail = self->m_state->shownDetail();
    if (!detail)
        co_return;
    // Stays empty for groups without approval, so the state can tell "no message asked for" from
    // an empty message.
    std::optional<QString> message;
    if (detail->joinPolicy == QStringLiteral("approval")) {
        self->m_sheetOpen = true;
        const QWidget *context = self.data();
        auto showing = showTextInputBottomSheet(context, &applicationEditor, OrvatColors::surface);
        const std::any answer = co_await std::move(showing);
        // The page may have been closed while the sheet was up, so this test comes before any
        // member is used.
        if (!self)
            co_return;
        // Reset before the answer is examined, because a cancelled sheet returns below and would
        // otherwise block join() from then on.
        self->m_sheetOpen = false;
        // The pointer form of any_cast yields null for an empty or differently typed answer
        // instead of throwing, so closing the sheet without submitting simply ends here.
        const auto *text = std::any_cast<std::optional<QString>>(&answer);
        if (!text || !*text)
            co_return;
        message = **text;
    }
    ChatGroupDetailState *state = self->m_state.get();
    // Nothing of the page is used after this wait, so `self` needs no further test.
    co_await state->join(std::move(message));
}

// Serves both the leave and the withdraw button. The state is asked again at the click, as it may
// have changed since the button was built.
void ChatGroupDetailPage::leave()
{
    if (m_state->busy() || !m_state->mayLeave())
        return;
    spawn(runLeave(this), QStringLiteral("chat_group_detail.leave"));
}

QCoro::Task<> ChatGroupDetailPage::runLeave(QPointer<ChatGroupDetailPage> self)
{
    const std::optional<ChatGroupDetail> detail = self->m_state->shownDetail();
    if (!detail)
        co_return;
    // The kit's modal guard: a second tap while the question is open asks nothing.
    QPointer<QWidget> context(self.data());
    // std::bind stores its own copies of the pointer and the flag, so the dialog can be started
    // from inside the guard without relying on locals here.
    const std::optional<std::any> answer = co_await GuardedNavigation::runGuardedModal(
        context, std::bind(askLeave, context, detail->isPending()));
    if (!self || !answer)
        co_return;
    // Only an explicit true goes on. Cancel gives false, and an answer holding no bool gives a
    // null pointer; both leave the membership as it is.
    const bool *confirmed = std::any_cast<bool>(&*answer);
    if (!confirmed || !*confirmed)
        co_return;
    ChatGroupDetailState *state = self->m_state.get();
    co_await state->leave();
}

// The state asks for the chat after asynchronous work, and by then the user may have opened
// another page. The request is dropped in that case so the chat does not appear over it. The
// buttons call push() directly.
void ChatGroupDetailPage::pushChat(const QString &location)
{
    if (!onTop(this))
        return;
    push(location);
}

void ChatGroupDetailPage::push(const QString &location)
{
    spawn(runPush(this, location), QStringLiteral("chat_group_detail.push"));
}

// `location` is taken by value because the coroutine can still be running after the caller's
// string is gone. Without a page or a router it ends quietly and nothing opens.
QCoro::Task<> ChatGroupDetailPage::runPush(QPointer<ChatGroupDetailPage> self, QString location)
{
    Router *router = self ? Router::of(self) : nullptr;
    if (!router)
        co_return;
    auto pushing = router->push(location);
    co_await std::move(pushing);
}

} // namespace orvat
