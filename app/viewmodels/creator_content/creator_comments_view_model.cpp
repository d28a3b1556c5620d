/*
 * Holds one list of managed items with its filters, loads it page by page and removes single
 * items. load() puts the loading state in place at once and leaves the request to runLoad, which
 * settles the state only if no newer load has begun. A removal sends its key with the request,
 * then runs load() for the first page and clears the processing flag last. The static coroutines
 * get the notifier's lifetime as a parameter and test it after each await before they touch the
 * model again.
 */
#include "creator_comments_view_model.h"

#include "app/core/errors/api_exception.h"
#include "app/session/session_store.h"
#include "framework/async/spawn.h"

#include <QUuid>

namespace orvat {

namespace {

bool lostAccess(const ApiException &error)
{
    const std::optional<int> status = error.statusCode();
    return status == 403 || status == 404;
}

std::shared_ptr<CreatorCommentsViewModel>
makeList(Ref &ref, const Provider<std::shared_ptr<CreatorContentRepository>> &repository,
         qint64 creatorId)
{
    // The value is not used here; watching it makes the provider build a new model when the
    // session changes.
    ref.watch(sessionIdentityProvider);
    auto model = std::make_shared<CreatorCommentsViewModel>(
        ref.watch(repository), creatorId > 0 ? std::optional<qint64>(creatorId) : std::nullopt);
    spawn(model->load(), QStringLiteral("creator_content.load"));
    return model;
}

} // namespace

CreatorCommentsViewModel::CreatorCommentsViewModel(
    std::shared_ptr<CreatorContentRepository> repository, std::optional<qint64> creatorId)
    : StateNotifier(CreatorCommentsState{})
    , m_repository(std::move(repository))
    , m_creatorId(creatorId)
{}

// Item 42 with code "x" and no note gives "42|x|". An absent note and an empty one share a name,
// and so a key.
QString CreatorCommentsViewModel::actionName(const ManagedComment &item, const QString &reasonCode,
                                             const std::optional<QString> &reasonNote)
{
    return QString::number(item.id) + QLatin1Char('|') + reasonCode + QLatin1Char('|') +
           reasonNote.value_or(QString());
}

QCoro::Task<> CreatorCommentsViewModel::load(CreatorCommentsLoad options)
{
    const CreatorCommentsState &current = state();
    // A further page is ignored while a load runs or when nothing follows; the null model makes
    // runLoad finish at once. A first-page load is not held back and overtakes the running one.
    if (options.more && (current.loading || !current.hasMore))
        return runLoad(nullptr, {}, 0, false, false, std::nullopt, false, std::nullopt);
    CreatorCommentsState next = current;
    next.community = options.changeFilter ? options.community : current.community;
    // The choice of all communities is stored as none, so the state has one form for it and no id
    // is sent.
    if (next.community && next.community->isAll())
        next.community.reset();
    next.processed = options.processed.value_or(current.processed);
    if (!options.more)
        next.items.clear();
    next.loading = true;
    next.hasMore = false;
    next.error.reset();
    // `current` may refer to the notifier's own state, so the cursor and hasMore are read before
    // setState replaces it.
    const std::optional<QString> cursor = options.more ? current.nextCursor : std::nullopt;
    const std::optional<qint64> communityId =
        next.community ? std::optional<qint64>(next.community->id) : std::nullopt;
    const bool processed = next.processed;
    const bool hadMore = current.hasMore;
    ++m_generation;
    setState(std::move(next));
    return runLoad(this, lifetime(), m_generation, options.more, hadMore, communityId, processed,
                   cursor);
}

QCoro::Task<> CreatorCommentsViewModel::runLoad(CreatorCommentsViewModel *self,
                                                NotifierLifetime alive, quint64 generation,
                                                bool more, bool hadMore,
                                                std::optional<qint64> communityId, bool processed,
                                                std::optional<QString> cursor)
{
    if (!self)
        co_return;
    std::shared_ptr<CreatorContentRepository> repository = self->m_repository;
    const QString status = processed ? QStringLiteral("processed") : QStringLiteral("all");
    std::optional<CursorPage<ManagedComment>> page;
    std::optional<QString> error;
    // A failed first page always leaves the list empty; a failed further page does so only when
    // access was lost.
    bool emptied = !more;
    try {
        page = co_await repository->fetch(self->m_creatorId, communityId, status, cursor);
    } catch (const ApiException &failure) {
        error = failure.message();
        emptied = emptied || lostAccess(failure);
    } catch (...) {
        error = QStringLiteral("加载失败，请重试");
    }
    // An overtaken load leaves the loading flag alone, as it now belongs to the newer load.
    if (!alive || generation != self->m_generation)
        co_return;
    // Starts from the state as it is now, not as it was before the await, so a processing flag set
    // or cleared meanwhile survives.
    CreatorCommentsState next = self->state();
    if (page) {
        if (!more)
            next.items.clear();
        next.items.append(page->items);
        next.nextCursor = page->nextCursor;
        next.hasMore = page->hasMore;
    } else {
        // Lost access empties the list even for a further page; otherwise a
        // further page keeps what was shown.
        if (emptied) {
            next.items.clear();
            next.hasMore = false;
            next.nextCursor.reset();
        } else {
            // load() had set hasMore to false. With the old value back and nextCursor untouched,
            // the same page can be asked for again.
            next.hasMore = hadMore;
        }
        next.error = error;
    }
    next.loading = false;
    self->setState(std::move(next));
}

QCoro::Task<std::optional<QString>>
CreatorCommentsViewModel::remove(ManagedComment item, QString reasonCode,
                                 std::optional<QString> reasonNote)
{
    return runRemove(this, lifetime(), std::move(item), std::move(reasonCode),
                     std::move(reasonNote));
}

QCoro::Task<std::optional<QString>>
CreatorCommentsViewModel::runRemove(CreatorCommentsViewModel *self, NotifierLifetime alive,
                                    ManagedComment item, QString reasonCode,
                                    std::optional<QString> reasonNote)
{
    if (self->state().processing)
        co_return QStringLiteral("正在处理，请稍候");
    // The flag goes up before the first await, so a second removal started meanwhile is turned
    // away.
    CreatorCommentsState busy = self->state();
    busy.processing = true;
    self->setState(std::move(busy));
    const QString name = actionName(item, reasonCode, reasonNote);
    // A retry with the same item, code and note finds the key of the failed attempt; a changed
    // note makes a new one.
    QString key = self->m_actionKeys.value(name);
    if (key.isEmpty()) {
        key = QUuid::createUuid().toString(QUuid::WithoutBraces);
        self->m_actionKeys.insert(name, key);
    }
    std::shared_ptr<CreatorContentRepository> repository = self->m_repository;
    std::optional<QString> failure;
    try {
        co_await repository->remove(item, reasonCode, reasonNote, key);
    } catch (const ApiException &error) {
        failure = error.message();
    } catch (...) {
        failure = QStringLiteral("处理结果未确认，请刷新查看后重试");
    }
    if (!alive)
        co_return failure;
    // On failure the key stays, since the service may have carried out the removal although no
    // answer came.
    if (!failure)
        self->m_actionKeys.remove(name);
    // load() copies the processing flag along, so further removals stay blocked until the reload
    // ends. It also keeps the community and processed filters.
    co_await self->load();
    if (!alive)
        co_return failure;
    CreatorCommentsState done = self->state();
    done.processing = false;
    self->setState(std::move(done));
    co_return failure;
}

// Posts and comments share the model and its state; the two factories differ only in the
// repository they watch.
std::shared_ptr<CreatorCommentsViewModel> makeCreatorManagedPosts(Ref &ref, const qint64 &creatorId)
{
    return makeList(ref, creatorPostRepositoryProvider, creatorId);
}

std::shared_ptr<CreatorCommentsViewModel> makeCreatorComments(Ref &ref, const qint64 &creatorId)
{
    return makeList(ref, creatorCommentRepositoryProvider, creatorId);
}

} // namespace orvat
