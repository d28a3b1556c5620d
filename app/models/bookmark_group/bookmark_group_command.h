#pragma once

#include "framework/json/json.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace orvat {

// One change to the user's groups. Built once per user action and kept as it
// is: when its answer is lost, the very same command (same operation id,
// same expected revision) is what may be sent again.
struct BookmarkGroupCommand
{
    QString operationId;
    qint64 expectedRevision = 0;
    QString kind;
    std::optional<QString> groupId;
    std::optional<QString> name;
    std::optional<QStringList> orderedIds;
    std::optional<QString> postId;
    std::optional<QString> targetGroupId; // absent in a move: out of every group

    static QString createGroupKind();   // "create_group"
    static QString renameGroupKind();   // "rename_group"
    static QString deleteGroupKind();   // "delete_group"
    static QString moveBookmarkKind();  // "move_bookmark"
    static QString reorderGroupsKind(); // "reorder_groups"

    static BookmarkGroupCommand createGroup(QString operationId, qint64 expectedRevision,
                                            QString name);
    static BookmarkGroupCommand renameGroup(QString operationId, qint64 expectedRevision,
                                            QString groupId, QString name);
    static BookmarkGroupCommand deleteGroup(QString operationId, qint64 expectedRevision,
                                            QString groupId);
    static BookmarkGroupCommand reorderGroups(QString operationId, qint64 expectedRevision,
                                              QStringList orderedIds);
    static BookmarkGroupCommand moveBookmark(QString operationId, qint64 expectedRevision,
                                             QString postId, std::optional<QString> targetGroupId);

    // All eight keys, always, in the service's order; unused ones are null.
    OrderedJson toJson() const;

    friend bool operator==(const BookmarkGroupCommand &, const BookmarkGroupCommand &) = default;
};

} // namespace orvat
