/*
 * Tests the membership appearance models: decoding snapshots and operations, writing commands, and
 * mapping resource ids to artwork and names. Decoding is strict and all or nothing, so one wrong
 * field anywhere gives the same ApiException. Whether a resource can be used is a separate
 * question, answered after decoding from its availability, id and address. Most tests start from
 * one valid snapshot and change a copy of it, while the command tests compare exact JSON because
 * its key order and nulls are part of the format.
 */
#include "app/core/errors/api_exception.h"
#include "app/models/appearance/appearance_command.h"
#include "app/models/appearance/appearance_operation.h"
#include "app/models/appearance/membership_artwork.h"
#include "app/models/appearance/membership_resource_name.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

// Frame and theme are passed as JSON so that a test can hand in null as well as an id.
Json values(Json frame, bool badge, Json theme)
{
    return {{"frame_id", frame}, {"badge_visible", badge}, {"theme_id", theme}};
}

// A null uri leaves the key out altogether rather than writing a null.
Json resource(const char *id, bool available, Json uri = nullptr)
{
    Json r{{"id", id}, {"available", available}, {"revision", 1}};
    if (!uri.is_null())
        r["uri"] = uri;
    return r;
}

// The baseline that must decode. The theme in use is not among its resources, which shows that
// decoding does not demand an entry for each chosen id.
Json snapshotJson()
{
    return {{"revision", 4},
            {"preferences", values("member_frame_02", true, "member_theme_01")},
            {"effective", values("member_frame_02", true, "member_theme_01")},
            {"restore_preferences", values(nullptr, false, "default")},
            {"resources", Json::array({resource("member_frame_02", true)})}};
}

// Runs `decode` and says whether it failed with the appearance decode failure.
template <typename F> bool refused(F &&decode)
{
    // Another exception type is not caught and fails the test. Type and message are checked here,
    // so each refused case also proves that the failure is the one shown to users.
    try {
        decode();
    } catch (const ApiException &e) {
        EXPECT_EQ(e.type(), ApiExceptionType::invalidResponse);
        EXPECT_EQ(e.message(), QStringLiteral("会员数据暂时无法读取，请重试"));
        return true;
    }
    return false;
}

TEST(AppearanceSnapshotTest, DecodesAWholeSnapshotAndANullRestore)
{
    const AppearanceSnapshot read = AppearanceSnapshot::decode(snapshotJson());
    EXPECT_EQ(read.revision, 4);
    EXPECT_EQ(read.preferences.frameId, QStringLiteral("member_frame_02"));
    EXPECT_TRUE(read.effective.badgeVisible);
    ASSERT_TRUE(read.restorePreferences);
    EXPECT_EQ(read.restorePreferences->themeId, QStringLiteral("default"));

    // A null and a missing restore entry mean the same: there is nothing to restore. Any other
    // value that is no object is refused, as the next test shows.
    Json noRestore = snapshotJson();
    noRestore["restore_preferences"] = nullptr;
    EXPECT_FALSE(AppearanceSnapshot::decode(noRestore).restorePreferences);
    noRestore.erase("restore_preferences");
    EXPECT_FALSE(AppearanceSnapshot::decode(noRestore).restorePreferences);
}

TEST(AppearanceSnapshotTest, BrokenSnapshotsAreRefusedAsAWhole)
{
    struct Case
    {
        const char *what;
        std::function<void(Json &)> breakIt;
    };
    // Each entry breaks one field. Nothing is converted, so "4" is no revision and "true" is no
    // badge flag, and a fault in a single resource refuses the whole snapshot.
    const Case cases[] = {
        {"negative revision", [](Json &j) { j["revision"] = -1; }},
        {"fractional revision", [](Json &j) { j["revision"] = 1.5; }},
        {"text revision", [](Json &j) { j["revision"] = "4"; }},
        {"no revision", [](Json &j) { j.erase("revision"); }},
        {"no preferences", [](Json &j) { j.erase("preferences"); }},
        {"badge as text", [](Json &j) { j["effective"]["badge_visible"] = "true"; }},
        {"badge missing", [](Json &j) { j["effective"].erase("badge_visible"); }},
        {"frame as number", [](Json &j) { j["preferences"]["frame_id"] = 2; }},
        {"resources missing", [](Json &j) { j.erase("resources"); }},
        {"resources an object", [](Json &j) { j["resources"] = Json::object(); }},
        {"resource without revision", [](Json &j) { j["resources"][0].erase("revision"); }},
        {"resource with null revision", [](Json &j) { j["resources"][0]["revision"] = nullptr; }},
        {"resource without available", [](Json &j) { j["resources"][0].erase("available"); }},
        {"resource uri a number", [](Json &j) { j["resources"][0]["uri"] = 5; }},
        {"restore not an object", [](Json &j) { j["restore_preferences"] = "x"; }},
    };
    for (const Case &c : cases) {
        // Built afresh for each case, so that one break does not carry over into the next.
        Json broken = snapshotJson();
        c.breakIt(broken);
        EXPECT_TRUE(refused([&] { AppearanceSnapshot::decode(broken); })) << c.what;
    }
    // Zero is the lowest revision allowed; -1 is refused above.
    Json zero = snapshotJson();
    zero["revision"] = 0;
    EXPECT_EQ(AppearanceSnapshot::decode(zero).revision, 0);
}

TEST(AppearanceSnapshotTest, AResourceIsUsableOnlyWhenAvailableAndDrawable)
{
    struct Case
    {
        Json json;
        bool usable;
    };
    // A resource has to be available and also drawable, either through a shipped id or through an
    // https address with a host and no user name or password. The third row has a good address but
    // is not available, so it stays unusable. The first needs no address, since its artwork ships
    // with the app.
    const Case cases[] = {
        {resource("member_frame_03", true), true},
        {resource("member_frame_03", false), false},
        {resource("member_theme_02", false, "https://cdn.example.com/t.webp"), false},
        {resource("remote_frame", true, "https://cdn.example.com/f.webp"), true},
        {resource("remote_frame", true, "http://cdn.example.com/f.webp"), false},
        {resource("remote_frame", true, "https:///f.webp"), false},
        {resource("remote_frame", true, "https://user:pw@cdn.example.com/f.webp"), false},
        {resource("remote_frame", true, "ftp://cdn.example.com/f.webp"), false},
        {resource("remote_frame", true, "not a uri at all %%"), false},
        {resource("remote_frame", true), false},
    };
    // An unsuitable address does not fail the decode; it only makes the resource unusable. A uri
    // that is not text at all is refused earlier.
    for (const Case &c : cases)
        EXPECT_EQ(AppearanceResource::decode(c.json).usable(), c.usable) << c.json.dump();
}

TEST(AppearanceSnapshotTest, DefaultAndNoneAreUsableWithoutResources)
{
    // With an empty list, only no choice at all and "default" remain usable.
    Json json = snapshotJson();
    json["resources"] = Json::array();
    const AppearanceSnapshot read = AppearanceSnapshot::decode(json);
    EXPECT_TRUE(read.usable(std::nullopt));
    EXPECT_TRUE(read.usable(QStringLiteral("default")));
    // Having shipped artwork is not enough: the snapshot must also list the id as available.
    EXPECT_FALSE(read.usable(QStringLiteral("member_frame_01")));
    EXPECT_TRUE(
        AppearanceSnapshot::decode(snapshotJson()).usable(QStringLiteral("member_frame_02")));
}

TEST(AppearanceOperationTest, KindIsRequiredExceptForUnrecordedStates)
{
    // Complete except for the kind, so the missing kind is what refuses it.
    const Json succeeded{
        {"operation_id", "op"}, {"state", "succeeded"}, {"result", snapshotJson()}};
    EXPECT_TRUE(refused([&] { AppearanceOperation::decode(succeeded); }));
    Json withKind = succeeded;
    withKind["kind"] = "save_theme";
    const AppearanceOperation read = AppearanceOperation::decode(withKind);
    EXPECT_EQ(read.result->revision, 4);
    EXPECT_EQ(read.kind, QStringLiteral("save_theme"));

    // In these two states the service may have no record of the operation, so a null kind is
    // accepted and read as no value.
    for (const char *state : {"not_found", "unknown"}) {
        const AppearanceOperation op = AppearanceOperation::decode(
            {{"operation_id", "op"}, {"state", state}, {"kind", nullptr}});
        EXPECT_FALSE(op.kind) << state;
    }
    // In turn: an unknown state, an unknown kind, a missing operation id and a broken result. The
    // last shows that a result is decoded strictly even when the state is rejected.
    for (const Json &bad : {Json{{"operation_id", "op"}, {"state", "done"}, {"kind", "save_theme"}},
                            Json{{"operation_id", "op"}, {"state", "rejected"}, {"kind", "other"}},
                            Json{{"state", "rejected"}, {"kind", "save_theme"}},
                            Json{{"operation_id", "op"},
                                 {"state", "rejected"},
                                 {"kind", "save_theme"},
                                 {"result", {{"revision", -1}}}}})
        EXPECT_TRUE(refused([&] { AppearanceOperation::decode(bad); })) << bad.dump();
}

TEST(AppearanceCommandTest, AlwaysSevenKeysWithFieldsOutsideTheMaskNull)
{
    // Frame and badge hold real values here, but the mask names only the theme, so both must be
    // written as null. The keys themselves stay in the body, and their order is compared too.
    AppearanceCommand command{QStringLiteral("op-1"),
                              7,
                              AppearanceCommandKind::saveTheme,
                              {AppearanceField::themeId},
                              AppearanceValues{QStringLiteral("member_frame_01"), true,
                                               QStringLiteral("member_theme_02")}};
    EXPECT_EQ(toJsonBytes(command.toJson()),
              QByteArray(R"({"operation_id":"op-1","expected_revision":7,"kind":"save_theme",)"
                         R"("update_mask":["theme_id"],"frame_id":null,"badge_visible":null,)"
                         R"("theme_id":"member_theme_02"})"));

    command.kind = AppearanceCommandKind::saveAppearance;
    command.updateMask = {AppearanceField::badgeVisible};
    // A false inside the mask must be sent as false. Written as null it could not be told from a
    // field outside the mask.
    command.values.badgeVisible = false;
    const OrderedJson json = command.toJson();
    EXPECT_EQ(json.at("badge_visible"), false);
    EXPECT_TRUE(json.at("frame_id").is_null());
    EXPECT_TRUE(json.at("theme_id").is_null());
}

TEST(AppearanceValuesTest, FieldNamesOnlyTheThreeWireNames)
{
    const AppearanceValues v{std::nullopt, true, QStringLiteral("default")};
    EXPECT_TRUE(v.field(QStringLiteral("frame_id")).is_null());
    EXPECT_EQ(v.field(QStringLiteral("badge_visible")), true);
    EXPECT_EQ(v.field(QStringLiteral("theme_id")), "default");
    // An unknown name throws instead of giving null, because null is already the answer for a
    // frame that is not set.
    EXPECT_THROW(v.field(QStringLiteral("frameId")), std::invalid_argument);
    // withFrame returns a changed copy, since v is const. Setting a frame and clearing it again
    // must restore an equal value, with badge and theme untouched.
    EXPECT_EQ(v.withFrame(QStringLiteral("member_frame_01")).withFrame(std::nullopt), v);
}

TEST(MembershipArtworkTest, OnlyTheShippedIdsMatchAndHaveArtwork)
{
    struct Case
    {
        QString id;
        bool frame;
        bool theme;
    };
    // The cases sit at the edges of the shipped ranges: frame 06 exists and 07 does not, theme 03
    // exists and 00 and 04 do not. Matching covers the whole text and its case. The id with a line
    // break at its end guards against a pattern closed with $, which in Perl-style patterns also
    // matches just before a final newline.
    const Case cases[] = {
        {QStringLiteral("member_frame_01"), true, false},
        {QStringLiteral("member_frame_06"), true, false},
        {QStringLiteral("member_frame_07"), false, false},
        {QStringLiteral("MEMBER_FRAME_01"), false, false},
        {QStringLiteral("member_frame_01\n"), false, false},
        {QStringLiteral("member_theme_00"), false, false},
        {QStringLiteral("member_theme_03"), false, true},
        {QStringLiteral("member_theme_04"), false, false},
        {QStringLiteral("default"), false, false},
    };
    // Each id goes through both id checks and both asset lookups, so an id cannot be recognised
    // without having artwork, or the other way round.
    for (const Case &c : cases) {
        EXPECT_EQ(isMembershipFrameId(c.id), c.frame) << c.id.toStdString();
        EXPECT_EQ(MembershipFrameAssets::path(c.id).has_value(), c.frame) << c.id.toStdString();
        EXPECT_EQ(isMembershipThemeId(c.id), c.theme) << c.id.toStdString();
        EXPECT_EQ(MembershipThemeAssets::path(c.id).has_value(), c.theme) << c.id.toStdString();
    }
    // The path is built around the id, so the files in the asset folders have to carry the same
    // names.
    EXPECT_EQ(MembershipFrameAssets::path(QStringLiteral("member_frame_04")),
              QStringLiteral("assets/images/optimized/membership_frames/v2/member_frame_04.webp"));
    EXPECT_EQ(MembershipThemeAssets::path(QStringLiteral("member_theme_01")),
              QStringLiteral("assets/images/optimized/membership_themes/v2/member_theme_01.webp"));
    EXPECT_FALSE(MembershipFrameAssets::path(std::nullopt));
}

TEST(MembershipResourceNameTest, NamesByKindAndNumber)
{
    // No id means wearing nothing and has its own name, as does "default". Numbers outside the
    // shipped range, such as frame 07 or theme 00, share the fallback text with entirely unknown
    // ids.
    const std::pair<std::optional<QString>, QString> cases[] = {
        {std::nullopt, QStringLiteral("不佩戴")},
        {QStringLiteral("default"), QStringLiteral("默认主题")},
        {QStringLiteral("member_frame_03"), QStringLiteral("海盐")},
        {QStringLiteral("member_frame_06"), QStringLiteral("晚霞")},
        {QStringLiteral("member_frame_07"), QStringLiteral("资源暂不可用")},
        {QStringLiteral("member_theme_02"), QStringLiteral("晴日")},
        {QStringLiteral("member_theme_00"), QStringLiteral("资源暂不可用")},
        {QStringLiteral("remote"), QStringLiteral("资源暂不可用")},
    };
    for (const auto &[id, name] : cases)
        EXPECT_EQ(membershipResourceName(id), name) << id.value_or("null").toStdString();
}

} // namespace
