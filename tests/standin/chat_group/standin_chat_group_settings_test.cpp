// The versioned writes a group's settings page makes: the group's own fields
// and switches against the group version, the viewer's preference against
// its own; what a stale, missing or unquoted version and a viewer without the
// rights get back, and that writing a switch's current value moves nothing.

#include "tests/standin/standin_social_fixture.h"

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

class StandinChatGroupSettings : public StandinSocial
{
protected:
    qint64 hike() { return groupId(standin::kDemoHikeGroupId); }
    QString groupPath() { return QStringLiteral("/api/v1/chat-groups/%1").arg(hike()); }
    // Asks the server on each call and keeps nothing, so a write that follows another one still
    // names the current version.
    qint64 groupVersion() { return get(kStarPhone, groupPath()).data()["version"].get<qint64>(); }
    QString preferencePath()
    {
        return QStringLiteral("/api/v1/me/chat_groups/%1/conversation_preferences").arg(hike());
    }
};

TEST_F(StandinChatGroupSettings, EveryVersionedWriteRefusesAStaleMissingOrUnquotedVersion)
{
    const struct
    {
        const char *name;
        QByteArray method;
        QString path;
        json body;
        bool ofGroup; // the group's version, else the viewer's preference version
    } writes[] = {
        {"name", "PATCH", groupPath(), {{"name", "新名字"}}, true},
        {"join policy", "PATCH", groupPath(), {{"join_policy", "open"}}, true},
        {"discovery", "PUT", groupPath() + "/discovery", {{"search_by_code_enabled", false}}, true},
        {"read receipts",
         "PUT",
         groupPath() + "/read-receipts",
         {{"read_receipts_enabled", false}},
         true},
        {"preference", "PUT", preferencePath(), {{"pinned", true}}, false},
    };
    for (const auto &w : writes) {
        SCOPED_TRACE(w.name);
        // Read anew in each round, because the save at the end of the round before moved the
        // group's version. The first four rows share that one counter, going from 1 to 2 and on to
        // 5, while the preference counts separately.
        const qint64 current =
            w.ofGroup ? groupVersion()
                      : get(kStarPhone, preferencePath()).data()["version"].get<qint64>();
        // One ahead of the current version is refused as well: the version has to match exactly,
        // and a higher number does not win.
        const HttpResult stale = call(kStarPhone, {w.method, w.path, w.body, {}, current + 1, {}});
        EXPECT_EQ(stale.status, 409);
        EXPECT_EQ(stale.code(), 40904);
        // A missing or unquoted version is no version the writer read.
        EXPECT_EQ(call(kStarPhone, {w.method, w.path, w.body, {}, std::nullopt, {}}).code(), 40904);
        // The version argument is left empty and the header written by hand, so that the right
        // number arrives without quotes.
        EXPECT_EQ(call(kStarPhone, {w.method,
                                    w.path,
                                    w.body,
                                    {},
                                    std::nullopt,
                                    {{"If-Match", QByteArray::number(current)}}})
                      .code(),
                  40904);

        // The same body now goes through. This shows that the three refusals were about the
        // version alone, and that none of them moved it.
        const HttpResult saved = call(kStarPhone, {w.method, w.path, w.body, {}, current, {}});
        ASSERT_EQ(saved.status, 200) << saved.message();
        EXPECT_EQ(saved.data()["version"], current + 1);
    }
}

TEST_F(StandinChatGroupSettings, AMemberWithoutTheRightsIsRefusedWithForbidden)
{
    // Read once for all rows: a refused write must not move the version, which the last line of
    // the test confirms.
    const qint64 version = groupVersion();
    // Rights go by field as well as by role: an admin may not rename the group. The discovery row
    // writes the value the switch already has, so a member without the right is refused even where
    // nothing would change.
    const struct
    {
        const char *name;
        QString phone;
        QByteArray method;
        QString path;
        json body;
    } writes[] = {
        {"member notice", kMomoPhone, "PATCH", groupPath(), {{"pinned_notice", "x"}}},
        {"admin name", kMaplePhone, "PATCH", groupPath(), {{"name", "x"}}},
        {"member discovery",
         kMomoPhone,
         "PUT",
         groupPath() + "/discovery",
         {{"search_by_code_enabled", true}}},
        {"member read receipts",
         kMomoPhone,
         "PUT",
         groupPath() + "/read-receipts",
         {{"read_receipts_enabled", false}}},
    };
    for (const auto &w : writes) {
        SCOPED_TRACE(w.name);
        const HttpResult refused = call(w.phone, {w.method, w.path, w.body, {}, version, {}});
        EXPECT_EQ(refused.status, 403);
        EXPECT_EQ(refused.code(), 40301);
    }
    EXPECT_EQ(groupVersion(), version);
}

TEST_F(StandinChatGroupSettings, WritingASwitchsCurrentValueKeepsTheVersion)
{
    const qint64 version = groupVersion();
    // The seeded group has read receipts on, so this writes what is already stored.
    const HttpResult same = call(kStarPhone, {"PUT",
                                              groupPath() + "/read-receipts",
                                              json{{"read_receipts_enabled", true}},
                                              {},
                                              version,
                                              {}});
    ASSERT_EQ(same.status, 200) << same.message();
    // The page reads an answer that did not move the version as unconfirmed.
    EXPECT_EQ(same.data()["version"], version);
    EXPECT_EQ(same.data()["read_receipts_enabled"], true);
}

TEST_F(StandinChatGroupSettings, AGroupNameIsCountedInCharactersAsTheClientCountsThem)
{
    // A family emoji is one character of several code units.
    const std::string family =
        "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
    // Thirty of these emoji take 30 * 18 = 540 bytes and still count as 30 characters, the longest
    // name allowed. A count of bytes or code units would refuse them.
    std::string thirty;
    for (int i = 0; i < 30; ++i)
        thirty += family;
    const HttpResult fits =
        call(kStarPhone, {"PATCH", groupPath(), json{{"name", thirty}}, {}, groupVersion(), {}});
    EXPECT_EQ(fits.status, 200) << fits.message();
    // groupVersion() is asked again because the accepted rename moved the version. With the old
    // one the refusal would be a 409 and would say nothing about the 31st character.
    const HttpResult over =
        call(kStarPhone,
             {"PATCH", groupPath(), json{{"name", thirty + family}}, {}, groupVersion(), {}});
    EXPECT_EQ(over.status, 400);
}

} // namespace
