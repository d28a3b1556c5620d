/*
 * Holds the bookmark groups and runs one change at a time, treating a change without a clear
 * answer as uncertain, not failed. A command is stored in pending before it is sent and stays
 * there until an answer settles it; meanwhile checkOperation() can ask for its outcome, and
 * retryOriginal() can resend it once it is reported not found. Removing a bookmark runs on a
 * parallel track with pendingUnfavorite and its own check. While either is open,
 * submissionGateOpen() refuses new commands. Confirmed changes end in a reload of the groups.
 */
#include "bookmark_group_controller.h"

#include "app/api/client/request_ids.h"
#include "app/core/errors/api_exception.h"
#include "app/core/text/bookmark_group_name.h"
#include "app/models/bookmark_group/bookmark_group_name_error.h"
#include "app/session/session_store.h"

#include <QSet>

namespace orvat {

namespace {
const QString kUncertain = QStringLiteral("结果待确认，请核对原操作，暂勿重复提交");
const QString kMismatch = QStringLiteral("操作结果不匹配，请继续核对");
const QString kNoRevision = QStringLiteral("操作结果缺少有效版本，请继续核对");
const QString kNotFound = QStringLiteral("未找到原操作，可按原内容重试");
const QString kStillPending = QStringLiteral("结果仍待确认，请稍后核对");
const QString kCheckFailed = QStringLiteral("暂时无法核对，请稍后再次核对");
const QString kReadFailed = QStringLiteral("分组暂时无法读取，原收藏仍可查看");
const QString kSaved = QStringLiteral("已保存");
const QString kRemovalUnsure = QStringLiteral("结果待确认，请核对收藏状态");
const QString kRemovalUnknown = QStringLiteral("取消收藏结果待确认，请勿重复提交");
const QString kRemovalMismatch = QStringLiteral("收藏核对结果不匹配");
const QString kStillBookmarked =
    QStringLiteral("已核对：当前仍收藏。可以继续核对，或明确重试取消这一条收藏。");
const QString kRemovalCheckFailed = QStringLiteral("暂时无法核对收藏状态，请稍后重试");

// What an answer about a command asks of the controller besides its state.
struct Acceptance
{
    bool succeeded = false;
    // Set once the command is settled, whether applied or turned down, because the held groups may
    // then be out of date.
    bool reload = false;
};

// Gives the public methods a finished task to return. They are plain functions that check their
// conditions and hand over to a coroutine, which QCoro starts at once, so flags such as busy are
// set before the caller gets its task back.
QCoro::Task<> nothingToDo()
{
    co_return;
}

QCoro::Task<bool> refused()
{
    co_return false;
}
} // namespace

BookmarkGroupController::BookmarkGroupController(
    std::shared_ptr<BookmarkGroupRepository> repository)
    : StateNotifier(BookmarkGroupControllerState{})
    , m_repository(std::move(repository))
{}

QString BookmarkGroupController::rejectionText(const std::optional<QString> &errorSymbol)
{
    // A missing symbol is treated like an unknown one and ends at the general text.
    const QString symbol = errorSymbol.value_or(QString());
    if (symbol == QLatin1String("version_conflict") ||
        symbol == QLatin1String("group_revision_conflict"))
        return QStringLiteral("分组或权益已变化，请查看最新状态后修正草稿");
    if (symbol == QLatin1String("bookmark_group_name_conflict") ||
        symbol == QLatin1String("group_name_conflict") ||
        symbol == QLatin1String("group_name_duplicate"))
        return QStringLiteral("已有同名分组，请换个名称");
    if (symbol == QLatin1String("bookmark_group_limit_reached") ||
        symbol == QLatin1String("group_limit_reached") || symbol == QLatin1String("group_limit"))
        return QStringLiteral("已达到当前分组总数上限");
    return QStringLiteral("本次操作未保存，请查看最新状态后重试");
}

void BookmarkGroupController::update(
    const std::function<void(BookmarkGroupControllerState &)> &change)
{
    if (isDisposed())
        return;
    // The change is made on a copy and published with a single setState(), so listeners see all
    // its fields change together.
    BookmarkGroupControllerState next = state();
    change(next);
    setState(std::move(next));
}

bool BookmarkGroupController::submissionGateOpen() const
{
    const BookmarkGroupControllerState &s = state();
    // An open gate also proves that a snapshot is held, which is why callers test it before they
    // dereference snapshot(). A failed load closes the gate even though the earlier snapshot is
    // still shown.
    return !isDisposed() && s.snapshot && !s.loading && !s.loadError && !s.busy && !s.pending &&
           !s.pendingUnfavorite && !s.unfavoriting;
}

QCoro::Task<> BookmarkGroupController::reload()
{
    if (isDisposed())
        return nothingToDo();
    return runReload(this, lifetime());
}

QCoro::Task<> BookmarkGroupController::runReload(BookmarkGroupController *self,
                                                 NotifierLifetime alive)
{
    // Each reload takes a new number, and only the newest may write its answer. If a second reload
    // starts while the first is running, the first answer is dropped even when it arrives last,
    // and loading stays true until the second ends.
    const quint64 generation = ++self->m_generation;
    self->update([](BookmarkGroupControllerState &s) {
        s.loading = true;
        s.loadError.reset();
    });
    // The local shared pointer keeps the repository alive across the await, even if the controller
    // goes away meanwhile.
    const std::shared_ptr<BookmarkGroupRepository> repository = self->m_repository;
    std::optional<BookmarkGroupsSnapshot> snapshot;
    std::optional<QString> failure;
    try {
        snapshot = co_await repository->listGroups();
    } catch (const ApiException &e) {
        failure = e.message();
    } catch (...) {
        failure = kReadFailed;
    }
    // The lifetime has to be tested first: once it has ended, self must not be touched, not even
    // to read m_generation.
    if (!alive || self->m_generation != generation)
        co_return;
    // A failure sets only loadError, so the groups read earlier stay in the state.
    self->update([&](BookmarkGroupControllerState &s) {
        if (snapshot)
            s.snapshot = std::move(snapshot);
        else
            s.loadError = failure;
        s.loading = false;
    });
}

QCoro::Task<bool> BookmarkGroupController::move(std::optional<QString> fromGroupId, QString postId,
                                                std::optional<QString> targetGroupId)
{
    // fromGroupId serves only to detect a move that changes nothing, including from no group to no
    // group; it is not part of the command. A target has to exist in the snapshot, while an empty
    // target skips that lookup.
    if (!submissionGateOpen() || postId.isEmpty() || fromGroupId == targetGroupId ||
        (targetGroupId && !snapshot()->group(*targetGroupId)))
        return refused();
    // The operation id is drawn once, here, and stored with the command, so later checks and
    // retries refer to the same operation. The snapshot's revision goes with it as the state the
    // user was looking at.
    return submit(BookmarkGroupCommand::moveBookmark(RequestIds::next(), snapshot()->revision,
                                                     std::move(postId), std::move(targetGroupId)));
}

bool BookmarkGroupController::canCreate() const
{
    // The gate comes first because it guarantees the snapshot. With a limit of 20, the 19th group
    // still leaves room and the 20th does not.
    return submissionGateOpen() && snapshot()->groups.size() < snapshot()->groupLimit;
}

QCoro::Task<bool> BookmarkGroupController::create(QString name)
{
    // The name is checked against the existing groups before it is parsed, so parse() only sees a
    // name that passed.
    if (!canCreate() || bookmarkGroupNameError(name, snapshot()->groups, std::nullopt))
        return refused();
    return submit(BookmarkGroupCommand::createGroup(RequestIds::next(), snapshot()->revision,
                                                    BookmarkGroupName::parse(name).displayText()));
}

QCoro::Task<bool> BookmarkGroupController::rename(QString groupId, QString name)
{
    if (!submissionGateOpen())
        return refused();
    const std::optional<BookmarkGroup> group = snapshot()->group(groupId);
    // A name that differs from the current one only by surrounding spaces counts as unchanged and
    // sends nothing.
    if (!group || name.trimmed() == group->name ||
        bookmarkGroupNameError(name, snapshot()->groups, groupId))
        return refused();
    return submit(BookmarkGroupCommand::renameGroup(RequestIds::next(), snapshot()->revision,
                                                    std::move(groupId),
                                                    BookmarkGroupName::parse(name).displayText()));
}

QCoro::Task<bool> BookmarkGroupController::deleteGroup(QString groupId)
{
    if (!submissionGateOpen() || !snapshot()->group(groupId))
        return refused();
    return submit(BookmarkGroupCommand::deleteGroup(RequestIds::next(), snapshot()->revision,
                                                    std::move(groupId)));
}

QCoro::Task<bool> BookmarkGroupController::reorder(QStringList orderedIds)
{
    if (!submissionGateOpen() || !snapshot()->canReorder)
        return refused();
    QStringList current;
    for (const BookmarkGroup &group : snapshot()->groups)
        current.append(group.id);
    const QSet<QString> given(orderedIds.cbegin(), orderedIds.cend());
    const QSet<QString> known(current.cbegin(), current.cend());
    // The new order must be a true rearrangement of the known ids. For A, B, C: "A, B" fails on
    // size, "A, A, B" on the duplicate, "A, B, D" on the unknown id and "A, B, C" because nothing
    // changes, while "C, A, B" passes.
    if (orderedIds.size() != current.size() || given.size() != orderedIds.size() ||
        given != known || orderedIds == current)
        return refused();
    return submit(BookmarkGroupCommand::reorderGroups(RequestIds::next(), snapshot()->revision,
                                                      std::move(orderedIds)));
}

QCoro::Task<bool> BookmarkGroupController::submit(BookmarkGroupCommand command)
{
    // The command goes into the state first because runExecute() takes it from there, just as it
    // does for a retry.
    update([&](BookmarkGroupControllerState &s) {
        s.unfavoriteMessage.reset();
        s.pending = std::move(command);
    });
    return runExecute(this, lifetime());
}

QCoro::Task<bool> BookmarkGroupController::retryOriginal()
{
    // Resending is allowed only after an answer said the operation was not found. While the
    // outcome is merely uncertain, a second send is refused.
    if (isDisposed() || !pendingNotFound())
        return refused();
    return runExecute(this, lifetime());
}

QCoro::Task<bool> BookmarkGroupController::runExecute(BookmarkGroupController *self,
                                                      NotifierLifetime alive)
{
    // retryOriginal() does not test busy itself, so this guard is what stops a retry while an
    // execution or a check is running.
    if (!alive || self->busy() || !self->pending())
        co_return false;
    // A copy, because accept() may clear pending while it is still reading the command through its
    // reference.
    const BookmarkGroupCommand command = *self->pending();
    // Clearing pendingNotFound withdraws the retry until a new answer reports the operation
    // missing again.
    self->update([](BookmarkGroupControllerState &s) {
        s.busy = true;
        s.errorMessage.reset();
        s.successMessage.reset();
        s.pendingNotFound = false;
    });

    const std::shared_ptr<BookmarkGroupRepository> repository = self->m_repository;
    std::optional<BookmarkGroupOperation> outcome;
    std::optional<QString> refusal;
    try {
        outcome = co_await repository->execute(command);
    } catch (const ApiException &e) {
        // Only a refusal of the request itself proves nothing was applied.
        if (e.type() == ApiExceptionType::business || e.type() == ApiExceptionType::unauthorized)
            refusal = e.message();
    } catch (...) {
        // Any other failure may have applied the change: the outcome stays uncertain below.
    }
    // The controller may have been disposed during the await, so nothing below may use self
    // without this check.
    if (!alive)
        co_return false;

    Acceptance acceptance;
    if (outcome) {
        acceptance.succeeded = self->accept(command, *outcome);
        // An empty pending after accept() means the command was settled. A rejection therefore
        // reloads too, while a mismatch or an unfinished operation keeps the command and does not.
        acceptance.reload = acceptance.succeeded || !self->pending();
    } else if (refusal) {
        // A refused request is settled as well: the command is dropped so that a new one can be
        // made, and the reload shows what the service holds now.
        self->update([&](BookmarkGroupControllerState &s) {
            s.pending.reset();
            s.errorMessage = refusal;
        });
        acceptance.reload = true;
    } else {
        // pending is left in place, which keeps the gate closed until a check settles the command.
        self->update([](BookmarkGroupControllerState &s) { s.errorMessage = kUncertain; });
    }
    self->update([](BookmarkGroupControllerState &s) { s.busy = false; });
    if (acceptance.reload)
        co_await self->reload();
    // The reload suspends again, so the lifetime is tested once more. The result speaks for the
    // command only: a reload that fails sets loadError but does not turn a saved change into
    // false.
    co_return acceptance.succeeded &&static_cast<bool>(alive);
}

QCoro::Task<bool> BookmarkGroupController::checkOperation()
{
    if (isDisposed())
        return refused();
    return runCheck(this, lifetime());
}

QCoro::Task<bool> BookmarkGroupController::runCheck(BookmarkGroupController *self,
                                                    NotifierLifetime alive)
{
    if (!alive || self->busy() || !self->pending())
        co_return false;
    const BookmarkGroupCommand command = *self->pending();
    self->update([](BookmarkGroupControllerState &s) {
        s.busy = true;
        // The earlier not-found answer is withdrawn before asking again, so a check that fails
        // does not leave a retry open on old knowledge.
        s.pendingNotFound = false;
        s.errorMessage.reset();
    });

    const std::shared_ptr<BookmarkGroupRepository> repository = self->m_repository;
    std::optional<BookmarkGroupOperation> outcome;
    try {
        // Asks about the stored operation by its id and does not send the change again. Any
        // exception, even a refusal, says nothing about that operation, so the command stays
        // pending.
        outcome = co_await repository->readOperation(command.operationId);
    } catch (...) {
        // No answer leaves the operation pending and uncertain, as below.
    }
    if (!alive)
        co_return false;

    bool succeeded = false;
    bool reload = false;
    if (outcome) {
        succeeded = self->accept(command, *outcome);
        reload = succeeded || !self->pending();
    } else {
        self->update([](BookmarkGroupControllerState &s) { s.errorMessage = kCheckFailed; });
    }
    self->update([](BookmarkGroupControllerState &s) { s.busy = false; });
    if (reload)
        co_await self->reload();
    co_return succeeded &&static_cast<bool>(alive);
}

QCoro::Task<bool> BookmarkGroupController::unfavorite(QString postId)
{
    // Does not use the submission gate, so a bookmark can be removed even when the groups are not
    // loaded. It gives way only to a group command or another removal that is still open.
    if (isDisposed() || pendingUnfavorite() || unfavoriting() || pending())
        return refused();
    return runUnfavorite(this, lifetime(), std::move(postId));
}

QCoro::Task<bool> BookmarkGroupController::retryUnfavorite()
{
    // A second removal needs a completed check that found the post still bookmarked; an unknown
    // outcome alone is not enough.
    if (isDisposed() || !pendingUnfavorite() || !unfavoriteStillBookmarked() || unfavoriting())
        return refused();
    return runUnfavorite(this, lifetime(), *pendingUnfavorite());
}

QCoro::Task<bool> BookmarkGroupController::runUnfavorite(BookmarkGroupController *self,
                                                         NotifierLifetime alive, QString postId)
{
    // The post is recorded before the request, so that checkUnfavorite() has something to ask
    // about if no answer comes.
    self->update([&](BookmarkGroupControllerState &s) {
        s.pendingUnfavorite = postId;
        s.unfavoriteStillBookmarked = false;
        s.unfavoriteMessage.reset();
        s.unfavoriting = true;
    });
    const std::shared_ptr<BookmarkGroupRepository> repository = self->m_repository;
    // Three outcomes: true is a confirmed removal, false an answer that does not confirm it, and
    // empty means a refusal or no usable answer.
    std::optional<bool> gone;
    std::optional<QString> refusal;
    try {
        gone = co_await repository->unfavorite(postId);
    } catch (const ApiException &e) {
        if (e.type() == ApiExceptionType::business || e.type() == ApiExceptionType::unauthorized)
            refusal = e.message();
    } catch (...) {
        // The removal stays unknown: the message below says so and offers the check.
    }
    if (!alive)
        co_return false;
    // A confirmed removal and a refusal settle the matter and clear pendingUnfavorite. The two
    // uncertain cases keep it, which blocks new commands until checkUnfavorite() has cleared it
    // up.
    self->update([&](BookmarkGroupControllerState &s) {
        s.unfavoriting = false;
        if (gone && *gone) {
            s.pendingUnfavorite.reset();
        } else if (gone) {
            s.unfavoriteMessage = kRemovalUnsure;
        } else if (refusal) {
            s.pendingUnfavorite.reset();
            s.unfavoriteMessage = refusal;
        } else {
            s.unfavoriteMessage = kRemovalUnknown;
        }
    });
    if (!gone || !*gone)
        co_return false;
    co_await self->reload();
    co_return static_cast<bool>(alive);
}

QCoro::Task<bool> BookmarkGroupController::checkUnfavorite()
{
    if (isDisposed() || !pendingUnfavorite() || unfavoriting())
        return refused();
    return runCheckUnfavorite(this, lifetime());
}

QCoro::Task<bool> BookmarkGroupController::runCheckUnfavorite(BookmarkGroupController *self,
                                                              NotifierLifetime alive)
{
    // Copied before the await because the answer is compared with it later. The caller has already
    // made sure that a post is pending.
    const QString postId = *self->pendingUnfavorite();
    self->update([](BookmarkGroupControllerState &s) {
        s.unfavoriting = true;
        s.unfavoriteStillBookmarked = false;
    });
    const std::shared_ptr<BookmarkGroupRepository> repository = self->m_repository;
    std::optional<BookmarkRelation> relation;
    try {
        relation = co_await repository->readBookmark(postId);
    } catch (...) {
        // No answer is the failed check: the message below says so.
    }
    if (!alive)
        co_return false;
    // The answer counts only if it names the same post, so a relation for another post cannot
    // confirm the removal.
    const bool gone = relation && relation->postId == postId && !relation->bookmarked;
    self->update([&](BookmarkGroupControllerState &s) {
        s.unfavoriting = false;
        // Only the last branch, same post and still bookmarked, sets the flag that
        // retryUnfavorite() requires. A failed or mismatched check leaves the post pending and
        // allows nothing but another check.
        if (!relation) {
            s.unfavoriteMessage = kRemovalCheckFailed;
        } else if (relation->postId != postId) {
            s.unfavoriteMessage = kRemovalMismatch;
        } else if (gone) {
            s.pendingUnfavorite.reset();
            s.unfavoriteMessage.reset();
        } else {
            s.unfavoriteStillBookmarked = true;
            s.unfavoriteMessage = kStillBookmarked;
        }
    });
    if (!gone)
        co_return false;
    co_await self->reload();
    co_return static_cast<bool>(alive);
}

// Applies an answer about a command to the state and returns true only when the change was saved.
// Callers tell a settled command from an open one by whether pending is empty afterwards, so each
// branch must either clear it or leave it on purpose.
bool BookmarkGroupController::accept(const BookmarkGroupCommand &command,
                                     const BookmarkGroupOperation &outcome)
{
    if (isDisposed())
        return false;
    // The answer must carry the command's own id and, unless the operation was not found, its
    // kind. A mismatch changes only the message and leaves the command pending.
    if (outcome.operationId != command.operationId ||
        (outcome.state != BookmarkOperationState::notFound && outcome.kind != command.kind)) {
        update([](BookmarkGroupControllerState &s) { s.errorMessage = kMismatch; });
        return false;
    }
    // A success must bring a snapshot at least as new as the one the command was based on. With an
    // expected revision of 7, a result at 6 or no result is turned away, while 7 is accepted.
    if (outcome.state == BookmarkOperationState::succeeded &&
        (!outcome.result || outcome.result->revision < command.expectedRevision)) {
        update([](BookmarkGroupControllerState &s) { s.errorMessage = kNoRevision; });
        return false;
    }

    switch (outcome.state) {
    case BookmarkOperationState::notFound:
        // The command is kept, because retryOriginal() sends exactly this one.
        update([](BookmarkGroupControllerState &s) {
            s.pendingNotFound = true;
            s.errorMessage = kNotFound;
        });
        return false;
    case BookmarkOperationState::processing:
    case BookmarkOperationState::unknown:
        update([](BookmarkGroupControllerState &s) {
            s.pendingNotFound = false;
            s.errorMessage = kStillPending;
        });
        return false;
    case BookmarkOperationState::succeeded:
        // If revision 9 is already held and the result carries 8, the held groups stay, yet the
        // command still counts as saved.
        update([&](BookmarkGroupControllerState &s) {
            s.pending.reset();
            s.pendingNotFound = false;
            // An older result than the one held waits for the reload to decide.
            if (!s.snapshot || outcome.result->revision >= s.snapshot->revision)
                s.snapshot = outcome.result;
            s.successMessage = kSaved;
        });
        return true;
    case BookmarkOperationState::rejected:
        // Clearing pending without returning true tells the callers that the command is settled
        // but unsaved, so they reload.
        update([&](BookmarkGroupControllerState &s) {
            s.pending.reset();
            s.pendingNotFound = false;
            s.errorMessage = rejectionText(outcome.errorSymbol);
        });
        return false;
    }
    return false;
}

std::shared_ptr<BookmarkGroupController> makeBookmarkGroupController(Ref &ref)
{
    // The identity itself is not used. Watching it builds a new controller when the session
    // changes, so pending work and groups do not carry over from one account to the next.
    ref.watch(sessionIdentityProvider);
    return std::make_shared<BookmarkGroupController>(ref.watch(bookmarkGroupRepositoryProvider));
}

} // namespace orvat
