/*
 * Checks what the public share resolver and the web preview endpoint answer, and runs the answers
 * through the client's own models so that both sides are held to one format. The resolver is asked
 * with seeded tokens and without sign-in; web previews need a session. The last test takes the
 * share tables out of the database and restarts, to see them return while the accounts stay.
 */
#include "app/api/chat/web_page_preview_repository.h"
#include "app/models/chat/chat_share_preview.h"
#include "tests/standin/standin_fixture.h"
#include "world/seed.h"

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

using StandinShare = StandinFixture;

QString resolver(const QString &token)
{
    return QStringLiteral("/api/public/v1/shares/") + token;
}

TEST_F(StandinShare, TheResolverAnswersWhatTheAudienceMaySee)
{
    // Public: no sign-in needed.
    const HttpResult open = http->get(resolver(standin::demoPublicShareToken()));
    ASSERT_EQ(open.status, 200);
    const json &card = open.data();
    EXPECT_EQ(card["status"], "available");
    EXPECT_EQ(card["disclosure_mode"], "public_summary");
    EXPECT_EQ(card["app_target"], json({{"type", "post"}, {"id", "1"}}));
    EXPECT_EQ(card["presentation"]["metrics"]["like_count"], 12);
    // From the same JSON the client must reach the matching state, so a change of wording in the
    // service would be caught here.
    const ChatSharePreview preview = ChatSharePreview::fromJson(card);
    EXPECT_EQ(preview.state, ChatSharePreviewState::publicSummary);
    EXPECT_EQ(preview.presentation->title, QStringLiteral("周末城市漫步路线"));

    const HttpResult restricted = http->get(resolver(standin::demoRestrictedShareToken()));
    ASSERT_EQ(restricted.status, 200);
    // Compares the whole object: any further member, such as a summary or metrics, would fail the
    // test.
    EXPECT_EQ(restricted.data()["presentation"],
              json({{"title", "私密社群"}, {"author_name", "星河旅人"}}));
    EXPECT_EQ(ChatSharePreview::fromJson(restricted.data()).state,
              ChatSharePreviewState::restricted);

    const HttpResult expired = http->get(resolver(standin::demoExpiredShareToken()));
    ASSERT_EQ(expired.status, 200);
    // An expired link still answers 200, with its status and nothing else, so it gives away
    // nothing about its target. The client shows it as unavailable.
    EXPECT_EQ(expired.data(), json({{"status", "expired"}}));
    EXPECT_EQ(ChatSharePreview::fromJson(expired.data()).state, ChatSharePreviewState::unavailable);
}

TEST_F(StandinShare, TheResolverRefusesUnknownAndMalformedTokens)
{
    // Has the right length and characters, so it gets as far as the lookup and fails there with
    // 404.
    const HttpResult unknown = http->get(resolver(QString(43, u'z')));
    EXPECT_EQ(unknown.status, 404);
    EXPECT_EQ(unknown.code(), 40401);
    // One character short, one too long, and one of the right length once %2E is decoded to a dot,
    // which is not allowed in a token. All are refused for their form, with 400 and not 404.
    for (const QString &bad :
         {QString(42, u'z'), QString(44, u'z'), QString(42, u'z') + QStringLiteral("%2E")}) {
        const HttpResult result = http->get(resolver(bad));
        EXPECT_EQ(result.status, 400) << bad.toStdString();
        EXPECT_EQ(result.code(), 40001) << bad.toStdString();
    }
}

TEST_F(StandinShare, WebPreviewsComeFromThePagesTheStandinKnows)
{
    const SignedIn session = signIn(kCompletePhone);
    const auto preview = [&](const json &body) {
        return http->json("POST", QStringLiteral("/api/v1/chat/web-preview"), body,
                          session.accessToken);
    };
    const HttpResult known = preview({{"url", "https://news.example.com/articles/city-walk"}});
    ASSERT_EQ(known.status, 200);
    EXPECT_EQ(known.data()["status"], "available");
    const auto card = WebPagePreview::decode(known.data());
    ASSERT_TRUE(card);
    EXPECT_EQ(card->title, QStringLiteral("城市漫步正在流行"));

    const HttpResult unknown = preview({{"url", "https://elsewhere.example/page"}});
    ASSERT_EQ(unknown.status, 200);
    EXPECT_FALSE(WebPagePreview::decode(unknown.data()));

    // 18 characters of address and 2040 of path make 2058. The address is otherwise well formed,
    // so only its length can be refused.
    const std::string tooLong = "https://a.example/" + std::string(2040, 'a');
    // In turn: another scheme, no host, a user name before the host, too long, not a text, no url
    // at all, and a member that does not belong there.
    for (const json &bad :
         {json({{"url", "ftp://a.example/x"}}), json({{"url", "https:///x"}}),
          json({{"url", "https://me@a.example/"}}), json({{"url", tooLong}}), json({{"url", 5}}),
          json::object(), json({{"url", "https://a.example/"}, {"extra", 1}})}) {
        const HttpResult result = preview(bad);
        EXPECT_EQ(result.status, 400) << bad.dump().substr(0, 60);
        EXPECT_EQ(result.code(), 40001) << bad.dump().substr(0, 60);
    }

    EXPECT_EQ(http->json("POST", QStringLiteral("/api/v1/chat/web-preview"),
                         {{"url", "https://www.example.com/"}})
                  .status,
              401);
}

TEST_F(StandinShare, AnOlderWorldGainsTheShareTables)
{
    // Makes the database look like one from before these tables: they are dropped and the schema
    // version is set back. Without the lower user_version the restart would have no sign that an
    // upgrade is due.
    world().db().exec("DROP TABLE shares; DROP TABLE web_pages; PRAGMA user_version = 1;");
    restart();
    // Finding the seeded token shows that the tables were filled again and not merely created.
    EXPECT_TRUE(world().shares.byToken(standin::demoPublicShareToken()));
    EXPECT_TRUE(world().users.byPhone(kCompletePhone)); // the rest of the world is kept
    EXPECT_EQ(http->get(resolver(standin::demoPublicShareToken())).status, 200);
}

} // namespace
