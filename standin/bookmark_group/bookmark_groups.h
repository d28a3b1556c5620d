#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace orvat::standin {

class Database;

// One of an account's own bookmark groups.
struct BookmarkGroupRecord
{
    QString id;
    QString name;
    qint64 count = 0; // bookmarks in it that still exist
};

// An account's groups with the counts a snapshot carries.
struct BookmarkGroupsView
{
    QList<BookmarkGroupRecord> groups; // in the account's order
    qint64 revision = 0;
    qint64 ungroupedCount = 0;
};

// The accounts' bookmark groups, which group each bookmark is in, the
// revision of each account's groups and every command answered, by its
// operation id (so a resent command is answered, never applied, twice).
class BookmarkGroups
{
public:
    explicit BookmarkGroups(Database &db);

    bool isEmpty() const;
    BookmarkGroupsView view(qint64 userId) const;
    qint64 revision(qint64 userId) const;
    bool hasGroup(qint64 userId, const QString &groupId) const;
    // Appended at the end of the account's order; returns its id. The seed's
    // way in: the revision stays.
    QString addGroup(qint64 userId, const QString &name, qint64 now);
    // The commands' changes, each raising the revision.
    QString createGroup(qint64 userId, const QString &name, qint64 now);
    void renameGroup(qint64 userId, const QString &groupId, const QString &name);
    // Its bookmarks stay bookmarked, in no group.
    void deleteGroup(qint64 userId, const QString &groupId);
    // `orderedIds` holds every group of the account once.
    void reorderGroups(qint64 userId, const QStringList &orderedIds);

    // One page of an account's bookmarks, most recently bookmarked first.
    struct BookmarkPage
    {
        QList<qint64> postIds;
        QList<std::optional<QString>> groupIds; // of each post
        bool hasMore = false;
        QList<qint64> next; // {bookmarked at, post id} of the last one
    };
    enum class Availability { Viewable, Unavailable };
    // `groupId`: nothing for every bookmark, "ungrouped" for those in no
    // group, else one group's. Viewable: the post is published; unavailable:
    // it is deleted or withheld.
    BookmarkPage bookmarks(qint64 userId, const std::optional<QString> &groupId,
                           Availability availability, const QList<qint64> &after, int limit) const;
    // The group of a bookmark, nothing when it is in none.
    std::optional<QString> groupOf(qint64 userId, qint64 postId) const;
    // Puts the bookmark into `groupId`, or into none, and raises the revision.
    void moveBookmark(qint64 userId, qint64 postId, const std::optional<QString> &groupId);
    // The bookmark is gone: so is its group relation.
    void dropBookmark(qint64 userId, qint64 postId);

    // The answer (the `data` JSON text) recorded for an operation.
    std::optional<QByteArray> recordedAnswer(qint64 userId, const QString &operationId) const;
    void recordAnswer(qint64 userId, const QString &operationId, const QByteArray &answer,
                      qint64 now);

    // Not stored: the next command of these accounts is applied but its
    // answer is lost (the connection closes), as a dropped network would.
    void loseNextAnswer(qint64 userId, bool lose);
    bool takeLostAnswer(qint64 userId);
    // The next outcome lookup of these accounts answers "not_found".
    void forgetNextLookup(qint64 userId, bool forget);
    bool takeForgottenLookup(qint64 userId);
    // The next bookmark removal of these accounts leaves the bookmark and
    // answers that it is still there.
    void keepNextRemoval(qint64 userId, bool keep);
    bool takeKeptRemoval(qint64 userId);

private:
    void raiseRevision(qint64 userId);

    Database &m_db;
    QHash<qint64, bool> m_loseNext;
    QHash<qint64, bool> m_forgetNext;
    QHash<qint64, bool> m_keepNext;
};

} // namespace orvat::standin
