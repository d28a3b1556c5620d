/*
 * Checks the user model from JSON to object and back, along with the answers it derives from its
 * fields. Reading is strict: id and status are required, other members may be missing or null, and
 * a wrong type throws JsonTypeError. Writing gives a fixed key order with nulls for absent values,
 * and a written user must read back equal. Two builders, one full and one minimal, supply the
 * users that the cases compare, copy and vary.
 */
#include "app/core/errors/format_exception.h"
#include "app/models/user/ov_user.h"
#include "ov_user_printer.h"

#include <QSet>
#include <gtest/gtest.h>

namespace orvat {
namespace {

Json json(const char *text)
{
    return parseJson(QByteArray(text));
}

// Mirrors the JSON in ReadsEveryMember value for value, so the two must be changed together. Only
// canApplyCreator equals its default; the other fields differ from theirs, so a member that the
// reader skips shows up as a difference.
OVUser fullUser()
{
    return OVUser({
        .id = "10086",
        .phoneMasked = "138****5678",
        .status = "normal",
        .nickname = "小林",
        .avatarAssetId = "asset-7",
        .avatarUrl = "https://cdn.example/a.png",
        .profileVersion = 4,
        .creator = true,
        .creatorId = "c-1",
        .creatorStatus = "approved",
        .authProviders = {"apple", "weixin"},
        .capabilities = OVUserCapabilities({
            .canEnterBusiness = true,
            .canApplyCreator = false,
            .canCreateChatGroup = true,
            .restrictedCapabilities = {"post"},
        }),
    });
}

// Sets only the two required fields and leaves the rest to their defaults.
OVUser minimalUser(const QString &status = "normal")
{
    return OVUser({.id = "1", .status = status});
}

TEST(OVUser, ReadsEveryMember)
{
    // The extra "unknown_member" shows that unknown keys are ignored, even when they hold an
    // object.
    const OVUser user = OVUser::fromJson(json(R"({
        "id": "10086", "phone_masked": "138****5678", "status": "normal",
        "nickname": "小林", "avatar_asset_id": "asset-7",
        "avatar_url": "https://cdn.example/a.png", "profile_version": 4,
        "creator": true, "creator_id": "c-1", "creator_status": "approved",
        "auth_providers": ["apple", "weixin"],
        "capabilities": {"can_enter_business": true, "can_apply_creator": false,
                         "can_create_chat_group": true, "restricted_capabilities": ["post"]},
        "unknown_member": {"ignored": true}
    })"));
    EXPECT_EQ(user, fullUser());
}

TEST(OVUser, MissingAndNullMembersTakeTheirDefaults)
{
    // Covers four shapes that must mean the same: keys missing, keys null, an empty capabilities
    // object, and one whose members are all null.
    for (const char *text : {
             R"({"id": "1", "status": "normal"})",
             R"({"id": "1", "status": "normal", "phone_masked": null, "nickname": null,
                 "avatar_asset_id": null, "avatar_url": null, "profile_version": null,
                 "creator": null, "creator_id": null, "creator_status": null,
                 "auth_providers": null, "capabilities": null})",
             R"({"id": "1", "status": "normal", "capabilities": {}})",
             R"({"id": "1", "status": "normal",
                 "capabilities": {"can_enter_business": null, "can_apply_creator": null,
                                  "can_create_chat_group": null,
                                  "restricted_capabilities": null}})",
         }) {
        SCOPED_TRACE(text);
        const OVUser user = OVUser::fromJson(json(text));
        EXPECT_EQ(user, minimalUser());
        // The comparison above would still pass if a default changed, because both sides would
        // change with it. These lines fix the default values themselves.
        EXPECT_FALSE(user.capabilities().canEnterBusiness());
        EXPECT_FALSE(user.capabilities().canApplyCreator());
        EXPECT_FALSE(user.capabilities().canCreateChatGroup());
        EXPECT_TRUE(user.capabilities().restrictedCapabilities().isEmpty());
        EXPECT_EQ(user.profileVersion(), 0);
        EXPECT_FALSE(user.nickname().has_value());
    }
}

TEST(OVUser, ProfileVersionIsAnyNumberTruncated)
{
    struct Case
    {
        const char *value;
        qint64 expected;
    };
    for (const Case &c : {
             // Fractions are cut toward zero, so -2.7 gives -2, and 3e2 is read as 300. The
             // largest qint64 must come through exactly; a detour through double would round it up
             // to 2^63, which no longer fits.
             Case{"7", 7},
             Case{"7.9", 7},
             Case{"-2.7", -2},
             Case{"0.5", 0},
             Case{"3e2", 300},
             Case{"9223372036854775807", 9223372036854775807LL},
         }) {
        SCOPED_TRACE(c.value);
        // The number is spliced in as raw text so that the parser sees the spelling of the case,
        // such as 3e2 or 7.9.
        const QByteArray text =
            QByteArray(R"({"id": "1", "status": "normal", "profile_version": )") + c.value + "}";
        EXPECT_EQ(OVUser::fromJson(parseJson(text)).profileVersion(), c.expected);
    }
}

TEST(OVUser, MembersOfTheWrongTypeFailAsTypeErrors)
{
    // Nothing is converted here: the number 10086 is no id, and neither 1 nor "true" is a boolean.
    // One wrong entry fails its whole list, and a null inside a list is an error although a null
    // list is not. The versions 1e300 and 18446744073709551615 are numbers but do not fit qint64,
    // so they fail as type errors too.
    for (const char *text : {
             R"([])",
             R"("user")",
             R"({"status": "normal"})",
             R"({"id": null, "status": "normal"})",
             R"({"id": 10086, "status": "normal"})",
             R"({"id": "1"})",
             R"({"id": "1", "status": 0})",
             R"({"id": "1", "status": "normal", "creator": "true"})",
             R"({"id": "1", "status": "normal", "creator": 1})",
             R"({"id": "1", "status": "normal", "profile_version": "3"})",
             R"({"id": "1", "status": "normal", "profile_version": true})",
             R"({"id": "1", "status": "normal", "profile_version": 1e300})",
             R"({"id": "1", "status": "normal", "profile_version": 18446744073709551615})",
             R"({"id": "1", "status": "normal", "nickname": 5})",
             R"({"id": "1", "status": "normal", "avatar_url": {}})",
             R"({"id": "1", "status": "normal", "auth_providers": "apple"})",
             R"({"id": "1", "status": "normal", "auth_providers": ["apple", 1]})",
             R"({"id": "1", "status": "normal", "auth_providers": ["apple", null]})",
             R"({"id": "1", "status": "normal", "capabilities": []})",
             R"({"id": "1", "status": "normal", "capabilities": "all"})",
             R"({"id": "1", "status": "normal", "capabilities": {"can_enter_business": 1}})",
             R"({"id": "1", "status": "normal",
                 "capabilities": {"restricted_capabilities": ["chat", false]}})",
             R"({"id": "1", "status": "normal",
                 "capabilities": {"restricted_capabilities": {"chat": true}}})",
         }) {
        SCOPED_TRACE(text);
        EXPECT_THROW(OVUser::fromJson(json(text)), JsonTypeError);
    }
}

TEST(OVUser, WriterEmitsEveryKeyInOrder)
{
    // The dumped text is compared rather than the JSON value, because that also fixes the order of
    // the keys. Absent optional fields must appear as null and empty lists as [], not be left out.
    EXPECT_EQ(minimalUser().toJson().dump(),
              R"({"id":"1","phone_masked":null,"status":"normal","nickname":null,)"
              R"("avatar_asset_id":null,"avatar_url":null,"profile_version":0,"creator":false,)"
              R"("creator_id":null,"creator_status":null,"auth_providers":[],)"
              R"("capabilities":{"can_enter_business":false,"can_apply_creator":false,)"
              R"("can_create_chat_group":false,"restricted_capabilities":[]}})");
}

TEST(OVUser, WrittenUsersReadBackEqual)
{
    // The copied user brings characters that need care in JSON text: quotes, a backslash and an
    // emoji that takes two UTF-16 units. It also has a negative version.
    for (const OVUser &user :
         {fullUser(), minimalUser(),
          fullUser().copyWith({.nickname = QString("名字 \"引号\" \\ 😀"), .profileVersion = -3})}) {
        SCOPED_TRACE(user.toJson().dump());
        // Goes through real bytes and the parser, so escaping and UTF-8 encoding are tested as
        // well as the field mapping.
        const QByteArray text = toJsonBytes(user.toJson());
        EXPECT_EQ(OVUser::fromJson(parseJson(text)), user);
    }
}

TEST(OVUser, CopyWithReplacesOnlyTheChosenFields)
{
    const OVUser user = fullUser();
    EXPECT_EQ(user.copyWith({}), user);

    const OVUser renamed = user.copyWith({.nickname = QString("新名字"), .profileVersion = 5});
    EXPECT_EQ(renamed.nickname(), QString("新名字"));
    EXPECT_EQ(renamed.profileVersion(), 5);
    // Putting both old values back must give a user equal to the first, which proves that the
    // other fields were carried along.
    EXPECT_EQ(renamed.copyWith({.nickname = user.nickname(), .profileVersion = 4}), user);

    // An empty optional clears the field, whereas leaving the member out, as in copyWith({})
    // above, keeps it. The asset id shows that its neighbour is not touched.
    const OVUser cleared = user.copyWith({.avatarUrl = std::optional<QString>()});
    EXPECT_FALSE(cleared.avatarUrl().has_value());
    EXPECT_EQ(cleared.avatarAssetId(), user.avatarAssetId());

    // An empty list and default capabilities are real replacements and must not be taken for "no
    // change".
    const OVUser restricted = user.copyWith({
        .status = QString("banned"),
        .authProviders = QStringList(),
        .capabilities = OVUserCapabilities(),
    });
    EXPECT_EQ(restricted.status(), "banned");
    EXPECT_TRUE(restricted.authProviders().isEmpty());
    EXPECT_EQ(restricted.capabilities(), OVUserCapabilities());
    EXPECT_EQ(restricted.id(), user.id());
}

TEST(OVUser, NumericIdOnlyForDecimalIntegers)
{
    struct Case
    {
        QString id;
        std::optional<qint64> expected;
    };
    // The whole text must be an integer that fits qint64. Leading zeros and a minus sign are fine,
    // so "007" gives 7, but blanks are not trimmed and hex is not read. The value
    // 9223372036854775807 is the largest that fits; one more gives no value instead of wrapping
    // round.
    for (const Case &c : {
             Case{"10086", 10086},
             Case{"007", 7},
             Case{"-5", -5},
             Case{"9223372036854775807", 9223372036854775807LL},
             Case{"9223372036854775808", std::nullopt},
             Case{"", std::nullopt},
             Case{"-", std::nullopt},
             Case{"12a", std::nullopt},
             Case{" 12", std::nullopt},
             Case{"1.0", std::nullopt},
             Case{"0x1F", std::nullopt},
             Case{"１２", std::nullopt}, // full-width digits
             Case{"u_42", std::nullopt},
         }) {
        SCOPED_TRACE(c.id.toStdString());
        EXPECT_EQ(OVUser({.id = c.id, .status = "normal"}).numericId(), c.expected);
    }
}

TEST(OVUser, ActiveCreatorNeedsAnOrdinaryAccount)
{
    struct Case
    {
        bool creator;
        QString status;
        std::optional<QString> creatorStatus;
        bool expected;
    };
    // The answer needs the creator flag and the exact status "normal"; "Normal" fails. The creator
    // status plays no part: a missing one still passes, and "approved" or "active" does not rescue
    // a banned or frozen account.
    for (const Case &c : {
             Case{true, "normal", QString("approved"), true},
             Case{true, "normal", std::nullopt, true},
             Case{true, "banned", QString("approved"), false},
             Case{true, "frozen", QString("active"), false},
             Case{true, "Normal", QString("approved"), false},
             Case{false, "normal", QString("approved"), false},
         }) {
        SCOPED_TRACE(c.status.toStdString());
        const OVUser user({.id = "1",
                           .status = c.status,
                           .creator = c.creator,
                           .creatorStatus = c.creatorStatus});
        EXPECT_EQ(user.isActiveCreator(), c.expected);
    }
}

TEST(OVUser, ChatGroupCreationFollowsGrantStatusAndRestrictions)
{
    struct Case
    {
        bool granted;
        QString status;
        QStringList restricted;
        bool expected;
    };
    // A grant decides on its own, so a banned user restricted from "chat" may still create groups.
    // Without one the status must be "normal" and the restrictions must not contain "chat"; other
    // restrictions such as "post" do not matter.
    for (const Case &c : {
             Case{false, "normal", {}, true},
             Case{false, "normal", {"post", "comment"}, true},
             Case{false, "normal", {"post", "chat"}, false},
             Case{false, "normal", {"chat_group"}, true}, // only the exact name restricts
             Case{false, "banned", {}, false},
             Case{false, "", {}, false},
             Case{true, "banned", {"chat"}, true},
             Case{true, "normal", {"chat"}, true},
         }) {
        SCOPED_TRACE(c.status.toStdString() + " " + c.restricted.join(',').toStdString());
        const OVUser user({.id = "1",
                           .status = c.status,
                           .capabilities = OVUserCapabilities({
                               .canCreateChatGroup = c.granted,
                               .restrictedCapabilities = c.restricted,
                           })});
        EXPECT_EQ(user.canCreateChatGroup(), c.expected);
    }
}

TEST(OVUser, EqualityAndHashFollowEveryField)
{
    const OVUser user = fullUser();
    EXPECT_EQ(user, fullUser());
    // Equal users must hash alike under the same seed, or a QSet could hold both of them.
    EXPECT_EQ(qHash(user, 0), qHash(fullUser(), 0));

    // Each variant differs from the full user in one field, so an equality that skipped that field
    // would be caught. The capabilities variant differs only by the added "chat" restriction,
    // since the omitted canApplyCreator is false in both.
    const QList<OVUser> variants = {
        user.copyWith({.id = QString("10087")}),
        user.copyWith({.phoneMasked = std::optional<QString>()}),
        user.copyWith({.nickname = QString("")}), // empty text is not absent
        user.copyWith({.profileVersion = 5}),
        user.copyWith({.creator = false}),
        user.copyWith({.authProviders = QStringList{"weixin", "apple"}}), // order matters
        user.copyWith({.capabilities = OVUserCapabilities({
                           .canEnterBusiness = true,
                           .canCreateChatGroup = true,
                           .restrictedCapabilities = {"post", "chat"},
                       })}),
    };
    QSet<OVUser> set{user};
    for (const OVUser &variant : variants) {
        SCOPED_TRACE(variant.toJson().dump());
        EXPECT_NE(variant, user);
        set.insert(variant);
    }
    // Inserts a separately built equal user, which must not add an entry.
    set.insert(fullUser());
    // Seven variants and the original make eight entries; a smaller set would mean that two
    // different users compared equal.
    EXPECT_EQ(set.size(), variants.size() + 1);
}

} // namespace
} // namespace orvat
