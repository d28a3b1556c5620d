/*
 * Serves an account's bookmark groups: the group list, commands that change it, the outcome of a
 * command, the state of one bookmark and pages of bookmarks. A command passes field checks, then a
 * search for an answer recorded under its operation id, and only then apply(), which tests the
 * revision and the rules before it changes the store. A command refused by apply() is a normal
 * answer with the state "rejected" and is recorded like a success, while malformed requests throw
 * and leave no record.
 */
#include "bookmark_group_lists.h"
#include "http/character_count.h"
#include "content/content_requests.h"
#include "content/post_json.h"
#include "http/endpoint_context.h"
#include "framework/text/unicode_text.h"
#include "http/json_body.h"
#include "http/query_values.h"

#include <QSet>
#include <array>

namespace orvat::standin {

namespace {

// Used in three places that must agree: the check on creating a group, the longest ordered_ids
// list accepted and the group_limit told to clients.
constexpr int kGroupLimit = 20;
constexpr qsizetype kMaxTextLength = 256;

// The eight keys of a command, in the order clients send them.
constexpr std::array<const char *, 8> kCommandKeys{
    "operation_id", "expected_revision", "kind",    "group_id",
    "name",         "ordered_ids",       "post_id", "target_group_id"};

// Both list() and a successful command answer with this, so a client can refresh its whole view
// from either.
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

// All five keys are present in every outcome. A success carries a result, a rejection an error
// symbol, and "not_found" neither of them and no kind.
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
    // Printing the number again and comparing refuses other spellings: "007" and "+7" both parse
    // as 7, but 7 prints as "7". A text too large for 64 bits fails in ok.
    if (!ok || id <= 0 || text != QString::number(id))
        return std::nullopt;
    return id;
}

constexpr int kMaxNameCharacters = 20;
constexpr int kListPage = 20;
constexpr int kMaxListPage = 50;

// These are the characters with Unicode's White_Space property. All of them fit in one UTF-16
// unit, so testing single units is enough. The zero-width space U+200B lies just past the range
// and stays in a name.
bool isWhiteSpace(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x09 && u <= 0x0D) || u == 0x20 || u == 0x85 || u == 0xA0 || u == 0x1680 ||
           (u >= 0x2000 && u <= 0x200A) || u == 0x2028 || u == 0x2029 || u == 0x202F ||
           u == 0x205F || u == 0x3000;
}

QString trimmedName(const QString &text)
{
    // White space inside the name is kept. For a text of nothing but white space, from runs up to
    // to and the result is empty, which nameProblem() then reports.
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && isWhiteSpace(text.at(from)))
        ++from;
    while (to > from && isWhiteSpace(text.at(to - 1)))
        --to;
    return text.mid(from, to - from);
}

// Names that differ only in form or letter case are the same name: full case
// folding ("Straße" and "STRASSE" are one name), by the same Unicode routines
// as the client's key. A name with an unpaired surrogate is its own key.
QString nameKey(const QString &name)
{
    const auto codePoints = unicode::toCodePoints(name);
    if (!codePoints)
        return name;
    return unicode::fromCodePoints(unicode::caseFoldNfc(unicode::toNfc(*codePoints)));
}

// The server's own name rules; the symbol of the first one broken, or none.
std::optional<const char *> nameProblem(const QString &name,
                                        const QList<BookmarkGroupRecord> &groups,
                                        const std::optional<QString> &excludingId)
{
    // Expects a name that went through trimmedName(); a single space would get past this test.
    if (name.isEmpty())
        return "bookmark_group_name_empty";
    for (const QChar c : name) {
        // Refuses control characters and the line and paragraph separators. Halves of a surrogate
        // pair lie from 0xD800 to 0xDFFF, so they are not caught by mistake.
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029)
            return "bookmark_group_name_invalid";
    }
    if (characterCount(name) > kMaxNameCharacters)
        return "bookmark_group_name_too_long";
    const QString key = nameKey(name);
    // Compared by key and not by text, so a variant in another Unicode form is reserved as well.
    if (key == nameKey(QStringLiteral("全部收藏")) || key == nameKey(QStringLiteral("未分组")))
        return "bookmark_group_name_reserved";
    for (const BookmarkGroupRecord &group : groups) {
        // On a rename the group itself is passed over, so "Books" may become "BOOKS". On creation
        // excludingId is empty, which differs from every id, so all groups are compared.
        if (group.id != excludingId && nameKey(group.name) == key)
            return "bookmark_group_name_conflict";
    }
    return std::nullopt;
}

int listSize(const Request &request)
{
    return request.queryValue(QStringLiteral("limit")) ? queryLimit(request, kMaxListPage)
                                                       : kListPage;
}

// The "group_id" filter of the bookmark lists: nothing for every bookmark.
std::optional<QString> groupFilter(const Request &request)
{
    std::optional<QString> group = request.queryValue(QStringLiteral("group_id"));
    // An empty value, as in "?group_id=", means the same as leaving the parameter out.
    if (group && group->isEmpty())
        group.reset();
    if (group && group->size() > kMaxTextLength)
        throw ApiError::invalidParameter(QStringLiteral("查询参数 group_id 无效"));
    return group;
}

// One instance serves all its routes, so the operation ids in m_lost carry over from one request
// to the next.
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
        const auto [operationId, expectedRevision, kind] = commandHead(body, kCommandKeys);
        const Fields fields(body);
        // These two results are dropped here; the values are read again below, once the field
        // checks around them have passed.
        fields.optionalText("group_id", kMaxTextLength);
        fields.optionalText("name", kMaxTextLength);
        if (!body.at("ordered_ids").is_null())
            fields.array("ordered_ids", kGroupLimit);
        const std::optional<QString> postText = fields.optionalText("post_id", 32);
        const std::optional<QString> target = fields.optionalText("target_group_id", 64);
        // Filled by position, so the values must follow the order of the first five fields of
        // Command. The other three are set below and stay empty when the body has null.
        Command command{operationId, expectedRevision, kind, postText, target};
        command.groupId = fields.optionalText("group_id", kMaxTextLength);
        if (body.at("name").is_string())
            command.name = toQString(body.at("name").get<std::string>());
        if (!body.at("ordered_ids").is_null()) {
            QStringList ids;
            for (const Json &id : body.at("ordered_ids")) {
                // One element that is not text fails the whole request, before the store is
                // touched.
                if (!id.is_string())
                    throw fields.invalid("ordered_ids");
                ids.append(toQString(id.get<std::string>()));
            }
            command.orderedIds = ids;
        }

        // takeLostAnswer() has to stay left of the || below: there it runs for every command, also
        // for one whose id is already in m_lost.
        BookmarkGroups &store = groups();
        // The answer of a command whose answer was lost stays lost for every
        // resend of it, also the network stack's own.
        const bool lose = store.takeLostAnswer(userId) || m_lost.contains(operationId);
        OrderedJson answer;
        // This lookup must come before apply(). A first run may have moved the revision on, so a
        // resend would otherwise be refused as a version conflict or carried out twice.
        if (const auto recorded = store.recordedAnswer(userId, operationId)) {
            answer = parseOrderedJson(*recorded);
        } else {
            answer = apply(userId, command);
            // Rejections are recorded too. Sending a refused command again under the same id
            // repeats the refusal, even if the command would succeed by now; a new attempt needs a
            // new operation id.
            store.recordAnswer(userId, operationId, toJsonBytes(answer), m.now());
        }
        Reply reply = Reply::data(answer);
        // The connection is marked for dropping only after the answer is recorded, so operation()
        // can still tell the client what became of the command.
        if (lose) {
            m_lost.insert(operationId);
            reply.dropConnection = true;
        }
        return reply;
    }

    Reply operation(const RouteContext &route) const
    {
        const QString operationId = route.params.value(0);
        if (operationId.isEmpty() || operationId.size() > kMaxTextLength)
            throw ApiError::invalidParameter(QStringLiteral("操作标识无效"));
        const qint64 userId = route.auth().userId;
        // Taken before the recorded answer is looked up, so this request uses up the switch even
        // when the id is unknown.
        const bool forgotten = groups().takeForgottenLookup(userId);
        if (const auto recorded = groups().recordedAnswer(userId, operationId);
            recorded && !forgotten)
            return Reply::data(parseOrderedJson(*recorded));
        return Reply::data(
            operationJson(operationId, std::nullopt, "not_found", std::nullopt, std::nullopt));
    }

    Reply status(const RouteContext &route) const
    {
        const qint64 userId = route.auth().userId;
        const qint64 postId = pathId(route.params.value(0));
        // The account's own bookmark of a post that went away still answers.
        if (!m.world.content.posts.isBookmarked(postId, userId) ||
            !m.world.content.posts.find(postId))
            visiblePost(m.world, postId, userId);
        // A post without a bookmark answers false and a null group; a bookmark outside any group
        // answers true and also null. The group alone therefore does not show whether a bookmark
        // exists.
        const bool bookmarked = m.world.content.posts.isBookmarked(postId, userId);
        const std::optional<QString> group =
            bookmarked ? groups().groupOf(userId, postId) : std::nullopt;
        OrderedJson data = OrderedJson::object();
        data["post_id"] = toStdString(QString::number(postId));
        data["bookmarked"] = bookmarked;
        data["group_id"] = group ? OrderedJson(toStdString(*group)) : OrderedJson(nullptr);
        return Reply::data(data);
    }

    Reply unavailable(const RouteContext &route) const
    {
        const qint64 userId = route.auth().userId;
        const std::optional<QString> group = groupFilter(route.request);
        // The same scope must serve for reading the incoming cursor and for encoding the next one.
        // It names the account and the group, so each filter has cursors of its own. The group
        // goes in last, so percent signs in its text are not taken for placeholders.
        const QString scope = QStringLiteral("me:bookmarks:unavailable:%1:%2")
                                  .arg(userId)
                                  .arg(group.value_or(QString()));
        const auto after = m.world.content.cursors.fromQuery(route.request, scope, 2);
        // Without a cursor the position list is empty, which asks for the first page.
        const BookmarkGroups::BookmarkPage page =
            groups().bookmarks(userId, group, BookmarkGroups::Availability::Unavailable,
                               after.value_or(QList<qint64>()), listSize(route.request));
        OrderedJson items = OrderedJson::array();
        // postIds and groupIds run in parallel: entries at the same index belong to one bookmark.
        for (qsizetype i = 0; i < page.postIds.size(); ++i) {
            OrderedJson item = OrderedJson::object();
            item["unavailable"] = true;
            item["post_id"] = toStdString(QString::number(page.postIds.at(i)));
            const std::optional<QString> &groupId = page.groupIds.at(i);
            item["group_id"] = groupId ? OrderedJson(toStdString(*groupId)) : OrderedJson(nullptr);
            items.push_back(item);
        }
        OrderedJson data = OrderedJson::object();
        data["items"] = items;
        // A default OrderedJson is null, so the last page has a null next_cursor along with
        // has_more false.
        data["next_cursor"] =
            page.hasMore
                ? OrderedJson(toStdString(m.world.content.cursors.encode(scope, page.next)))
                : OrderedJson();
        data["has_more"] = page.hasMore;
        return Reply::data(data);
    }

private:
    BookmarkGroups &groups() const { return m.world.content.bookmarkGroups; }

    // The optional fields keep "not given" apart from an empty text. Which of them matter depends
    // on the kind; apply() ignores the rest.
    struct Command
    {
        QString operationId;
        qint64 expectedRevision = 0;
        QString kind;
        std::optional<QString> postText;
        std::optional<QString> target;
        std::optional<QString> groupId;
        std::optional<QString> name;
        std::optional<QStringList> orderedIds;
    };

    // Checks run in a fixed order, the kind, the revision, then the rules of that kind, and the
    // first failure decides the symbol. Each branch changes the store by a single call after its
    // last check, so a rejection leaves the groups as they were.
    OrderedJson apply(qint64 userId, const Command &c) const
    {
        BookmarkGroups &store = groups();
        const auto rejected = [&](const char *symbol) {
            return operationJson(c.operationId, c.kind, "rejected", std::nullopt,
                                 QString::fromLatin1(symbol));
        };
        static const QSet<QString> kinds{
            QStringLiteral("create_group"), QStringLiteral("rename_group"),
            QStringLiteral("delete_group"), QStringLiteral("move_bookmark"),
            QStringLiteral("reorder_groups")};
        if (!kinds.contains(c.kind))
            return rejected("unsupported_command");
        // A client that still works from revision 6 when the store is at 7 is refused, so it
        // cannot overwrite changes it has not seen.
        if (c.expectedRevision != store.revision(userId))
            return rejected("version_conflict");
        const BookmarkGroupsView view = store.view(userId);
        // Also false when the command has no group id, so the branches that need a group may
        // dereference it once this has been tested.
        const bool groupKnown = c.groupId && store.hasGroup(userId, *c.groupId);

        if (c.kind == QLatin1String("create_group")) {
            // A missing name is treated as an empty one and ends as "bookmark_group_name_empty".
            const QString name = trimmedName(c.name.value_or(QString()));
            if (const auto problem = nameProblem(name, view.groups, std::nullopt))
                return rejected(*problem);
            // Tested after the name, so a bad name is reported first even when the account is
            // full. With 19 groups one more is accepted, with 20 it is refused.
            if (view.groups.size() >= kGroupLimit)
                return rejected("bookmark_group_limit_reached");
            store.createGroup(userId, name, m.now());
        } else if (c.kind == QLatin1String("rename_group")) {
            if (!groupKnown)
                return rejected("group_not_found");
            const QString name = trimmedName(c.name.value_or(QString()));
            if (const auto problem = nameProblem(name, view.groups, c.groupId))
                return rejected(*problem);
            store.renameGroup(userId, *c.groupId, name);
        } else if (c.kind == QLatin1String("delete_group")) {
            if (!groupKnown)
                return rejected("group_not_found");
            store.deleteGroup(userId, *c.groupId);
        } else if (c.kind == QLatin1String("reorder_groups")) {
            QSet<QString> known;
            for (const BookmarkGroupRecord &group : view.groups)
                known.insert(group.id);
            const QStringList ids = c.orderedIds.value_or(QStringList());
            const QSet<QString> given(ids.cbegin(), ids.cend());
            // The list must hold each current group exactly once. For groups a, b and c, the list
            // "a, b" fails on size, "a, a, b" shrinks to two in the set, and "a, b, x" differs
            // from the known ids. An account without groups accepts an empty or missing list.
            if (ids.size() != view.groups.size() || given.size() != ids.size() || given != known)
                return rejected("invalid_group_order");
            store.reorderGroups(userId, ids);
        } else {
            // Only move_bookmark gets here, as kinds outside the set were refused above. A kind
            // added to the set needs a branch of its own, or it would run as a move.
            const std::optional<qint64> postId = c.postText ? postIdOf(*c.postText) : std::nullopt;
            if (!postId || !m.world.content.posts.isBookmarked(*postId, userId))
                return rejected("bookmark_not_found");
            // A missing target passes and reaches moveBookmark() as no group.
            if (c.target && !store.hasGroup(userId, *c.target))
                return rejected("group_not_found");
            store.moveBookmark(userId, *postId, c.target);
        }
        // The view is read again because the one above was taken before the change.
        return operationJson(c.operationId, c.kind, "succeeded", snapshotJson(store.view(userId)),
                             std::nullopt);
    }

    EndpointContext &m;
    // Operation ids whose answers are lost (not stored: a restart forgets them).
    mutable QSet<QString> m_lost;
};

} // namespace

void addBookmarkGroupRoutes(Router &router, EndpointContext &context)
{
    // Each handler copies the shared pointer, so the object lives on after this function returns,
    // for as long as one of the handlers does.
    auto routes = std::make_shared<BookmarkGroupRoutes>(context);
    router.add("GET", QStringLiteral("/api/v1/me/bookmark-groups"), Access::SignedIn,
               [routes](const RouteContext &route) { return routes->list(route); });
    router.add("POST", QStringLiteral("/api/v1/me/bookmark-groups/commands"), Access::SignedIn,
               [routes](const RouteContext &route) { return routes->command(route); });
    router.add("GET", QStringLiteral("/api/v1/membership/operations/{id}"), Access::SignedIn,
               [routes](const RouteContext &route) { return routes->operation(route); });
    router.add("GET", QStringLiteral("/api/v1/me/bookmarks/{id}/status"), Access::SignedIn,
               [routes](const RouteContext &route) { return routes->status(route); });
    router.add("GET", QStringLiteral("/api/v1/me/bookmarks/unavailable"), Access::SignedIn,
               [routes](const RouteContext &route) { return routes->unavailable(route); });
}

Reply bookmarksOfGroup(EndpointContext &context, const RouteContext &route)
{
    const qint64 userId = route.auth().userId;
    const std::optional<QString> group = groupFilter(route.request);
    // The scope differs from the one in unavailable(), which has an extra word after
    // "me:bookmarks", so the two lists do not share cursors.
    const QString scope =
        QStringLiteral("me:bookmarks:%1:%2").arg(userId).arg(group.value_or(QString()));
    const auto after = context.world.content.cursors.fromQuery(route.request, scope, 2);
    const BookmarkGroups::BookmarkPage page = context.world.content.bookmarkGroups.bookmarks(
        userId, group, BookmarkGroups::Availability::Viewable, after.value_or(QList<qint64>()),
        listSize(route.request));
    ContentPosts::Page posts;
    for (const qint64 id : page.postIds) {
        // A post that is not found is skipped, so a page can hold fewer items than asked for while
        // more follow. Paging therefore relies on hasMore and next of the bookmark page, not on
        // the number of items.
        if (const auto post = context.world.content.posts.find(id))
            posts.items.append(*post);
    }
    posts.hasMore = page.hasMore;
    posts.next = page.next;
    OrderedJson data = postPageJson(context.world, posts, scope, userId, context.origin());
    answerCommentPresentation(route.request, data);
    return Reply::data(data);
}

} // namespace orvat::standin
