/*
 * Builds the commands that change the user's bookmark groups and writes them as JSON. Each factory
 * sets the operation id, the expected revision and the kind, then fills only the optional fields
 * its change needs. toJson turns the fields left empty into null, so the factories alone decide
 * which keys carry a value. Nothing here checks ids, names or revisions; they go out as the caller
 * gave them.
 */
#include "bookmark_group_command.h"

namespace orvat {

namespace {
// Only an absent value becomes null. A present but empty text is still written as "", so the two
// stay distinct in the request.
OrderedJson textOrNull(const std::optional<QString> &value)
{
    return value ? OrderedJson(value->toStdString()) : OrderedJson(nullptr);
}
} // namespace

QString BookmarkGroupCommand::createGroupKind()
{
    return QStringLiteral("create_group");
}

QString BookmarkGroupCommand::renameGroupKind()
{
    return QStringLiteral("rename_group");
}

QString BookmarkGroupCommand::deleteGroupKind()
{
    return QStringLiteral("delete_group");
}

QString BookmarkGroupCommand::moveBookmarkKind()
{
    return QStringLiteral("move_bookmark");
}

QString BookmarkGroupCommand::reorderGroupsKind()
{
    return QStringLiteral("reorder_groups");
}

namespace {
// Fills the three fields that commands share. The optional ones stay absent, which toJson later
// writes as null, so a caller sets just what its kind uses.
BookmarkGroupCommand commandOf(QString operationId, qint64 expectedRevision, QString kind)
{
    BookmarkGroupCommand command;
    command.operationId = std::move(operationId);
    command.expectedRevision = expectedRevision;
    command.kind = std::move(kind);
    return command;
}
} // namespace

BookmarkGroupCommand BookmarkGroupCommand::createGroup(QString operationId, qint64 expectedRevision,
                                                       QString name)
{
    BookmarkGroupCommand command =
        commandOf(std::move(operationId), expectedRevision, createGroupKind());
    command.name = std::move(name);
    return command;
}

BookmarkGroupCommand BookmarkGroupCommand::renameGroup(QString operationId, qint64 expectedRevision,
                                                       QString groupId, QString name)
{
    BookmarkGroupCommand command =
        commandOf(std::move(operationId), expectedRevision, renameGroupKind());
    command.groupId = std::move(groupId);
    command.name = std::move(name);
    return command;
}

BookmarkGroupCommand BookmarkGroupCommand::deleteGroup(QString operationId, qint64 expectedRevision,
                                                       QString groupId)
{
    BookmarkGroupCommand command =
        commandOf(std::move(operationId), expectedRevision, deleteGroupKind());
    command.groupId = std::move(groupId);
    return command;
}

// The list is stored in the order given, and toJson keeps that order, so the position of an id in
// it is its position in the request.
BookmarkGroupCommand BookmarkGroupCommand::reorderGroups(QString operationId,
                                                         qint64 expectedRevision,
                                                         QStringList orderedIds)
{
    BookmarkGroupCommand command =
        commandOf(std::move(operationId), expectedRevision, reorderGroupsKind());
    command.orderedIds = std::move(orderedIds);
    return command;
}

// The destination goes into targetGroupId while groupId stays absent. Passing no target therefore
// sends both "group_id" and "target_group_id" as null, next to a filled "post_id".
BookmarkGroupCommand BookmarkGroupCommand::moveBookmark(QString operationId,
                                                        qint64 expectedRevision, QString postId,
                                                        std::optional<QString> targetGroupId)
{
    BookmarkGroupCommand command;
    command.operationId = std::move(operationId);
    command.expectedRevision = expectedRevision;
    command.kind = moveBookmarkKind();
    command.postId = std::move(postId);
    command.targetGroupId = std::move(targetGroupId);
    return command;
}

OrderedJson BookmarkGroupCommand::toJson() const
{
    // Keys are assigned in the order the service expects, so moving these lines changes the order
    // in the body. The kind is not consulted: a rename, for example, gives text for "group_id" and
    // "name" and null for the last three keys because its factory left those fields absent.
    OrderedJson body = OrderedJson::object();
    body["operation_id"] = operationId.toStdString();
    body["expected_revision"] = expectedRevision;
    body["kind"] = kind.toStdString();
    body["group_id"] = textOrNull(groupId);
    body["name"] = textOrNull(name);
    // A present but empty list is written as [], and only an absent one as null.
    if (orderedIds) {
        OrderedJson ids = OrderedJson::array();
        for (const QString &id : *orderedIds)
            ids.push_back(id.toStdString());
        body["ordered_ids"] = std::move(ids);
    } else {
        body["ordered_ids"] = nullptr;
    }
    body["post_id"] = textOrNull(postId);
    body["target_group_id"] = textOrNull(targetGroupId);
    return body;
}

} // namespace orvat
