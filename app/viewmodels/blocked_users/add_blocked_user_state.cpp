/*
 * Runs the user search and the blocks of the add page, each as a spawned static coroutine that
 * holds only a QPointer to the state. After each wait a coroutine checks that pointer and
 * m_disposed before it touches anything. Searches replace one another, ordered by m_sequence,
 * while blocks run side by side in m_blocking, keyed by user id. The page is told to close when
 * the last running block ends and at least one has succeeded.
 */
#include "add_blocked_user_state.h"

#include "app/api/friend/friend_repository.h"
#include "app/api/mine/mine_repository_provider.h"
#include "app/core/errors/api_exception.h"
#include "app/services/friend/friend_relationship_actions.h"
#include "app/session/session_store.h"
#include "framework/async/spawn.h"
#include "framework/state/provider_container.h"

#include <QUuid>

namespace orvat {

namespace {

// Both texts are fallbacks: a message that came with the ApiException is shown instead unless it
// is blank.
const QString kSearchFailed = QStringLiteral("搜索失败，请稍后重试");
const QString kBlockFailed = QStringLiteral("加入黑名单失败，请稍后重试");

// Called once per block request, so no two requests share a key.
QString freshKey()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

// The container and the page are kept as references and must outlive this object.
AddBlockedUserState::AddBlockedUserState(ProviderContainer &container, AddBlockedUserUi &ui,
                                         QObject *parent)
    : QObject(parent)
    , m_container(container)
    , m_ui(ui)
{
}

AddBlockedUserState::~AddBlockedUserState()
{
    dispose();
}

// Just one of the two fields is filled. The length is taken after trimming, in QString's UTF-16
// units: 64 pass, 65 are refused.
AddBlockedUserState::Checked AddBlockedUserState::check(const QString &text)
{
    const QString keyword = text.trimmed();
    if (keyword.isEmpty())
        return {{}, QStringLiteral("请输入Sorv号或手机号")};
    if (keyword.size() > maxKeywordLength)
        return {{}, QStringLiteral("搜索内容最多64字")};
    return {keyword, {}};
}

bool AddBlockedUserState::search(const QString &text)
{
    if (m_disposed)
        return false;
    const Checked checked = check(text);
    if (!checked.message.isEmpty()) {
        // A refused text changes only the message: a search already running goes on and the
        // earlier results stay.
        m_message = checked.message;
        emit changed();
        return false;
    }
    if (m_search)
        m_search->cancel();
    CancellationToken cancel;
    m_search = cancel;
    // Cancelling may come too late for an answer already on its way, so the number decides. With
    // search 1 running and search 2 started, the answer to 1 finds m_sequence at 2 and is dropped.
    const quint64 sequence = ++m_sequence;
    m_searching = true;
    m_message.clear();
    emit changed();
    spawn(runSearch(QPointer<AddBlockedUserState>(this), sequence,
                    m_container.read(friendRepositoryProvider), checked.keyword, cancel),
          QStringLiteral("blocked_users.search"));
    return true;
}

QCoro::Task<> AddBlockedUserState::runSearch(QPointer<AddBlockedUserState> self, quint64 sequence,
                                             std::shared_ptr<FriendRepository> repository,
                                             QString keyword, CancellationToken cancel)
{
    // Kept optional so that an answer with no candidates differs from no answer at all.
    std::optional<QList<FriendCandidate>> found;
    QString failure;
    try {
        QCoro::Task<CursorPage<FriendCandidate>> request =
            repository->searchFriendCandidates(keyword, cancel);
        const CursorPage<FriendCandidate> page = co_await std::move(request);
        found = page.items;
    } catch (const CancelledException &) {
    } catch (const ApiException &e) {
        if (e.type() != ApiExceptionType::cancelled)
            failure = e.message().trimmed().isEmpty() ? kSearchFailed : e.message();
    } catch (...) {
        failure = kSearchFailed;
    }
    if (!self || self->m_disposed || sequence != self->m_sequence)
        co_return;
    if (cancel.isCancelled() && !found && failure.isEmpty())
        co_return;
    self->m_searching = false;
    // Only an answer, even an empty list, replaces the results; after a failure the earlier ones
    // stay.
    if (found)
        self->m_results = std::move(found);
    else
        self->m_ui.toast(failure);
    emit self->changed();
}

// m_blocking is filled only after the confirmation, so this test does not see a dialog that is
// still open; runBlock tests again. The identity is read at the tap, before the dialog, to notice
// a change of session later.
void AddBlockedUserState::block(const FriendCandidate &candidate)
{
    if (m_disposed || m_blocking.contains(candidate.id))
        return;
    spawn(runBlock(QPointer<AddBlockedUserState>(this), candidate,
                   m_container.read(mineAccountRepositoryProvider),
                   m_container.read(sessionIdentityProvider)),
          QStringLiteral("blocked_users.block"));
}

QCoro::Task<> AddBlockedUserState::runBlock(QPointer<AddBlockedUserState> self,
                                            FriendCandidate candidate,
                                            std::shared_ptr<MineAccountRepository> repository,
                                            SessionIdentity identity)
{
    QCoro::Task<bool> asking = self->m_ui.confirmBlock(candidate);
    const bool confirmed = co_await std::move(asking);
    // A second tap may have started this candidate's block meanwhile.
    if (!self || !confirmed || self->m_disposed || self->m_blocking.contains(candidate.id))
        co_return;
    // Its own request: another candidate's block neither cancels nor hides this one.
    CancellationToken cancel;
    self->m_blocking.insert(candidate.id, cancel);
    emit self->changed();
    const qint64 userId = candidate.id;
    bool done = false;
    QString failure;
    try {
        QCoro::Task<> call = repository->blockUser(QString::number(userId), freshKey(), cancel);
        co_await std::move(call);
        done = true;
    } catch (const CancelledException &) {
    } catch (const ApiException &e) {
        if (e.type() != ApiExceptionType::cancelled)
            failure = e.message().trimmed().isEmpty() ? kBlockFailed : e.message();
    } catch (...) {
        failure = kBlockFailed;
    }
    if (!self || self->m_disposed)
        co_return;
    // The outcome belongs to a session that is no longer current: the mark is removed, but no
    // toast is shown and no relationship is ended under the new one.
    if (self->m_container.read(sessionIdentityProvider) != identity) {
        self->m_blocking.remove(userId);
        emit self->changed();
        co_return;
    }
    if (done) {
        // The chat with a blocked friend ends here now, not at the next sync.
        cleanUpEndedFriendRelationship(self->m_container, userId, std::nullopt);
        self->m_blocked = true;
    } else if (!failure.isEmpty()) {
        self->m_ui.toast(failure);
    }
    self->blockEnded(userId);
}

// With blocks of A and B running, A's success sets m_blocked but B keeps the page open. When B
// ends, even by failing, m_blocking is empty and the page is told to finish.
void AddBlockedUserState::blockEnded(qint64 userId)
{
    m_blocking.remove(userId);
    emit changed();
    // The page closes only once every block started here has its answer.
    if (m_blocking.isEmpty() && m_blocked) {
        // Reset before the call, so one round of blocks reports its end once.
        m_blocked = false;
        m_ui.finished();
    }
}

// Safe to repeat, as the destructor calls it again. The flag is set before the tokens are
// cancelled, so a coroutine that resumes from here on finds it and applies nothing.
void AddBlockedUserState::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    if (m_search)
        m_search->cancel();
    // Moved out first, so the loop walks a hash that nothing else can change.
    const QHash<qint64, CancellationToken> running = std::exchange(m_blocking, {});
    for (CancellationToken token : running)
        token.cancel();
}

} // namespace orvat
