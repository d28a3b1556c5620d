#include "tests/standin/standin_social_fixture.h"
#include "report/reports.h"

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

// Sixty-four lower-case hex digits. One constant serves each reference because send() puts the
// same text into every message.
const std::string kDigest = "2d711642b726b04401627ca9fbac32f5c8530fb1903cc4db02258717921a4881";

class StandinReports : public StandinSocial
{
protected:
    // A text `from` sends to a person or to a group; its stored form.
    json send(const QString &from, const QString &toPhone, const QString &groupId = {})
    {
        SimOutgoingMessage m;
        m.sender = imIdOf(from);
        // An empty group id makes this a private message. With a group id toPhone is ignored,
        // which is why the group calls pass {} for it.
        if (groupId.isEmpty())
            m.receiver = imIdOf(toPhone);
        else
            m.groupId = groupId;
        m.elements.push_back(simTextElement(QStringLiteral("加我领红包")));
        const SimReply reply = server->imService().sendMessageAs(m);
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot be
        // used in a function that returns json.
        EXPECT_EQ(reply.code, 0) << reply.desc.toStdString();
        return reply.data["message"];
    }

    // The reference the client builds for a stored message.
    json refOf(const json &stored)
    {
        // Taken from the stored message and not from the caller, so the reference names the sender
        // as the IM service recorded it.
        const std::string sender = stored["message_sender"];
        json ref{{"provider_message_id", stored["message_msg_id"]},
                 {"sender_im_user_id", sender},
                 {"content_type", "text"},
                 {"content_hash", kDigest},
                 {"sent_at", "2026-01-02T03:04:05.000Z"},
                 {"display_text", "加我领红包"}};
        // The default covers a message stored without a group id, so a missing id and an empty one
        // both lead to the private form below.
        const std::string group = stored.value("message_group_id", std::string());
        if (group.empty()) {
            // The receiver's view of a private chat: the other side is the sender, so the key is
            // "c2c:" and the sender's id. The first test looks for this string in the stored
            // report.
            ref["conversation_key"] = "c2c:" + sender;
        } else {
            ref["conversation_key"] = "group:" + group;
            ref["provider_group_id"] = group;
            // Copied as it is stored, so it keeps its JSON type. The table below shows that the
            // text "1" is refused here.
            ref["provider_message_sequence"] = stored["message_seq"];
        }
        return ref;
    }

    // The default argument is evaluated anew on each call, so two reports without an explicit key
    // count as two different requests. Pass a key to repeat one.
    HttpResult report(const QString &phone, const json &body, const QString &key = newKey())
    {
        return call(phone, {"POST", "/api/v1/reports", body, key, {}, {}});
    }

    // Leaves out target_id on purpose: a message is named by its reference alone, and a body that
    // carries both is refused with 400.
    static json messageReport(const json &ref)
    {
        return json{
            {"target_type", "im_message"}, {"reason_code", "fraud"}, {"im_message_ref", ref}};
    }
};

TEST_F(StandinReports, AReceivedMessageIsReportedByItsDescription)
{
    const json privateText = send(kMomoPhone, kStarPhone);
    const HttpResult filed = report(kStarPhone, messageReport(refOf(privateText)));
    ASSERT_EQ(filed.status, 200) << filed.body.toStdString();
    // Reads the record from the world itself, because the answer only gives the id and the test
    // wants to see what was kept.
    const auto stored = world().social.reports.find(filed.data()["id"].get<qint64>());
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->targetType, QStringLiteral("im_message"));
    ASSERT_TRUE(stored->imMessageRef.has_value());
    EXPECT_TRUE(stored->imMessageRef->contains(QStringLiteral("c2c:") + imIdOf(kMomoPhone)));

    const json groupText = send(kMomoPhone, {}, standin::kDemoHikeGroupId);
    EXPECT_EQ(report(kMaplePhone, messageReport(refOf(groupText))).status, 200)
        << "a member of the group saw it";
}

TEST_F(StandinReports, TheDescriptionMustBeWholeAndMatchTheMessage)
{
    const json privateText = send(kMomoPhone, kStarPhone);
    const json groupText = send(kMomoPhone, {}, standin::kDemoHikeGroupId);
    const json good = refOf(privateText);
    const json goodGroup = refOf(groupText);
    // Both helpers take the reference by value, so good and goodGroup stay whole and can be used
    // again in each row.
    const auto without = [](json ref, const char *key) {
        ref.erase(key);
        return ref;
    };
    // Works on either level: with(messageReport(good), ...) changes the report body, while
    // messageReport(with(good, ...)) changes the reference inside it.
    const auto with = [](json ref, const char *key, json value) {
        ref[key] = std::move(value);
        return ref;
    };
    // A row spoils one thing in an otherwise whole report, so its status can be traced to that one
    // change. A malformed or contradictory description gives 400; a well-formed one whose message
    // id is unknown gives 404.
    const struct
    {
        const char *what;
        json body;
        int status;
    } cases[] = {
        {"no reference", json{{"target_type", "im_message"}, {"reason_code", "spam"}}, 400},
        {"a target id as well", with(messageReport(good), "target_id", 3), 400},
        {"no message id", messageReport(without(good, "provider_message_id")), 400},
        {"no sender", messageReport(without(good, "sender_im_user_id")), 400},
        {"no digest", messageReport(without(good, "content_hash")), 400},
        {"an upper-case digest", messageReport(with(good, "content_hash", std::string(64, 'A'))),
         400},
        {"a file", messageReport(with(good, "content_type", "file")), 400},
        {"a time without zone", messageReport(with(good, "sent_at", "2026-01-02T03:04:05")), 400},
        {"a sequence as text", messageReport(with(goodGroup, "provider_message_sequence", "1")),
         400},
        {"another sequence", messageReport(with(goodGroup, "provider_message_sequence", 999)), 400},
        {"an http image", messageReport(with(good, "image_url", "http://x.example/a.png")), 400},
        {"someone else as sender", messageReport(with(good, "sender_im_user_id", "nobody")), 400},
        {"a group id on a private message",
         messageReport(with(good, "provider_group_id", "@TGS#x")), 400},
        {"an unknown message", messageReport(with(good, "provider_message_id", "nope")), 404},
        {"an unknown reason", with(messageReport(good), "reason_code", "rude"), 400},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(report(kStarPhone, c.body).status, c.status) << c.what;
    }
    // From here on the bodies are whole and the account changes. The first reference is the kind
    // its receiver may file, so these refusals depend on who is asking.
    EXPECT_EQ(report(kMaplePhone, messageReport(good)).status, 404)
        << "a private message someone else received";
    EXPECT_EQ(report(kMomoPhone, messageReport(good)).status, 404) << "the sender's own";
    EXPECT_EQ(report(kMomoPhone, messageReport(goodGroup)).status, 400) << "the sender's own";
    EXPECT_EQ(report(kQingPhone, messageReport(goodGroup)).status, 404) << "not in the group";
}

TEST_F(StandinReports, PostsCommentsAndCommunitiesAreNamedByAPositiveId)
{
    // Seeded ones: a post, the first comment, a community.
    const std::pair<const char *, qint64> seeded[] = {{"post", 12}, {"comment", 1}, {"community", 3}};
    for (const auto &[type, id] : seeded) {
        // Adds the type to a failure message, since the three checks below look the same for each
        // pass of the loop.
        SCOPED_TRACE(type);
        EXPECT_EQ(report(kStarPhone,
                         json{{"target_type", type}, {"target_id", id}, {"reason_code", "spam"}})
                      .status,
                  200);
        EXPECT_EQ(report(kStarPhone,
                         json{{"target_type", type}, {"target_id", 0}, {"reason_code", "spam"}})
                      .status,
                  400);
        // The text "12" is refused although 12 is a valid number: the JSON type is checked and the
        // value is not converted.
        EXPECT_EQ(report(kStarPhone,
                         json{{"target_type", type}, {"target_id", "12"}, {"reason_code", "spam"}})
                      .status,
                  400);
    }
    // The id is a positive number here, so the refusal comes from the type.
    EXPECT_EQ(report(kStarPhone,
                     json{{"target_type", "user"}, {"target_id", 12}, {"reason_code", "spam"}})
                  .status,
              400);
}

TEST_F(StandinReports, ARepeatedKeyAnswersTheFirstReportWithoutFilingAnother)
{
    const json body{{"target_type", "post"},
                    {"target_id", 8},
                    {"reason_code", "other"},
                    {"reason_note", " 一直刷屏 "}};
    // Shared by all the calls up to the changed report; the later ones with long notes use fresh
    // keys.
    const QString key = newKey();
    const HttpResult first = report(kStarPhone, body, key);
    ASSERT_EQ(first.status, 200);
    const HttpResult again = report(kStarPhone, body, key);
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(again.data(), first.data());
    const qint64 id = first.data()["id"].get<qint64>();
    // With ids given out in sequence, a second report would have taken id + 1. The check has to
    // come before the other account files below, because that report may take this very id.
    EXPECT_FALSE(world().social.reports.find(id + 1).has_value()) << "filed once";
    // The note was sent with a space at each end and is stored without them.
    EXPECT_EQ(world().social.reports.find(id)->reasonNote, QStringLiteral("一直刷屏"));

    EXPECT_EQ(report(kMomoPhone, body, key).status, 200) << "another account's own key";
    json changed = body;
    changed["reason_code"] = "spam";
    EXPECT_EQ(report(kStarPhone, changed, key).status, 409) << "the key with another report";

    // Five hundred characters as a person counts them, emoji included.
    json longNote = body;
    QString note;
    for (int i = 0; i < 500; ++i)
        note += QStringLiteral("👍🏽");
    // Each thumb is two code points, a hand and a skin tone, and takes four UTF-16 units. The note
    // is therefore 500 characters to a reader but 2000 by QString::size(), and a limit on size()
    // would refuse it.
    longNote["reason_note"] = note.toStdString();
    EXPECT_EQ(report(kStarPhone, longNote).status, 200);
    // One more letter makes 501 characters and tips the note over the limit.
    longNote["reason_note"] = (note + QStringLiteral("a")).toStdString();
    EXPECT_EQ(report(kStarPhone, longNote).status, 400);
}

} // namespace
