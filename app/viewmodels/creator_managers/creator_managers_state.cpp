/*
 * Loads the manager dashboards and runs the invite, decide, revoke and exit actions on them.
 * Invitations, removals and exits first ask through the UI, then all actions meet in runAct(),
 * which lets one run at a time and reloads after success. Coroutines hold the object through a
 * QPointer and, after an await, check that it still exists and that the session is the same before
 * touching it. A session change clears the dashboards, the keys and the busy flag and loads again.
 */
#include "creator_managers_state.h"

#include "app/constants/routes/app_routes.h"
#include "app/core/errors/api_exception.h"
#include "app/session/session_store.h"
#include "framework/async/spawn.h"

#include <QUrl>
#include <QUuid>

namespace orvat {

namespace {

QString decisionName(CreatorManagerDecision decision)
{
    return decision == CreatorManagerDecision::accept ? QStringLiteral("accept")
                                                      : QStringLiteral("decline");
}

} // namespace

CreatorManagersState::CreatorManagersState(ProviderContainer &container, bool managedMode,
                                           CreatorManagersUi &ui, QObject *parent)
    : QObject(parent)
    , m_container(container)
    , m_managedMode(managedMode)
    , m_ui(ui)
{
    m_identity = identity();
    // The callback holds a QPointer, so a notification that comes after destruction does nothing.
    QPointer<CreatorManagersState> self(this);
    m_session = m_container.listen(sessionIdentityProvider, [self](const SessionIdentity &) {
        if (self)
            self->sessionChanged();
    });
    spawn(load(), QStringLiteral("creator_managers.load"));
}

CreatorManagersState::~CreatorManagersState() = default;

SessionIdentity CreatorManagersState::identity() const
{
    return m_container.read(sessionIdentityProvider);
}

void CreatorManagersState::sessionChanged()
{
    // A notification that leaves the identity equal must not wipe the dashboards or the keys.
    if (identity() == m_identity)
        return;
    m_identity = identity();
    m_owned.reset();
    m_received.reset();
    m_error.reset();
    // An action still running for the former session returns without clearing this flag, so it is
    // cleared here; otherwise the new session could not act.
    m_busy = false;
    m_keys.clear();
    emit changed();
    spawn(load(), QStringLiteral("creator_managers.load"));
}

bool CreatorManagersState::quotaFull() const
{
    // With a limit of 3, three listed managers make it full. Before the owned dashboard is loaded
    // the answer is false, which is why canInvite() tests `m_owned` as well.
    return m_owned && m_owned->items.size() >= m_owned->maxManagers;
}

bool CreatorManagersState::canInvite() const
{
    return m_owned && !m_busy && !quotaFull();
}

// The same action name gives the same key until the keys are cleared by a success or a session
// change, so a repeated attempt after a failure is sent under its first key.
QString CreatorManagersState::keyFor(const QString &action)
{
    QString key = m_keys.value(action);
    if (key.isEmpty()) {
        key = QUuid::createUuid().toString(QUuid::WithoutBraces);
        m_keys.insert(action, key);
    }
    return key;
}

QCoro::Task<> CreatorManagersState::load()
{
    // Makes loads already running outdated: they compare their own number with this one when they
    // finish.
    ++m_generation;
    m_loading = true;
    m_error.reset();
    emit changed();
    return runLoad(this, m_generation, identity());
}

QCoro::Task<> CreatorManagersState::runLoad(QPointer<CreatorManagersState> self, quint64 generation,
                                            SessionIdentity identity)
{
    std::shared_ptr<CreatorManagerRepository> repository =
        self->m_container.read(creatorManagerRepositoryProvider);
    // Copied before the first await, because `self` may be null once the fetch returns.
    const bool managedMode = self->m_managedMode;
    std::optional<CreatorManagerDashboard> received;
    std::optional<CreatorManagerDashboard> owned;
    std::optional<QString> error;
    try {
        received = co_await repository->fetchIncomingAndManaged();
        if (!managedMode) {
            try {
                owned = co_await repository->fetchOwned();
            } catch (const ApiException &failure) {
                // Not a creator: no managers of its own, which is no failure.
                if (failure.code() != 40303)
                    throw;
            }
        }
    } catch (const ApiException &failure) {
        error = failure.message();
    } catch (...) {
        error = QStringLiteral("加载失败");
    }
    // If load 1 finishes after load 2 has started, its generation 1 no longer matches 2 and its
    // result is dropped. `m_loading` is left for the newer load to clear.
    if (!self || self->identity() != identity || generation != self->m_generation)
        co_return;
    if (error) {
        // An error in either fetch clears both dashboards, so old lists are not shown beside it.
        self->m_error = error;
        self->m_owned.reset();
        self->m_received.reset();
    } else {
        self->m_owned = owned;
        self->m_received = received;
    }
    self->m_loading = false;
    emit self->changed();
}

// Runs one action for all four kinds. Only the arguments of the given kind are read: `userId` for
// an invitation, `delegation` for the others, and `decision` just for deciding; callers fill the
// rest with placeholders.
QCoro::Task<> CreatorManagersState::runAct(QPointer<CreatorManagersState> self, Kind kind,
                                           CreatorManagerDelegation delegation, qint64 userId,
                                           CreatorManagerDecision decision, QString key)
{
    // Tested here again although callers may have checked, since another action can have started
    // while a dialog was open.
    if (!self || self->m_busy)
        co_return;
    self->m_busy = true;
    emit self->changed();
    const SessionIdentity identity = self->identity();
    std::shared_ptr<CreatorManagerRepository> repository =
        self->m_container.read(creatorManagerRepositoryProvider);
    std::optional<QString> failure;
    try {
        switch (kind) {
        case Kind::invite:
            co_await repository->invite(userId, key);
            break;
        case Kind::decide:
            co_await repository->decide(delegation, decision, key);
            break;
        case Kind::revoke:
            co_await repository->revoke(delegation, key);
            break;
        case Kind::exit:
            co_await repository->exit(delegation, key);
            break;
        }
    } catch (const ApiException &error) {
        failure = error.message();
    } catch (...) {
        // The key stays, so the server recognises the user's retry.
        failure = QStringLiteral("操作结果未确认，请刷新后重试");
    }
    // The busy flag is not touched on this way out, as after a session change it may belong to an
    // action of the new session.
    if (!self || self->identity() != identity)
        co_return;
    if (failure) {
        self->m_ui.toast(*failure);
    } else {
        // All keys go, not just this one, so doing the same action again later counts as a new
        // request. On failure they all stay.
        self->m_keys.clear();
        self->m_container.invalidate(managedCreatorDashboardProvider);
        // The page stays busy through the reload, so no action starts from the outdated lists.
        // runLoad() turns failures into `m_error` instead of throwing, so the flag below is
        // cleared even when the reload fails.
        co_await self->load();
        if (!self || self->identity() != identity)
            co_return;
    }
    self->m_busy = false;
    emit self->changed();
}

QCoro::Task<> CreatorManagersState::invite()
{
    return runInvite(this);
}

QCoro::Task<> CreatorManagersState::runInvite(QPointer<CreatorManagersState> self)
{
    if (!self || !self->canInvite())
        co_return;
    const SessionIdentity identity = self->identity();
    QCoro::Task<std::optional<InviteCandidate>> picking = self->m_ui.pickInvitee();
    const std::optional<InviteCandidate> chosen = co_await std::move(picking);
    // The sheet can stay open for long: an empty choice, a destroyed page or another session ends
    // the invitation here, before a question is asked or a key is made.
    if (!chosen || !self || self->identity() != identity)
        co_return;
    const QString text = QStringLiteral("邀请 ") + chosen->name + QStringLiteral("（") +
                         chosen->publicNumber +
                         QStringLiteral("）协助编辑主页及治理自建社区帖子、评论？对方接受后生效。");
    QCoro::Task<bool> asking =
        self->m_ui.confirm(QStringLiteral("邀请管理员"), text, QStringLiteral("确认"), false);
    const bool yes = co_await std::move(asking);
    if (!yes || !self || self->identity() != identity)
        co_return;
    // Named by the invited user, so retrying user 7 reuses the key of "invite:7" while user 8 gets
    // another.
    const QString key = self->keyFor(QStringLiteral("invite:") + QString::number(chosen->userId));
    const CreatorManagerDelegation none;
    co_await runAct(self, Kind::invite, none, chosen->userId, CreatorManagerDecision::accept, key);
}

QCoro::Task<> CreatorManagersState::runConfirmed(QPointer<CreatorManagersState> self, Kind kind,
                                                 CreatorManagerDelegation delegation)
{
    if (!self || self->m_busy)
        co_return;
    const SessionIdentity identity = self->identity();
    QString title;
    QString text;
    QString label = QStringLiteral("确认");
    if (kind == Kind::exit) {
        title = QStringLiteral("确认退出管理？");
        text = QStringLiteral("退出后，你将失去「") + delegation.creatorName +
               QStringLiteral(
                   "」名下全部社区的管理员权限，无法再管理这些社区的帖子和评论。\n\n"
                   "已提交平台的处理记录不会撤销。退出仅取消管理身份，不会删除你的帖子或评论。");
        label = QStringLiteral("确认退出");
    } else if (delegation.isPending()) {
        title = QStringLiteral("撤回邀请");
        text = QStringLiteral("撤回后，对方将无法接受此邀请。");
    } else {
        title = QStringLiteral("移除管理员");
        text = QStringLiteral("移除后，对方将立即失去你的创作者管理权限。");
    }
    QCoro::Task<bool> asking = self->m_ui.confirm(title, text, label, true);
    const bool yes = co_await std::move(asking);
    if (!yes || !self || self->identity() != identity)
        co_return;
    // The version is part of the name: "revoke:12:3" and "revoke:12:4" get separate keys, so a
    // delegation that has changed is not acted on under an old key.
    const QString name =
        (kind == Kind::exit ? QStringLiteral("exit:") : QStringLiteral("revoke:")) +
        QString::number(delegation.id) + QLatin1Char(':') + QString::number(delegation.version);
    const QString key = self->keyFor(name);
    co_await runAct(self, kind, delegation, 0, CreatorManagerDecision::accept, key);
}

QCoro::Task<> CreatorManagersState::revoke(CreatorManagerDelegation delegation)
{
    return runConfirmed(this, Kind::revoke, std::move(delegation));
}

QCoro::Task<> CreatorManagersState::exit(CreatorManagerDelegation delegation)
{
    return runConfirmed(this, Kind::exit, std::move(delegation));
}

QCoro::Task<> CreatorManagersState::decide(CreatorManagerDelegation delegation,
                                           CreatorManagerDecision decision)
{
    // No confirmation is asked here. Accepting and declining have different names, so changing
    // one's mind after a failure does not reuse the other decision's key.
    const QString key = keyFor(QStringLiteral("decide:%1:%2:%3")
                                   .arg(delegation.id)
                                   .arg(delegation.version)
                                   .arg(decisionName(decision)));
    return runAct(this, Kind::decide, std::move(delegation), 0, decision, key);
}

void CreatorManagersState::manageContent(const CreatorManagerDelegation &delegation)
{
    // The name is percent-encoded so that its characters cannot break the query: "A&B" becomes
    // "A%26B". The encoded bytes are plain ASCII, so reading them as Latin-1 loses nothing.
    m_ui.open(AppRoutes::mineCreatorContentManagement + QStringLiteral("?creator_id=") +
              QString::number(delegation.creatorId) + QStringLiteral("&creator_name=") +
              QString::fromLatin1(QUrl::toPercentEncoding(delegation.creatorName)));
}

} // namespace orvat
