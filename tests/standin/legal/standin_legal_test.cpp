#include "framework/crypto/sha256.h"
#include "tests/standin/standin_fixture.h"

#include <QUuid>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

// A fresh id per call keeps uploads apart. A test that wants to repeat an upload has to keep the
// proof it built.
std::string eventId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

class StandinLegal : public StandinFixture
{
};

TEST_F(StandinLegal, ConsentUploadsAreAcceptedOnceAndListedNewestFirst)
{
    const SignedIn session = signIn(kNewcomerPhone);
    // Built once, outside the loop, so both posts carry the same event id. The second is answered
    // like the first but adds no record, which is why the history holds five items and not six.
    const json basic = proof(eventId());
    for (int i = 0; i < 2; ++i) {
        const HttpResult result =
            http->json("POST", "/api/v2/me/legal-consents", basic, session.accessToken);
        ASSERT_EQ(result.status, 200);
        EXPECT_EQ(result.data()["accepted"], true);
    }
    // This endpoint wraps the proof and names a scope; the scope comes back as the purpose of the
    // record.
    const HttpResult update = http->json(
        "POST", "/api/v2/me/legal-update-consents",
        {{"legal_proof", proof(eventId())}, {"scope", "diagnostic_feedback"}}, session.accessToken);
    EXPECT_EQ(update.data()["accepted"], true);

    const HttpResult history = http->get("/api/v2/me/legal-consents", session.accessToken);
    ASSERT_EQ(history.status, 200);
    const json &items = history.data()["items"];
    // The seeded three, the basic upload once, the update consent.
    ASSERT_EQ(items.size(), 5u);
    // The update was posted last, so it leads; the basic upload follows and the seeded three fill
    // places 2 to 4.
    EXPECT_EQ(items[0]["purpose"], "diagnostic_feedback");
    EXPECT_EQ(items[1]["event_id"], basic["event_id"]);
    // An empty cursor marks the last page.
    EXPECT_EQ(history.data()["next_cursor"], "");
    for (const json &item : items) {
        EXPECT_TRUE(QDateTime::fromString(QString::fromStdString(item["accepted_at"]), Qt::ISODate)
                        .isValid());
        ASSERT_EQ(item["documents"].size(), 2u);
        for (const json &document : item["documents"]) {
            EXPECT_TRUE(document["type"] == "privacy_policy" ||
                        document["type"] == "user_agreement");
            EXPECT_TRUE(document["revision"].is_string());
            // A SHA-256 digest is 32 bytes, so 64 characters in hex.
            EXPECT_EQ(document["sha256"].get<std::string>().size(), 64u);
        }
    }
}

TEST_F(StandinLegal, ConsentUploadsAreValidated)
{
    const SignedIn session = signIn(kCompletePhone);
    // Changes one member of an otherwise fresh proof, so a refusal points to that member. The new
    // event id keeps a case from passing as a repeat of another.
    auto with = [](const char *key, json value) {
        json p = proof(eventId());
        p[key] = std::move(value);
        return p;
    };
    json threeDocuments = proof(eventId());
    threeDocuments["documents"].push_back(threeDocuments["documents"][0]);
    json twice = proof(eventId());
    // The number of entries stays as it was; only a type changes.
    twice["documents"][1]["type"] = "privacy_policy";
    json upperDigest = proof(eventId());
    // Right length and valid hex digits, so the upper case alone is the reason to refuse it.
    upperDigest["documents"][0]["sha256"] = std::string(64, 'A');
    const json bad[] = {
        with("accepted", false),
        with("event_id", "not-a-uuid"),
        with("environment", "dev"),
        with("release_id", "a b"),
        with("documents", json::array()),
        threeDocuments,
        twice,
        upperDigest,
    };
    for (const json &body : bad) {
        SCOPED_TRACE(body.dump());
        EXPECT_EQ(http->json("POST", "/api/v2/me/legal-consents", body, session.accessToken).code(),
                  40001);
    }
    // The proof is a fresh one from the fixture, which leaves the scope as the reason for the
    // refusal.
    EXPECT_EQ(http->json("POST", "/api/v2/me/legal-update-consents",
                         {{"legal_proof", proof(eventId())}, {"scope", "marketing"}},
                         session.accessToken)
                  .code(),
              40001);
    // The body is good but no token is sent, so the code is 40101 and not the 40001 of a bad
    // field.
    EXPECT_EQ(http->json("POST", "/api/v2/me/legal-consents", proof(eventId())).code(), 40101);
}

TEST_F(StandinLegal, HistoryPagesByCursor)
{
    const SignedIn session = signIn(kCompletePhone);
    // 25 different events on top of the three seeded make 28 records: 20 on the first page and 8
    // on the second. The answers are not looked at here; a failed upload shows up in the second
    // count.
    for (int i = 0; i < 25; ++i)
        http->json("POST", "/api/v2/me/legal-consents", proof(eventId()), session.accessToken);
    const HttpResult first = http->get("/api/v2/me/legal-consents", session.accessToken);
    ASSERT_EQ(first.data()["items"].size(), 20u);
    const std::string cursor = first.data()["next_cursor"];
    // Needed before the next check, which an empty string would pass because its first character
    // reads as NUL.
    ASSERT_FALSE(cursor.empty());
    EXPECT_NE(cursor[0], '0');
    const HttpResult second = http->get(
        "/api/v2/me/legal-consents?before=" + QString::fromStdString(cursor), session.accessToken);
    EXPECT_EQ(second.data()["items"].size(), 8u); // 3 seeded + 25 uploaded
    EXPECT_EQ(second.data()["next_cursor"], "");
    // Zero, a leading zero, text and a negative number are refused as bad fields, not answered
    // with an empty page.
    for (const char *before : {"0", "01", "x", "-1"})
        EXPECT_EQ(http->get(QStringLiteral("/api/v2/me/legal-consents?before=") + before,
                            session.accessToken)
                      .code(),
                  40001);
}

// Every document of the seeded history is published under its revision with
// the digest the record names, so the client can verify it.
TEST_F(StandinLegal, HistoricalDocumentsMatchTheirRecords)
{
    const SignedIn session = signIn(kCompletePhone);
    const HttpResult history = http->get("/api/v2/me/legal-consents", session.accessToken);
    // With an empty history the loops below would check nothing and the test would still pass.
    ASSERT_FALSE(history.data()["items"].empty());
    for (const json &item : history.data()["items"]) {
        for (const json &document : item["documents"]) {
            const HttpResult html = http->get(
                "/legal/releases/" + QString::fromStdString(document["revision"]) + ".html");
            ASSERT_EQ(html.status, 200);
            EXPECT_TRUE(html.header("Content-Type")->startsWith("text/html"));
            // The digest covers the body exactly as served, so changing even a space in a
            // published page breaks the match with its record.
            EXPECT_EQ(Sha256::hex(html.body).toStdString(), document["sha256"]);
        }
    }
    EXPECT_EQ(http->get("/legal/releases/unknown-1.html").status, 404);
    // Decoded, the name reads ../standin.html. It is no release and gets the same 404 as an
    // unknown revision.
    EXPECT_EQ(http->get("/legal/releases/..%2Fstandin.html").status, 404);
    EXPECT_EQ(http->get("/legal/termination.html").status, 200);
}

TEST_F(StandinLegal, RemoteUpdatesAreListedForTheirReleaseAndPlatform)
{
    const auto list = [&](const QString &query) {
        return http->get(QStringLiteral("/api/v2/legal-updates") + query);
    };
    // Has to run before the publish below. No match is a 200 with an empty array, not an error.
    const HttpResult empty = list("?client_release_id=macos-1.0.3&platform=macos");
    ASSERT_EQ(empty.status, 200);
    EXPECT_EQ(empty.data()["updates"], json::array());

    OrderedJson update = OrderedJson::parse(R"({
        "schema_version": 1, "status": "approved", "platforms": ["macos"],
        "remote_update": {"sequence": 1, "requires_consent": false, "scope": "bootstrap",
                          "client_release_ids": ["macos-1.0.3"], "legal_version": 2}})");
    world().legalUpdates.publish(update);
    const HttpResult listed = list("?client_release_id=macos-1.0.3&platform=macos");
    ASSERT_EQ(listed.data()["updates"].size(), 1u);
    EXPECT_EQ(listed.data()["updates"][0]["remote_update"]["sequence"], 1);
    // A release or platform that merely does not match gives an empty list; a missing release or
    // an unknown platform is refused with 40001.
    EXPECT_TRUE(list("?client_release_id=other&platform=macos").data()["updates"].empty());
    EXPECT_TRUE(list("?client_release_id=macos-1.0.3&platform=ios").data()["updates"].empty());
    EXPECT_EQ(list("?platform=macos").code(), 40001);
    EXPECT_EQ(list("?client_release_id=macos-1.0.3&platform=beos").code(), 40001);
}

} // namespace
