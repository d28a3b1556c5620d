#pragma once

#include <QHash>
#include <QList>
#include <QString>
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
    // Appended at the end of the account's order; returns its id.
    QString addGroup(qint64 userId, const QString &name, qint64 now);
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

private:
    Database &m_db;
    QHash<qint64, bool> m_loseNext;
};

} // namespace orvat::standin
