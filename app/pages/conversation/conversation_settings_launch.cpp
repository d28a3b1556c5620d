/*
 * Opens the settings of the current conversation from a header button and acts on what the
 * settings page answers. A click branches on group or private chat, may end early in a dialog or
 * toast, and otherwise starts a coroutine that pushes a route and waits for its result. The
 * session scope is taken before the wait and compared after it, so an answer that arrives under
 * another session, or after the page is gone, changes nothing. An answer of true leaves the
 * conversation as well.
 */
#include "conversation_settings_launch.h"

#include "app/api/friend/friend_providers.h"
#include "app/components/common/buttons/orvat_icon_button.h"
#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/routes/app_routes.h"
#include "app/session/session_store.h"
#include "app/stores/messages/c2c_guard_state.h"
#include "app/viewmodels/conversation/conversation_page_state.h"
#include "framework/async/spawn.h"
#include "framework/routing/router.h"
#include "framework/state/provider_container.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

namespace orvat {

namespace {

// The pointer form of any_cast yields null for an empty value or another type, so a settings page
// closed without a result counts as false instead of throwing.
bool answeredTrue(const std::any &value)
{
    const bool *flag = std::any_cast<bool>(&value);
    return flag && *flag;
}

// Both ids are trimmed before comparing and the first match wins. Only the items in the given page
// are searched, so nullopt means "not in this page".
std::optional<FriendSummary> findFriend(const CursorPage<FriendSummary> &friends,
                                        const QString &conversationId)
{
    const QString wanted = conversationId.trimmed();
    for (const FriendSummary &entry : friends.items) {
        if (entry.imUserId.trimmed() == wanted)
            return entry;
    }
    return std::nullopt;
}

// Three dots in a row, drawn for both pixel ratios.
QIcon moreIcon(const QColor &color)
{
    QIcon icon;
    // At scale 2 the pixmap is 48 by 48 pixels with ratio 2, so the painter still works in 24 by
    // 24 units. The dots, centred at 5, 12 and 19 with radius 2, leave 3 units free on either
    // side.
    for (const int scale : {1, 2}) {
        QPixmap pixmap(24 * scale, 24 * scale);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        for (const qreal x : {5.0, 12.0, 19.0})
            painter.drawEllipse(QPointF(x, 12), 2, 2);
        // The painter must finish before the icon takes its copy of the pixmap.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

QAbstractButton *makeConversationSettingsButton(ConversationSettingsLauncher *launcher, bool group)
{
    auto *button = new OrvatIconButton(OrvatGlyph::Back, group ? QStringLiteral("群聊设置")
                                                               : QStringLiteral("聊天详情"));
    button->setObjectName(QStringLiteral("conversation-settings-button"));
    button->setCustomIcon(moreIcon(OrvatColors::text));
    QObject::connect(button, &QAbstractButton::clicked, launcher,
                     &ConversationSettingsLauncher::open);
    QPointer<QAbstractButton> guarded = button;
    // The button is the context object, so the connection ends with it; the launcher is the sender
    // and therefore alive whenever the lambda runs.
    QObject::connect(launcher, &ConversationSettingsLauncher::changed, button, [guarded, launcher] {
        if (guarded)
            guarded->setEnabled(!launcher->openingPrivateSettings());
    });
    return button;
}

ConversationSettingsLauncher::ConversationSettingsLauncher(QWidget *page,
                                                           ProviderContainer &container,
                                                           ConversationPageState *state)
    : QObject(page)
    , m_page(page)
    , m_container(container)
    , m_state(state)
{}

// Gives nullopt when nobody is signed in or while the termination barrier is set; callers then do
// nothing.
std::optional<ConversationSettingsLauncher::SessionScope>
ConversationSettingsLauncher::scopeNow() const
{
    const SessionState &session = m_container.read(sessionStoreProvider);
    if (!session.isAuthenticated() || m_container.read(sessionTerminationBarrierProvider))
        return std::nullopt;
    return SessionScope{session.userId.value_or(QString()).trimmed(), session.generation};
}

// Needed after every wait that leads to navigation: page, state or session may have gone
// meanwhile.
bool ConversationSettingsLauncher::stillIn(const SessionScope &scope) const
{
    const std::optional<SessionScope> now = scopeNow();
    return m_page && m_state && now && *now == scope;
}

void ConversationSettingsLauncher::open()
{
    if (!m_state)
        return;
    if (m_state->isGroup())
        openGroupSettings();
    else
        openPrivateSettings();
}

void ConversationSettingsLauncher::openGroupSettings()
{
    // An ended group is handled before the id and session checks, so its explanation appears even
    // when those would fail.
    if (const std::optional<QString> end = m_state->groupEndText()) {
        // Keeps repeated clicks from stacking dialogs; showGroupEnd clears the flag once the
        // dialog closes.
        if (m_groupEndDialog)
            return;
        m_groupEndDialog = true;
        spawn(showGroupEnd(this, *end), QStringLiteral("conversation.settings.group_end"));
        return;
    }
    const std::optional<qint64> chatGroupId = m_state->args().chatGroupId;
    if (!chatGroupId || *chatGroupId <= 0) {
        OrvatToast::show(m_page, QStringLiteral("群聊入口信息不完整，无法打开设置"));
        return;
    }
    const std::optional<SessionScope> scope = scopeNow();
    if (!scope)
        return;
    spawn(runGroup(this, *scope, *chatGroupId), QStringLiteral("conversation.settings.group"));
}

// Takes the text by value because the caller's copy is gone once the coroutine suspends.
QCoro::Task<>
ConversationSettingsLauncher::showGroupEnd(QPointer<ConversationSettingsLauncher> self,
                                           QString text)
{
    auto *dialog = new OrvatAlertDialog;
    dialog->setObjectName(QStringLiteral("conversation_group_end_dialog"));
    dialog->setContentText(text);
    dialog->addAction(QStringLiteral("知道了"));
    auto showing = showOrvatDialog(self->m_page, dialog);
    co_await std::move(showing);
    if (self)
        self->m_groupEndDialog = false;
}

// A true answer leaves the conversation; any other answer reloads the group context, since the
// settings may have changed it.
QCoro::Task<> ConversationSettingsLauncher::runGroup(QPointer<ConversationSettingsLauncher> self,
                                                     SessionScope scope, qint64 chatGroupId)
{
    Router *router = Router::of(self->m_page);
    if (!router)
        co_return;
    auto pushing = router->push(AppRoutes::chatGroupSettingsPath(chatGroupId));
    const std::any answer = co_await std::move(pushing);
    if (!self || !self->stillIn(scope))
        co_return;
    if (answeredTrue(answer)) {
        co_await leavePage(self->m_page);
        co_return;
    }
    bool failed = false;
    // A failed reload is caught here and becomes a toast; the conversation stays open.
    try {
        auto refreshing = self->m_state->refreshGroupContextAfterSettings();
        co_await std::move(refreshing);
    } catch (...) {
        failed = true;
    }
    if (failed && self && self->m_page)
        OrvatToast::show(self->m_page, QStringLiteral("群聊资料刷新失败，请稍后重试"));
}

// When there is nothing to pop back to, goes to the message list instead.
QCoro::Task<> ConversationSettingsLauncher::leavePage(QPointer<QWidget> page)
{
    Router *router = page ? Router::of(page) : nullptr;
    if (!router)
        co_return;
    if (!router->canPop()) {
        router->go(AppRoutes::messages);
        co_return;
    }
    auto popping = router->pop();
    co_await std::move(popping);
}

void ConversationSettingsLauncher::openPrivateSettings()
{
    const std::optional<SessionScope> scope = scopeNow();
    if (!scope || m_openingPrivate)
        return;
    // Set before the signal, so that listeners asking the launcher see the new state.
    m_openingPrivate = true;
    emit changed();
    // Before the guards are synchronised an ending may be stale: the settings still open.
    if (m_state->isC2cTerminated() && m_container.read(c2cGuardSyncReadyProvider)) {
        OrvatToast::show(m_page, QStringLiteral("该私聊已结束，无法打开聊天设置"));
        // runPrivate is never started on this path, so the flag has to be cleared here.
        m_openingPrivate = false;
        emit changed();
        return;
    }
    m_state->synchronizeC2cGuardInBackground();
    spawn(runPrivate(this, *scope), QStringLiteral("conversation.settings.c2c"));
}

// Wraps navigatePrivate so that each of its early returns still re-enables the button. As the push
// is awaited, the button stays disabled until the settings page closes.
QCoro::Task<> ConversationSettingsLauncher::runPrivate(QPointer<ConversationSettingsLauncher> self,
                                                       SessionScope scope)
{
    co_await navigatePrivate(self, scope);
    if (self && self->m_page) {
        self->m_openingPrivate = false;
        emit self->changed();
    }
}

QCoro::Task<>
ConversationSettingsLauncher::navigatePrivate(QPointer<ConversationSettingsLauncher> self,
                                              SessionScope scope)
{
    ProviderContainer &container = self->m_container;
    // Copied before the wait, so the search after loading does not touch a launcher that may be
    // gone.
    const QString conversationId = self->m_state->conversation().targetId;
    std::optional<FriendSummary> found;
    // Only a list that already exists is tried here; a missing list, or one without this friend,
    // falls through to the load below.
    if (container.exists(friendsProvider)) {
        const AsyncValue<CursorPage<FriendSummary>> held = container.read(friendsProvider);
        if (const CursorPage<FriendSummary> *page = held.valueOrNull())
            found = findFriend(*page, conversationId);
    }
    if (!found) {
        // Held while it loads: nobody else may be listening to the list.
        ProviderSubscription hold =
            container.listen(friendsProvider, [](const AsyncValue<CursorPage<FriendSummary>> &) {});
        try {
            auto loading = container.read(friendsProvider.future());
            const CursorPage<FriendSummary> friends = co_await std::move(loading);
            found = findFriend(friends, conversationId);
        } catch (...) {
            // A failed load is treated like an unknown friend and ends in the same toast.
            found.reset();
        }
    }
    if (!self || !self->stillIn(scope))
        co_return;
    if (!found || found->friendUserId <= 0) {
        OrvatToast::show(self->m_page, QStringLiteral("暂时无法获取该好友的聊天设置"));
        co_return;
    }
    Router *router = Router::of(self->m_page);
    if (!router)
        co_return;
    // The conversation's own avatar wins; a missing or blank one, such as "  ", trims to empty and
    // the friend entry's avatar is used.
    const QString avatar = self->m_state->avatarUrl().value_or(QString()).trimmed();
    const QString path =
        AppRoutes::c2cChatSettingsPath(conversationId, found->friendUserId, found->nickname,
                                       avatar.isEmpty() ? found->avatarUrl : avatar);
    auto pushing = router->push(path);
    const std::any answer = co_await std::move(pushing);
    if (answeredTrue(answer) && self && self->stillIn(scope))
        co_await leavePage(self->m_page);
}

} // namespace orvat
