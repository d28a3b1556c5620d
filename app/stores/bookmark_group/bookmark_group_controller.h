#pragma once

#include "app/api/bookmark_group/bookmark_group_repository.h"
#include "app/models/bookmark_group/bookmark_group.h"
#include "framework/state/provider.h"

#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// What the pages and sheets of bookmark groups show.
struct BookmarkGroupControllerState
{
    std::optional<BookmarkGroupsSnapshot> snapshot; // the last one accepted
    bool loading = false;
    std::optional<QString> loadError;
    bool busy = false; // a command or an outcome lookup is running
    // The command whose outcome is not settled; while it is here no other
    // command starts.
    std::optional<BookmarkGroupCommand> pending;
    bool pendingNotFound = false; // the service never recorded `pending`
    std::optional<QString> errorMessage;
    std::optional<QString> successMessage;
    // The post of a bookmark removal whose outcome is not settled.
    std::optional<QString> pendingUnfavorite;
    bool unfavoriting = false; // a removal or its check is running
    std::optional<QString> unfavoriteMessage;
    // A check confirmed the post is still bookmarked: only then may the
    // removal go out again.
    bool unfavoriteStillBookmarked = false;

    friend bool operator==(const BookmarkGroupControllerState &,
                           const BookmarkGroupControllerState &) = default;
};

// The one holder of the user's bookmark groups. Runs at most one command at a
// time and keeps a command whose answer was lost until its outcome is looked
// up or the very same command is sent again: an unanswered write is never
// repeated under a new operation id. One per session identity; a disposed
// controller ignores every late answer. It does not load by itself.
class BookmarkGroupController : public StateNotifier<BookmarkGroupControllerState>
{
public:
    explicit BookmarkGroupController(std::shared_ptr<BookmarkGroupRepository> repository);

    // Reads the snapshot again; an answer overtaken by a newer read is dropped.
    QCoro::Task<> reload();

    // Each command below returns true only when it was sent and succeeded;
    // false, with nothing sent and nothing changed, when the gate or its own
    // condition refuses it, and false for every outcome but success.

    // The gate holds and there is room for one more group.
    bool canCreate() const;
    // The name must pass the name rules against the current groups.
    QCoro::Task<bool> create(QString name);
    // Refused for an unknown group and for its own current name (trimmed).
    QCoro::Task<bool> rename(QString groupId, QString name);
    QCoro::Task<bool> deleteGroup(QString groupId);
    // `orderedIds` must hold every current group exactly once, in an order
    // other than the current one.
    QCoro::Task<bool> reorder(QStringList orderedIds);
    // Moves the bookmark of `postId` from `fromGroupId` to `targetGroupId`
    // (absent: no group). True only when sent and succeeded; false, with
    // nothing sent, when the gate is closed, the two differ not or the target
    // group is unknown.
    QCoro::Task<bool> move(std::optional<QString> fromGroupId, QString postId,
                           std::optional<QString> targetGroupId);
    // Looks up what became of `pending`.
    QCoro::Task<bool> checkOperation();
    // Sends `pending` again, unchanged; only after the service said it never
    // recorded it.
    QCoro::Task<bool> retryOriginal();

    // Removes the bookmark of `postId`; true when the service says it is
    // gone. Refused while a removal or a group command is unsettled.
    QCoro::Task<bool> unfavorite(QString postId);
    // Reads the state of `pendingUnfavorite`; true when it is gone.
    QCoro::Task<bool> checkUnfavorite();
    // Sends the removal of `pendingUnfavorite` again, only after a check
    // confirmed it is still bookmarked.
    QCoro::Task<bool> retryUnfavorite();

    // Not disposed, a snapshot, no read running, no load error, not busy and
    // nothing pending: a new command may start.
    bool submissionGateOpen() const;

    const std::optional<BookmarkGroupsSnapshot> &snapshot() const { return state().snapshot; }
    bool loading() const { return state().loading; }
    const std::optional<QString> &loadError() const { return state().loadError; }
    bool busy() const { return state().busy; }
    const std::optional<BookmarkGroupCommand> &pending() const { return state().pending; }
    bool pendingNotFound() const { return state().pendingNotFound; }
    const std::optional<QString> &errorMessage() const { return state().errorMessage; }
    const std::optional<QString> &successMessage() const { return state().successMessage; }
    const std::optional<QString> &pendingUnfavorite() const { return state().pendingUnfavorite; }
    bool unfavoriting() const { return state().unfavoriting; }
    const std::optional<QString> &unfavoriteMessage() const { return state().unfavoriteMessage; }
    bool unfavoriteStillBookmarked() const { return state().unfavoriteStillBookmarked; }

    // The text shown for a rejected command's error symbol.
    static QString rejectionText(const std::optional<QString> &errorSymbol);

private:
    static QCoro::Task<> runReload(BookmarkGroupController *self, NotifierLifetime alive);
    static QCoro::Task<bool> runExecute(BookmarkGroupController *self, NotifierLifetime alive);
    static QCoro::Task<bool> runCheck(BookmarkGroupController *self, NotifierLifetime alive);
    static QCoro::Task<bool> runUnfavorite(BookmarkGroupController *self, NotifierLifetime alive,
                                           QString postId);
    static QCoro::Task<bool> runCheckUnfavorite(BookmarkGroupController *self,
                                                NotifierLifetime alive);
    QCoro::Task<bool> submit(BookmarkGroupCommand command);
    // Applies an answer about `command`; true only for its success.
    bool accept(const BookmarkGroupCommand &command, const BookmarkGroupOperation &outcome);
    void update(const std::function<void(BookmarkGroupControllerState &)> &change);

    std::shared_ptr<BookmarkGroupRepository> m_repository;
    quint64 m_generation = 0;
};

std::shared_ptr<BookmarkGroupController> makeBookmarkGroupController(Ref &ref);
// Rebuilt for every session identity: the old controller is disposed with
// whatever it had pending, and the new one starts empty.
inline const StateNotifierProvider<BookmarkGroupController>
    bookmarkGroupControllerProvider(makeBookmarkGroupController);

} // namespace orvat
