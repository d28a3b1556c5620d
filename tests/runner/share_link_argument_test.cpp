/*
 * Runs the share link functions against fixed tables of links and argument lists. A link text and
 * an origin go into parseShareLink, which answers with the accepted link or with nullopt.
 * shareLinkArgument takes the argument list and applies the same origin, and builtShareOrigin
 * supplies the origin that the build itself carries. The origin is a parameter in the first two
 * tests, so production and loopback rules are both exercised in one build. The tests share
 * constants and no mutable state, so their order does not matter.
 */
#include "runner/share_link_argument.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

// Mixes capitals, small letters, digits, underscore and hyphen, so one accepted link covers each
// of those character kinds in a token.
const QString kToken = QStringLiteral("AbCdEfGhIjKlMnOpQrStUvWxYz0123456789_-abcde");
const QString kProduction = QStringLiteral("https://api.sorvane.example");
const QString kLocal = QStringLiteral("http://127.0.0.1:28631");

struct Case
{
    const char *what;
    QString origin;
    QString text;
    // Holds the link in its normalised form when the text is accepted, which can differ from
    // `text`; nullopt means the text is refused.
    std::optional<QString> expected;
};

} // namespace

TEST(ShareLinkArgument, OnlyAShareLinkOfThisBuildsServicePasses)
{
    // The length cases below are built from this constant: one character chopped, one added, or
    // left(42) plus a dot. With another length they would no longer test what their names say.
    ASSERT_EQ(kToken.size(), 43);
    const QString production = kProduction + QStringLiteral("/s/") + kToken;
    const QString local = kLocal + QStringLiteral("/s/") + kToken;
    // Accepted rows with capitals or ":443" expect the plain production link back, so the result
    // is normalised and not an echo of the input. In the percent-encoded row, "%41" and 40 token
    // characters make 43 raw characters, so a plain count of the raw text would not refuse it. The
    // non-ASCII host begins with a letter that merely looks like a Latin "a".
    const Case cases[] = {
        {"production link", kProduction, production, production},
        {"scheme and host in capitals", kProduction,
         QStringLiteral("HTTPS://API.Sorvane.example/s/") + kToken, production},
        {"the default port spelt out", kProduction,
         QStringLiteral("https://api.sorvane.example:443/s/") + kToken, production},
        {"local build on loopback", kLocal, local, local},

        {"plain http on a public host", kProduction,
         QStringLiteral("http://api.sorvane.example/s/") + kToken, std::nullopt},
        {"another host", kProduction, QStringLiteral("https://evil.example/s/") + kToken,
         std::nullopt},
        {"a host that only starts like ours", kProduction,
         QStringLiteral("https://api.sorvane.example.evil.example/s/") + kToken, std::nullopt},
        {"another port", kProduction,
         QStringLiteral("https://api.sorvane.example:8443/s/") + kToken, std::nullopt},
        {"loopback, other port", kLocal, QStringLiteral("http://127.0.0.1:28632/s/") + kToken,
         std::nullopt},
        {"loopback, https instead of http", kLocal,
         QStringLiteral("https://127.0.0.1:28631/s/") + kToken, std::nullopt},
        {"loopback link for a production build", kProduction, local, std::nullopt},
        {"an origin that is not ours to trust", QStringLiteral("http://api.sorvane.example"),
         QStringLiteral("http://api.sorvane.example/s/") + kToken, std::nullopt},
        {"another scheme", kProduction, QStringLiteral("sorvane://api.sorvane.example/s/") + kToken,
         std::nullopt},
        {"file", kProduction, QStringLiteral("file:///s/") + kToken, std::nullopt},
        {"user information", kProduction,
         QStringLiteral("https://user@api.sorvane.example/s/") + kToken, std::nullopt},
        {"a query", kProduction, production + QStringLiteral("?from=x"), std::nullopt},
        {"an empty query", kProduction, production + QStringLiteral("?"), std::nullopt},
        {"a fragment", kProduction, production + QStringLiteral("#top"), std::nullopt},
        {"another path", kProduction, kProduction + QStringLiteral("/posts/") + kToken,
         std::nullopt},
        {"below the token", kProduction, production + QStringLiteral("/x"), std::nullopt},
        {"a trailing slash", kProduction, production + QStringLiteral("/"), std::nullopt},
        {"dot segments", kProduction, kProduction + QStringLiteral("/x/../s/") + kToken,
         std::nullopt},
        {"token one short", kProduction, production.chopped(1), std::nullopt},
        {"token one long", kProduction, production + QStringLiteral("a"), std::nullopt},
        {"token with a dot", kProduction,
         kProduction + QStringLiteral("/s/") + kToken.left(42) + QStringLiteral("."), std::nullopt},
        {"token percent-encoded", kProduction,
         kProduction + QStringLiteral("/s/%41") + kToken.left(40), std::nullopt},
        {"a space before", kProduction, QStringLiteral(" ") + production, std::nullopt},
        {"a newline after", kProduction, production + QStringLiteral("\n"), std::nullopt},
        {"non-ASCII host", kProduction, QStringLiteral("https://аpi.sorvane.example/s/") + kToken,
         std::nullopt},
        {"empty", kProduction, QString(), std::nullopt},
        {"not a URL", kProduction, QStringLiteral("--help"), std::nullopt},
        {"no configured origin", QString(), production, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(parseShareLink(c.text, c.origin), c.expected);
    }

    // The valid link is 73 characters long, so adding kShareLinkMaxLength more puts the text over
    // the limit whatever that constant is.
    EXPECT_EQ(
        parseShareLink(production + QString(kShareLinkMaxLength, QLatin1Char('a')), kProduction),
        std::nullopt);
}

TEST(ShareLinkArgument, TheLinkMustBeTheOneArgument)
{
    const QString link = kProduction + QStringLiteral("/s/") + kToken;
    // The list holds the arguments alone, without a program name. A second entry refuses the whole
    // list, even when it repeats the link or when a valid link stands beside an option.
    EXPECT_EQ(shareLinkArgument({link}, kProduction), link);
    EXPECT_EQ(shareLinkArgument({}, kProduction), std::nullopt);
    EXPECT_EQ(shareLinkArgument({link, link}, kProduction), std::nullopt);
    EXPECT_EQ(shareLinkArgument({QStringLiteral("--verbose"), link}, kProduction), std::nullopt);
    EXPECT_EQ(shareLinkArgument({link, QStringLiteral("--verbose")}, kProduction), std::nullopt);
}

TEST(ShareLinkArgument, TheBuildsOriginIsTheApiHostWithoutItsPath)
{
    const QString origin = builtShareOrigin();
    EXPECT_FALSE(origin.isEmpty());
    EXPECT_FALSE(origin.contains(QStringLiteral("/api")));
    // Getting the link back unchanged shows that the built origin is one the parser accepts and is
    // already in normalised form, with no capitals and no default port.
    EXPECT_EQ(shareLinkArgument({origin + QStringLiteral("/s/") + kToken}, origin),
              origin + QStringLiteral("/s/") + kToken);
}
