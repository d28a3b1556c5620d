/*
 * Tests the bookmark group models: the commands sent to the service and the snapshots, operations
 * and relations read back. A command writes the same eight keys whatever its kind, with null for
 * those it does not use, so its JSON is compared byte for byte. Replies are refused as a whole
 * with a FormatException, whose message tells a malformed field from a snapshot that breaks a
 * rule. An operation can carry a snapshot as its result, and the snapshot's rules apply there as
 * well.
 */
#include "app/core/errors/format_exception.h"
#include "app/models/bookmark_group/bookmark_group.h"

#include <functional>
#include <gtest/gtest.h>

using namespace orvat;

namespace {

// The count is JSON so that a test can pass null, which decodes as no count.
Json group(const std::string &id, const std::string &name, Json count = 3)
{
    return {{"id", id}, {"name", name}, {"count", count}};
}

// The baseline that satisfies the snapshot rules. total_count is the number of groups, here 2, and
// not a sum of the bookmarks in them.
Json validSnapshot()
{
    return {{"groups", Json::array({group("g1", "旅行"), group("g2", "美食", nullptr)})},
            {"revision", 7},
            {"group_limit", 20},
            {"can_reorder", true},
            {"management_notice", nullptr},
            {"ungrouped_count", 4},
            {"total_count", 2}};
}

// The message of the FormatException `decode` throws, or "" when it passes.
QString failureOf(const std::function<void()> &decode)
{
    // Other exception types are not caught and fail the test, so a message compared below did come
    // from a FormatException.
    try {
        decode();
    } catch (const FormatException &e) {
        return e.message();
    }
    return {};
}

TEST(BookmarkGroupCommandTest, TheBodyCarriesAllEightKeysInOrderWithNullsForUnusedOnes)
{
    // A move without a target group still writes target_group_id, as null.
    const auto move = BookmarkGroupCommand::moveBookmark(QStringLiteral("op-1"), 7,
                                                         QStringLiteral("15"), std::nullopt);
    EXPECT_EQ(toJsonBytes(move.toJson()),
              QByteArray(R"({"operation_id":"op-1","expected_revision":7,"kind":"move_bookmark",)"
                         R"("group_id":null,"name":null,"ordered_ids":null,"post_id":"15",)"
                         R"("target_group_id":null})"));

    const auto into = BookmarkGroupCommand::moveBookmark(QStringLiteral("op-2"), 0,
                                                         QStringLiteral("9"), QStringLiteral("g1"));
    // The target is the last key of the ordered body, so back() reads it without naming it.
    EXPECT_EQ(into.toJson().back(), "g1");

    // Filled in by hand instead of through the factory function: fields left unset must come out
    // as null too, and the ids must keep the order given, b before a.
    BookmarkGroupCommand reorder;
    reorder.operationId = QStringLiteral("op-3");
    reorder.expectedRevision = 2;
    reorder.kind = BookmarkGroupCommand::reorderGroupsKind();
    reorder.orderedIds = QStringList{QStringLiteral("b"), QStringLiteral("a")};
    EXPECT_EQ(toJsonBytes(reorder.toJson()),
              QByteArray(R"({"operation_id":"op-3","expected_revision":2,"kind":"reorder_groups",)"
                         R"("group_id":null,"name":null,"ordered_ids":["b","a"],"post_id":null,)"
                         R"("target_group_id":null})"));
}

TEST(BookmarkGroupCommandTest, EveryKindFillsOnlyItsOwnKeys)
{
    struct Case
    {
        BookmarkGroupCommand command;
        const char *body;
    };
    const QString op = QStringLiteral("op");
    // Reordering with no ids writes an empty list, not null, because null is what marks
    // ordered_ids as unused in the other kinds.
    const Case cases[] = {
        {BookmarkGroupCommand::createGroup(op, 1, QStringLiteral("旅行")),
         R"({"operation_id":"op","expected_revision":1,"kind":"create_group","group_id":null,)"
         R"("name":"旅行","ordered_ids":null,"post_id":null,"target_group_id":null})"},
        {BookmarkGroupCommand::renameGroup(op, 1, QStringLiteral("g1"), QStringLiteral("美食")),
         R"({"operation_id":"op","expected_revision":1,"kind":"rename_group","group_id":"g1",)"
         R"("name":"美食","ordered_ids":null,"post_id":null,"target_group_id":null})"},
        {BookmarkGroupCommand::deleteGroup(op, 1, QStringLiteral("g1")),
         R"({"operation_id":"op","expected_revision":1,"kind":"delete_group","group_id":"g1",)"
         R"("name":null,"ordered_ids":null,"post_id":null,"target_group_id":null})"},
        {BookmarkGroupCommand::reorderGroups(op, 1, {}),
         R"({"operation_id":"op","expected_revision":1,"kind":"reorder_groups","group_id":null,)"
         R"("name":null,"ordered_ids":[],"post_id":null,"target_group_id":null})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(toJsonBytes(c.command.toJson()), QByteArray(c.body));
    }
}

TEST(UnavailableBookmarkTest, OnlyAnExplicitTrueFlagDecodes)
{
    // The second member stays empty when the reply does not supply it. The parentheses around the
    // braced value keep its comma from splitting the macro's arguments.
    EXPECT_EQ(UnavailableBookmark::fromJson({{"unavailable", true}, {"post_id", "5"}}),
              (UnavailableBookmark{QStringLiteral("5"), std::nullopt}));
    // The post id is valid in these cases, so the flag alone causes the failure: false, null and
    // the text "true" are all refused.
    for (const Json &flag : {Json(false), Json("true"), Json(nullptr)}) {
        EXPECT_EQ(failureOf([&] {
                      UnavailableBookmark::fromJson({{"unavailable", flag}, {"post_id", "5"}});
                  }),
                  QStringLiteral("失效收藏标识缺失"));
    }
    // With a valid flag but no post id, the general message about missing ids and names appears
    // instead.
    EXPECT_EQ(failureOf([] {
                  UnavailableBookmark::fromJson({{"unavailable", true}});
              }),
              QStringLiteral("必需标识或名称缺失"));
}

TEST(BookmarkGroupsSnapshotTest, AValidSnapshotDecodesWithAbsentCountsForNull)
{
    Json data = validSnapshot();
    data["revision"] = "7"; // integers are read leniently
    const BookmarkGroupsSnapshot snapshot = BookmarkGroupsSnapshot::fromJson(data);
    EXPECT_EQ(snapshot.revision, 7);
    ASSERT_EQ(snapshot.groups.size(), 2);
    EXPECT_EQ(snapshot.groups[0], (BookmarkGroup{QStringLiteral("g1"), QStringLiteral("旅行"), 3}));
    // The second group's count was null in the reply, and must not turn into 0.
    EXPECT_EQ(snapshot.groups[1].count, std::nullopt);
    EXPECT_EQ(snapshot.ungroupedCount, 4);
    EXPECT_EQ(snapshot.group(QStringLiteral("g2"))->name, QStringLiteral("美食"));
    // Looking up an unknown id gives no value instead of failing.
    EXPECT_EQ(snapshot.group(QStringLiteral("g3")), std::nullopt);

    data["ungrouped_count"] = nullptr;
    // A text is accepted as the notice, and so is an absent one below; the refusal cases show that
    // a number is not.
    data["management_notice"] = "分组功能维护中";
    EXPECT_EQ(BookmarkGroupsSnapshot::fromJson(data).ungroupedCount, std::nullopt);
    data.erase("ungrouped_count");
    data.erase("management_notice");
    EXPECT_EQ(BookmarkGroupsSnapshot::fromJson(data).ungroupedCount, std::nullopt);
}

TEST(BookmarkGroupsSnapshotTest, ASnapshotBreakingAnyRuleIsRefusedAsAWhole)
{
    // Shared by the rules about the snapshot as a whole; fields of the wrong type mostly have
    // messages of their own.
    const QString incomplete = QStringLiteral("收藏分组响应不完整，请重新读取");
    struct Case
    {
        const char *name;
        std::function<void(Json &)> change;
        QString message;
    };
    // Each change breaks one rule. The ids "all" and "ungrouped" are refused for groups because
    // they belong to the two built-in views. A revision may come as text, but can_reorder may not,
    // and it must be true as well as a boolean.
    const Case cases[] = {
        {"21 groups",
         [](Json &d) {
             d["groups"] = Json::array();
             for (int i = 0; i < 21; ++i)
                 d["groups"].push_back(group("g" + std::to_string(i), "n"));
             // Kept equal to the number of groups, and the ids above are all different, so this
             // case can fail only on the limit of 20.
             d["total_count"] = 21;
         },
         incomplete},
        {"a repeated id", [](Json &d) { d["groups"][1]["id"] = "g1"; }, incomplete},
        {"the all view's id", [](Json &d) { d["groups"][0]["id"] = "all"; }, incomplete},
        {"the ungrouped view's id", [](Json &d) { d["groups"][1]["id"] = "ungrouped"; },
         incomplete},
        {"a total that is not the group count", [](Json &d) { d["total_count"] = 3; }, incomplete},
        {"a limit other than 20", [](Json &d) { d["group_limit"] = 19; }, incomplete},
        {"a negative revision", [](Json &d) { d["revision"] = -1; }, incomplete},
        {"reordering refused", [](Json &d) { d["can_reorder"] = false; }, incomplete},
        {"a notice that is no text", [](Json &d) { d["management_notice"] = 1; }, incomplete},
        {"can_reorder as text", [](Json &d) { d["can_reorder"] = "true"; },
         QStringLiteral("响应 data 必须是布尔值")},
        {"no group list", [](Json &d) { d.erase("groups"); }, QStringLiteral("列表缺失")},
        {"groups as an object", [](Json &d) { d["groups"] = Json::object(); },
         QStringLiteral("列表缺失")},
        {"an empty name", [](Json &d) { d["groups"][0]["name"] = ""; },
         QStringLiteral("必需标识或名称缺失")},
        {"an id that is a number", [](Json &d) { d["groups"][0]["id"] = 5; },
         QStringLiteral("必需标识或名称缺失")},
        {"no revision", [](Json &d) { d.erase("revision"); },
         QStringLiteral("响应 data 必须是整数")},
    };
    for (const Case &c : cases) {
        // A new snapshot for each case, since the change edits it in place.
        Json data = validSnapshot();
        c.change(data);
        EXPECT_EQ(failureOf([&] { BookmarkGroupsSnapshot::fromJson(data); }), c.message) << c.name;
    }
}

TEST(BookmarkGroupOperationTest, StatesDecodeStrictlyWithAcceptedAsProcessing)
{
    // Six texts map to five states, because "accepted" and "processing" are treated alike.
    const struct
    {
        const char *text;
        BookmarkOperationState state;
    } states[] = {
        {"not_found", BookmarkOperationState::notFound},
        {"accepted", BookmarkOperationState::processing},
        {"processing", BookmarkOperationState::processing},
        {"succeeded", BookmarkOperationState::succeeded},
        {"rejected", BookmarkOperationState::rejected},
        {"unknown", BookmarkOperationState::unknown},
    };
    for (const auto &c : states) {
        const Json data = {{"operation_id", "op"}, {"kind", "move_bookmark"}, {"state", c.text}};
        EXPECT_EQ(BookmarkGroupOperation::fromJson(data).state, c.state) << c.text;
    }
    // An unrecognised state is refused and not mapped to unknown, which has its own text. Case
    // counts too, so "SUCCEEDED" fails.
    for (const Json &state : {Json("done"), Json("SUCCEEDED"), Json(nullptr), Json(1)}) {
        const Json data = {{"operation_id", "op"}, {"state", state}};
        EXPECT_EQ(failureOf([&] { BookmarkGroupOperation::fromJson(data); }),
                  QStringLiteral("未知的操作状态"))
            << state.dump();
    }
}

TEST(BookmarkGroupOperationTest, OptionalPartsAndTheirFailures)
{
    // A null kind reads as empty text, while a null result and an absent error symbol read as no
    // value.
    const BookmarkGroupOperation bare = BookmarkGroupOperation::fromJson(
        {{"operation_id", "op"}, {"kind", nullptr}, {"state", "processing"}, {"result", nullptr}});
    EXPECT_EQ(bare.kind, QString());
    EXPECT_EQ(bare.result, std::nullopt);
    EXPECT_EQ(bare.errorSymbol, std::nullopt);

    const BookmarkGroupOperation done =
        BookmarkGroupOperation::fromJson({{"operation_id", "op"},
                                          {"kind", "move_bookmark"},
                                          {"state", "succeeded"},
                                          {"result", validSnapshot()},
                                          {"error_symbol", nullptr}});
    ASSERT_TRUE(done.result);
    EXPECT_EQ(done.result->revision, 7);

    // Only the limit is wrong. The failure inside the result refuses the whole operation and keeps
    // the snapshot's own message.
    Json broken = validSnapshot();
    broken["group_limit"] = 30;
    EXPECT_EQ(failureOf([&] {
                  BookmarkGroupOperation::fromJson(
                      {{"operation_id", "op"}, {"state", "succeeded"}, {"result", broken}});
              }),
              QStringLiteral("收藏分组响应不完整，请重新读取"));
    // An empty operation id is refused just like a missing one.
    EXPECT_EQ(failureOf([] {
                  BookmarkGroupOperation::fromJson({{"operation_id", ""}, {"state", "rejected"}});
              }),
              QStringLiteral("必需标识或名称缺失"));
    // The wording is left open here; the test demands only that a numeric error symbol fails with
    // some message.
    EXPECT_FALSE(failureOf([] {
                     BookmarkGroupOperation::fromJson(
                         {{"operation_id", "op"}, {"state", "rejected"}, {"error_symbol", 3}});
                 }).isEmpty());
}

TEST(BookmarkRelationTest, TheRelationNeedsAPostIdAndARealBoolean)
{
    const BookmarkRelation grouped =
        BookmarkRelation::fromJson({{"post_id", "15"}, {"bookmarked", true}, {"group_id", "g1"}});
    EXPECT_EQ(grouped, (BookmarkRelation{QStringLiteral("15"), true, QStringLiteral("g1")}));
    // A null group id is read as no group, not as empty text.
    EXPECT_EQ(BookmarkRelation::fromJson(
                  {{"post_id", "15"}, {"bookmarked", false}, {"group_id", nullptr}})
                  .groupId,
              std::nullopt);
    // The number 1 is not accepted as true, although revisions are read leniently from text.
    EXPECT_EQ(failureOf([] {
                  BookmarkRelation::fromJson({{"post_id", "15"}, {"bookmarked", 1}});
              }),
              QStringLiteral("响应 data 必须是布尔值"));
    EXPECT_EQ(failureOf([] {
                  BookmarkRelation::fromJson({{"bookmarked", true}});
              }),
              QStringLiteral("必需标识或名称缺失"));
}

} // namespace
