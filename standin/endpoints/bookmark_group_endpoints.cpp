/*
 * Serves an account's bookmark groups as a snapshot and changes them through commands that carry
 * an operation id and an expected revision. A command is checked for form, looked up by its
 * operation id and applied only when no answer is recorded yet. Its answer, success or rejection,
 * is then recorded, so a resend or a later query for the operation gets the same one. Malformed
 * commands are thrown as errors and leave no record, while refusals that depend on the stored
 * groups and bookmarks come back as answers with the state "rejected".
 */
#include "content/content_requests.h"
#include "endpoint_context.h"
#include "http/json_body.h"
#include "query_values.h"

#include <array>

namespace orvat::standin {

namespace {

// Reported to clients as group_limit and also passed to the check of ordered_ids, so the two stay
// in step.
constexpr int kGroupLimit = 20;
constexpr qsizetype kMaxTextLength = 256;

// The eight keys of a command, in the order clients send them.
constexpr std::array<const char *, 8> kCommandKeys{
    "operation_id", "expected_revision", "kind",    "group_id",
    "name",         "ordered_ids",       "post_id", "target_group_id"};

OrderedJson snapshotJson(const BookmarkGroupsView &view)
{
    OrderedJson groups = OrderedJson::array();
    for (const BookmarkGroupRecord &group : view.groups) {
        OrderedJson item = OrderedJson::object();
        item["id"] = toStdString(group.id);
        item["name"] = toStdString(group.name);
        item["count"] = group.count;
        groups.push_back(item);
    }
    OrderedJson data = OrderedJson::object();
    data["groups"] = groups;
    data["revision"] = view.revision;
    data["group_limit"] = kGroupLimit;
    data["can_reorder"] = true;
    data["management_notice"] = nullptr;
    data["ungrouped_count"] = view.ungroupedCount;
    // Counts the groups, not the bookmarks in them.
    data["total_count"] = view.groups.size();
    return data;
}

// All five keys are present in each answer, with null where there is no value, so success,
// rejection and not_found share one shape. The kind is null only for not_found, where nothing but
// the id is known.
OrderedJson operationJson(const QString &operationId, const std::optional<QString> &kind,
                          const char *state, const std::optional<OrderedJson> &result,
                          const std::optional<QString> &errorSymbol)
{
    OrderedJson data = OrderedJson::object();
    data["operation_id"] = toStdString(operationId);
    data["kind"] = kind ? OrderedJson(toStdString(*kind)) : OrderedJson(nullptr);
    data["state"] = state;
    data["result"] = result ? *result : OrderedJson(nullptr);
    data["error_symbol"] =
        errorSymbol ? OrderedJson(toStdString(*errorSymbol)) : OrderedJson(nullptr);
    return data;
}

// A post id as the client writes it in a command: a decimal text.
std::optional<qint64> postIdOf(const QString &text)
{
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    // toLongLong() also accepts forms such as "+5", "007" or a number with spaces around it.
    // Writing the number back and comparing refuses these, so a post has exactly one spelling.
    if (!ok || id <= 0 || text != QString::number(id))
        return std::nullopt;
    return id;
}

class BookmarkGroupRoutes
{
public:
    explicit BookmarkGroupRoutes(EndpointContext &context)
        : m(context)
    {}

    Reply list(const RouteContext &route) const
    {
        return Reply::data(snapshotJson(groups().view(route.auth().userId)));
    }

    // All eight keys are required. A recorded operation id answers what it
    // answered first and changes nothing; otherwise the command is checked
    // against the account's revision and applied, and its answer recorded.
    Reply command(const RouteContext &route) const
    {
        const qint64 userId = route.auth().userId;
        const Json body = jsonObjectBody(route.request);
        const Fields fields(body);
        for (const char *key : kCommandKeys) {
            if (!body.contains(key))
                throw ApiError::invalidParameter(QStringLiteral("缺少字段 ") +
                                                 QString::fromLatin1(key));
        }
        // All eight keys are known to be present here, so a different size can only mean an extra
        // key.
        if (body.size() != kCommandKeys.size())
            throw ApiError::invalidParameter(QStringLiteral("命令含有未知字段"));
        const QString operationId = fields.text("operation_id", uuidPattern());
        const Json &revisionValue = body.at("expected_revision");
        // The type is tested first because get() on a text or null would throw the JSON library's
        // own error instead of naming the field. A fraction such as 3.0 is refused as well.
        if (!revisionValue.is_number_integer() || revisionValue.get<qint64>() < 0)
            throw fields.invalid("expected_revision");
        const qint64 expectedRevision = revisionValue.get<qint64>();
        const QString kind = fields.text("kind", 32);
        // The group_id, name and ordered_ids are checked for form only; move_bookmark, the one
        // kind applied below, uses none of them.
        fields.optionalText("group_id", kMaxTextLength);
        fields.optionalText("name", kMaxTextLength);
        if (!body.at("ordered_ids").is_null())
            fields.array("ordered_ids", kGroupLimit);
        const std::optional<QString> postText = fields.optionalText("post_id", 32);
        const std::optional<QString> target = fields.optionalText("target_group_id", 64);

        BookmarkGroups &store = groups();
        // The answer of a command whose answer was lost stays lost for every
        // resend of it, also the network stack's own.
        const bool lose = store.takeLostAnswer(userId) || m_lost.contains(operationId);
        OrderedJson answer;
        // Rejections are replayed too: a command refused with version_conflict gets that answer
        // again under the same operation id, even if the revision would match by now. A new
        // attempt needs a new id.
        if (const auto recorded = store.recordedAnswer(userId, operationId)) {
            answer = parseOrderedJson(*recorded);
        } else {
            answer = apply(userId, operationId, expectedRevision, kind, postText, target);
            store.recordAnswer(userId, operationId, toJsonBytes(answer), m.now());
        }
        Reply reply = Reply::data(answer);
        // The answer is already recorded at this point, so dropping the connection loses only the
        // reply. The client can still learn the outcome through operation().
        if (lose) {
            m_lost.insert(operationId);
            reply.dropConnection = true;
        }
        return reply;
    }

    // Finds what command() recorded for this account and id. An unknown id is a normal answer with
    // the state not_found, so a client whose answer was lost can tell a command that left no
    // record from one that was decided.
    Reply operation(const RouteContext &route) const
    {
        const QString operationId = route.params.value(0);
        if (operationId.isEmpty() || operationId.size() > kMaxTextLength)
            throw ApiError::invalidParameter(QStringLiteral("操作标识无效"));
        if (const auto recorded = groups().recordedAnswer(route.auth().userId, operationId))
            return Reply::data(parseOrderedJson(*recorded));
        return Reply::data(
            operationJson(operationId, std::nullopt, "not_found", std::nullopt, std::nullopt));
    }

    // The group is looked up only for a bookmarked post. A null group_id can therefore mean no
    // bookmark or a bookmark in no group, and the bookmarked flag tells which.
    Reply status(const RouteContext &route) const
    {
        const qint64 userId = route.auth().userId;
        const PostRecord post = visiblePost(m.world, pathId(route.params.value(0)), userId);
        const bool bookmarked = m.world.content.posts.isBookmarked(post.id, userId);
        const std::optional<QString> group =
            bookmarked ? groups().groupOf(userId, post.id) : std::nullopt;
        OrderedJson data = OrderedJson::object();
        data["post_id"] = toStdString(QString::number(post.id));
        data["bookmarked"] = bookmarked;
        data["group_id"] = group ? OrderedJson(toStdString(*group)) : OrderedJson(nullptr);
        return Reply::data(data);
    }

private:
    BookmarkGroups &groups() const { return m.world.content.bookmarkGroups; }

    // The checks run in the order kind, revision, bookmark, target group, and the first failure
    // picks the symbol: a stale revision together with an unknown group answers version_conflict.
    // The move comes only after all of them pass, so a rejection moves nothing.
    OrderedJson apply(qint64 userId, const QString &operationId, qint64 expectedRevision,
                      const QString &kind, const std::optional<QString> &postText,
                      const std::optional<QString> &target) const
    {
        BookmarkGroups &store = groups();
        const auto rejected = [&](const char *symbol) {
            return operationJson(operationId, kind, "rejected", std::nullopt,
                                 QString::fromLatin1(symbol));
        };
        // Creating, renaming, deleting and reordering groups come later.
        if (kind != QLatin1String("move_bookmark"))
            return rejected("unsupported_command");
        if (expectedRevision != store.revision(userId))
            return rejected("version_conflict");
        // A missing, badly written or unbookmarked post id all give the same symbol, so the client
        // can't tell them apart.
        const std::optional<qint64> postId = postText ? postIdOf(*postText) : std::nullopt;
        if (!postId || !m.world.content.posts.isBookmarked(*postId, userId))
            return rejected("bookmark_not_found");
        // Only a named group has to exist; a null target skips this check and is handed to
        // moveBookmark() as it is.
        if (target && !store.hasGroup(userId, *target))
            return rejected("group_not_found");
        store.moveBookmark(userId, *postId, target);
        // The view is read after the move, so the snapshot carries the groups, counts and revision
        // that the move left behind.
        return operationJson(operationId, kind, "succeeded", snapshotJson(store.view(userId)),
                             std::nullopt);
    }

    EndpointContext &m;
    // Operation ids whose answers are lost (not stored: a restart forgets them).
    mutable QSet<QString> m_lost;
};

} // namespace

void addBookmarkGroupRoutes(Router &router, EndpointContext &context)
{
    // The four handlers share this one object and keep it alive after the function returns. m_lost
    // depends on that: an id marked lost by one command must be found by its resend.
    auto routes = std::make_shared<BookmarkGroupRoutes>(context);
    router.add("GET", QStringLiteral("/api/v1/me/bookmark-groups"), Access::SignedIn,
               [routes](const RouteContext &route) { return routes->list(route); });
    router.add("POST", QStringLiteral("/api/v1/me/bookmark-groups/commands"), Access::SignedIn,
               [routes](const RouteContext &route) { return routes->command(route); });
    router.add("GET", QStringLiteral("/api/v1/membership/operations/{id}"), Access::SignedIn,
               [routes](const RouteContext &route) { return routes->operation(route); });
    router.add("GET", QStringLiteral("/api/v1/me/bookmarks/{id}/status"), Access::SignedIn,
               [routes](const RouteContext &route) { return routes->status(route); });
}

} // namespace orvat::standin
