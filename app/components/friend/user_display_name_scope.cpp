/*
 * Keeps one display-name resolver per container up to date and lets widgets resolve names through
 * it. The scope widget copies the watched resolver into the shared data object, whose `changed`
 * signal tells widgets to redraw. It also starts the loading of remarks on session changes and on
 * return to the foreground; each such load is put off to the event loop and checks the session
 * when it runs.
 */
#include "user_display_name_scope.h"

#include "app/api/friend/friend_providers.h"
#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "app/stores/friend/friend_conversation_remarks.h"
#include "app/stores/friend/user_display_names_provider.h"
#include "engine/app_lifecycle.h"
#include "framework/async/spawn.h"
#include "framework/widgets/provider_scope.h"

#include <QTimer>
#include <QVBoxLayout>
#include <utility>

namespace orvat {

namespace {

// Takes the task by value so that it lives in this coroutine's frame until it finishes.
QCoro::Task<> ignoringFailure(QCoro::Task<> load)
{
    try {
        co_await std::move(load);
    } catch (...) {
        // Remarks stay as they were; the next load tries again.
    }
}

bool signedIn(const SessionState &session)
{
    return session.isAuthenticated();
}

} // namespace

UserDisplayNameData::UserDisplayNameData()
    : m_names(std::make_shared<const UserDisplayNames>())
{}

// Null becomes an empty resolver, so names() can dereference without a check. The comparison is by
// pointer: a new object with equal contents still emits `changed`.
void UserDisplayNameData::setNames(std::shared_ptr<const UserDisplayNames> names)
{
    if (!names)
        names = std::make_shared<const UserDisplayNames>();
    if (names == m_names)
        return;
    m_names = std::move(names);
    emit changed();
}

std::shared_ptr<UserDisplayNameData> makeUserDisplayNameData(Ref &)
{
    return std::make_shared<UserDisplayNameData>();
}

// The pointer is not owning; the value kept by the container holds the object alive.
UserDisplayNameData *userDisplayNameData(const QObject *context)
{
    ProviderContainer *container = ProviderScope::containerOf(context);
    return container ? container->read(userDisplayNameDataProvider).get() : nullptr;
}

QString userName(const QObject *context, const QString &name, const UserNameQuery &query)
{
    const UserDisplayNameData *data = userDisplayNameData(context);
    return data ? data->names().resolve(name, query) : name;
}

UserDisplayNameScope::UserDisplayNameScope(QWidget *child, QWidget *parent)
    : ConsumerWidget(parent)
    , m_child(child)
{
    setObjectName(QStringLiteral("user-display-name-scope"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child)
        layout->addWidget(child);
}

UserDisplayNameScope::~UserDisplayNameScope() = default;

void UserDisplayNameScope::rebuild()
{
    // Runs on every rebuild, before the early return, because the watch is what brings a new
    // resolver here. The subscriptions below must be made once, or each rebuild would add another
    // set.
    read(userDisplayNameDataProvider)->setNames(watch(userDisplayNamesProvider));
    if (m_listening)
        return;
    m_listening = true;
    scheduleLoad(Load::IfNeeded);
    listen(sessionIdentityProvider, [this](const SessionIdentity *, const SessionIdentity &) {
        scheduleLoad(Load::IfNeeded);
    });
    listen(sessionStoreProvider.select(signedIn),
           [this](const bool *, const bool &) { scheduleLoad(Load::IfNeeded); });
    if (AppLifecycle *lifecycle = read(appLifecycleProvider)) {
        // Recorded before connecting, so the first change is compared with a real state and not
        // with -1.
        m_lastLifecycle = int(lifecycle->state());
        connect(lifecycle, &AppLifecycle::stateChanged, this, &UserDisplayNameScope::onLifecycle);
    }
}

void UserDisplayNameScope::onLifecycle(AppLifecycleState state)
{
    // Every change is recorded, also those that load nothing, so the next one sees its true
    // predecessor.
    const int previous = std::exchange(m_lastLifecycle, int(state));
    // Back to the window from another application, or from hiding; not the
    // first showing, which the first load covers.
    if (state == AppLifecycleState::Resumed && previous != int(AppLifecycleState::Resumed) &&
        previous != int(AppLifecycleState::Detached))
        scheduleLoad(Load::Refresh);
}

// Deferring keeps load() out of the rebuild or listener that asked for it. Requests are not
// merged: two calls queue two loads.
void UserDisplayNameScope::scheduleLoad(Load kind)
{
    QPointer<UserDisplayNameScope> self(this);
    QTimer::singleShot(0, this, [self, kind] {
        if (self)
            self->load(kind);
    });
}

void UserDisplayNameScope::load(Load kind)
{
    // Checked here and not when scheduling, as the session may have ended in between.
    if (!read(sessionStoreProvider).isAuthenticated() || read(sessionTerminationBarrierProvider))
        return;
    FriendConversationRemarks &remarks = read(friendConversationRemarksProvider.notifier());
    const Logger logger = read(loggerProvider);
    if (kind == Load::Refresh) {
        spawn(ignoringFailure(remarks.refresh()), QStringLiteral("display_names.refresh"), logger);
        container().invalidate(friendsProvider);
    } else {
        spawn(ignoringFailure(remarks.ensureLoaded()), QStringLiteral("display_names.load"),
              logger);
    }
}

} // namespace orvat
