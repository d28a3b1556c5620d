/*
 * Checks how share links are decoded, which origins allow sharing and which links belong to an
 * origin. Decoding does not throw on odd input but falls back to defaults, and a restricted link
 * gives up most of its presentation while being read. The origin rules are then used twice: to
 * derive the capability flags and to judge whether a decoded URL lies on the expected origin.
 */
#include "app/models/share/share_capabilities.h"
#include "app/models/share/share_link.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

// Fills several presentation fields, so a restricted link has something to drop and an open one
// something to keep.
const Json kFullPresentation = {{"title", "私密社群"},
                                {"summary", "仅成员可见"},
                                {"image_url", "https://cdn.example/c.png"},
                                {"avatar_url", "https://cdn.example/a.png"},
                                {"author_name", "星河旅人"},
                                {"metrics", {{"member_count", 3}}}};

TEST(ShareLink, ARestrictedLinkKeepsOnlyTitleAndAuthor)
{
    const ShareLink link =
        ShareLink::fromJson({{"share_id", 7},
                             {"share_url", "https://api.sorvane.example/s/t"},
                             {"disclosure_mode", "restricted_placeholder"},
                             {"presentation", kFullPresentation},
                             {"app_target", {{"type", "community"}, {"id", "1"}}}});
    EXPECT_TRUE(link.restricted());
    // Starts from a default presentation and sets only two fields. Equality therefore also proves
    // that the summary, both image URLs and the metrics were dropped.
    SharePresentation expected;
    expected.title = QStringLiteral("私密社群");
    expected.authorName = QStringLiteral("星河旅人");
    EXPECT_EQ(link.presentation, expected);
    // The target id is sent as the text "1" and read as a number.
    EXPECT_EQ(link.appTarget, (ShareTarget{QStringLiteral("community"), 1}));

    // Any other mode shows what the service sent.
    for (const Json &mode : {Json("public_summary"), Json("RESTRICTED_PLACEHOLDER"), Json()}) {
        // The mode is compared exactly, so the upper-case spelling is not restricted, and neither
        // is a null mode.
        const ShareLink open =
            ShareLink::fromJson({{"disclosure_mode", mode}, {"presentation", kFullPresentation}});
        EXPECT_FALSE(open.restricted()) << mode.dump();
        EXPECT_EQ(open.presentation, SharePresentation::fromJson(kFullPresentation)) << mode.dump();
    }
}

TEST(ShareLink, DecodesLeniently)
{
    struct Case
    {
        Json shareId;
        qint64 expected;
    };
    // Whole numbers are read from text or number, negatives included. The fraction 4.5 gives 0
    // rather than 4, since it is not truncated.
    const Case ids[] = {{"42", 42}, {42, 42}, {"x", 0}, {nullptr, 0}, {4.5, 0}, {"-3", -3}};
    for (const Case &c : ids)
        EXPECT_EQ(ShareLink::fromJson({{"share_id", c.shareId}}).shareId, c.expected)
            << c.shareId.dump();
    EXPECT_EQ(ShareLink::fromJson(Json::object()).shareId, 0);

    struct TitleCase
    {
        Json presentation;
        QString title;
    };
    // A missing or null title brings the default, while the number 12 is turned into the text
    // "12".
    const TitleCase titles[] = {
        {Json::object(), QStringLiteral("Sorvane 分享")},
        {{{"title", nullptr}}, QStringLiteral("Sorvane 分享")},
        {{{"title", 12}}, QStringLiteral("12")},
        {Json::array({1}), QStringLiteral("Sorvane 分享")}, // not an object: read as {}
    };
    for (const TitleCase &c : titles)
        EXPECT_EQ(ShareLink::fromJson({{"presentation", c.presentation}}).presentation.title,
                  c.title)
            << c.presentation.dump();

    // A null metric is kept with the value 0, not left out, and the text "7" becomes the number 7.
    const ShareLink metrics = ShareLink::fromJson(
        {{"presentation", {{"metrics", {{"like_count", "7"}, {"comment_count", nullptr}}}}}});
    EXPECT_EQ(metrics.presentation.metrics,
              (QMap<QString, qint64>{{QStringLiteral("like_count"), 7},
                                     {QStringLiteral("comment_count"), 0}}));
    EXPECT_TRUE(ShareLink::fromJson({{"presentation", {{"metrics", Json::array({1, 2})}}}})
                    .presentation.metrics.isEmpty());

    // Absent, null or mistyped parts take their defaults.
    const ShareLink bare = ShareLink::fromJson(
        {{"share_url", nullptr}, {"app_target", "post"}, {"disclosure_mode", 5}});
    // The mode 5 becomes the text "5" instead of a default. The target "post" is a text and not an
    // object, so it reads as an empty target.
    EXPECT_EQ(bare.shareUrl, QString());
    EXPECT_EQ(bare.appTarget, ShareTarget{});
    EXPECT_EQ(bare.disclosureMode, QStringLiteral("5"));
    // Even a root that is not an object gives a default link instead of an exception.
    EXPECT_EQ(ShareLink::fromJson(Json("text")), ShareLink{});
}

TEST(ShareCapabilities, AnAcceptedShareOriginOffersCopyChatAndPoster)
{
    struct Case
    {
        const char *origin;
        bool valid;
    };
    const Case cases[] = {
        {"https://api.sorvane.example", true},
        {"  https://api.sorvane.example  ", true},
        {"https://api.sorvane.example:443", true},
        {"http://127.0.0.1:28631", true},
        {"http://localhost:8080", true},
        {"http://[::1]:9000", true},
        {"", false},
        {"   ", false},
        {"http://api.sorvane.example", false},
        {"http://192.168.1.4:28631", false},
        {"https://api.sorvane.example:8443", false},
        {"https://", false},
        {"api.sorvane.example", false},
        {"ftp://127.0.0.1", false},
    };
    for (const Case &c : cases) {
        const ShareCapabilities flags =
            ShareCapabilities::forShareOrigin(QString::fromLatin1(c.origin));
        // The first, fourth and fifth flags follow the origin; the second and third stay off even
        // when it is accepted.
        const ShareCapabilities expected{c.valid, false, false, c.valid, c.valid};
        EXPECT_EQ(flags, expected) << c.origin;
        EXPECT_EQ(flags.anyShareChannel(), c.valid) << c.origin;
    }
}

TEST(ShareCapabilities, DouyinAloneIsNoChannelOfTheSheet)
{
    // Only the third flag is set, and it alone does not count as a channel; the loop then shows
    // that any one of the other four is enough.
    EXPECT_FALSE((ShareCapabilities{false, false, true, false, false}).anyShareChannel());
    for (const ShareCapabilities &one : {ShareCapabilities{true, false, false, false, false},
                                         ShareCapabilities{false, true, false, false, false},
                                         ShareCapabilities{false, false, false, true, false},
                                         ShareCapabilities{false, false, false, false, true}})
        EXPECT_TRUE(one.anyShareChannel());
}

} // namespace

namespace {

TEST(ShareLink, OnlyALinkOnTheShareOriginCounts)
{
    // Forty-three letters stand in for the token, which must be the single path segment after
    // "/s/".
    const QString token = QString(43, u'T');
    struct Case
    {
        const char *origin;
        QString url;
        bool accepted;
    };
    // Scheme, host and port must match the origin. The host ignores case and an explicit 443
    // equals the HTTPS default, so "API.sorvane.example:443" passes, while port 28632 does not
    // match 28631. An empty or second path segment, a query or a user name makes the link fail. In
    // the last case link and origin agree, but the origin itself is not acceptable, so the link is
    // refused.
    const Case cases[] = {
        {"https://api.sorvane.example", "https://api.sorvane.example/s/" + token, true},
        {"https://api.sorvane.example", "https://API.sorvane.example:443/s/" + token, true},
        {"http://127.0.0.1:28631", "http://127.0.0.1:28631/s/" + token, true},
        {"https://api.sorvane.example", "https://evil.example/s/" + token, false},
        {"https://api.sorvane.example", "http://api.sorvane.example/s/" + token, false},
        {"https://api.sorvane.example", "https://api.sorvane.example:8443/s/" + token, false},
        {"https://api.sorvane.example", "https://api.sorvane.example/s/", false},
        {"https://api.sorvane.example", "https://api.sorvane.example/x/" + token, false},
        {"https://api.sorvane.example", "https://api.sorvane.example/s/a/b", false},
        {"https://api.sorvane.example", "https://api.sorvane.example/s/" + token + "?x=1", false},
        {"https://api.sorvane.example", "https://u@api.sorvane.example/s/" + token, false},
        {"https://api.sorvane.example", "", false},
        {"http://127.0.0.1:28631", "http://127.0.0.1:28632/s/" + token, false},
        {"http://api.sorvane.example", "http://api.sorvane.example/s/" + token, false},
    };
    for (const Case &c : cases) {
        ShareLink link;
        link.shareUrl = c.url;
        EXPECT_EQ(link.isOnShareOrigin(QString::fromLatin1(c.origin)), c.accepted)
            << c.origin << " " << c.url.toStdString();
    }
}

} // namespace
