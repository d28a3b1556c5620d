/*
 * Checks which links in chat text count as share links and yield a token. A text first goes
 * through the chat link parser, and the resulting link is then matched by
 * `ChatShareReference::fromLink` against an API origin passed in by the caller. The last test
 * checks the token rule on its own.
 */
#include "app/models/chat/chat_share_reference.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

const QString kOrigin = QStringLiteral("https://api.sorvane.example");
// One character short on purpose: the tests append `k` for a valid token and use the bare constant
// as the too-short one.
const QString kToken = QStringLiteral("abcdefghijABCDEFGHIJ0123456789_-abcdefghij"); // 42

// When the parser finds no link, the whole text is wrapped as one, so `fromLink` still has to
// judge it. Only the first link found is used.
ChatMessageLink link(const QString &text)
{
    const auto links = parseChatMessageLinks(text);
    return links.isEmpty() ? ChatMessageLink{0, int(text.size()), text, QUrl(text)} : links.first();
}

TEST(ChatShareReference, RecognisesShareLinksOfTheApiHostOnly)
{
    const QString token = kToken + QStringLiteral("k");
    // Stops the test if the constant was edited to another length, as the rows below would then
    // fail for a misleading reason.
    ASSERT_EQ(token.size(), 43);
    struct Case
    {
        QString text;
        bool share;
    };
    // The origin is compared by meaning, not by spelling: upper-case `API` and the explicit
    // default port 443 still match, while port 8443 or plain http does not. The path must be
    // exactly `/s/` and the token, so a trailing slash, query or fragment is refused.
    const Case cases[] = {
        {kOrigin + QStringLiteral("/s/") + token, true},
        {QStringLiteral("https://API.sorvane.example/s/") + token, true},
        {QStringLiteral("https://api.sorvane.example:443/s/") + token, true},
        {kOrigin + QStringLiteral("/s/") + kToken, false}, // 42 characters
        {kOrigin + QStringLiteral("/s/") + token + QStringLiteral("x"), false},
        {kOrigin + QStringLiteral("/s/") + token + QStringLiteral("/"), false},
        {QStringLiteral("https://evil.example/s/") + token, false},
        {QStringLiteral("http://api.sorvane.example/s/") + token, false},
        {QStringLiteral("https://api.sorvane.example:8443/s/") + token, false},
        {kOrigin + QStringLiteral("/s/") + token + QStringLiteral("?from=chat"), false},
        {kOrigin + QStringLiteral("/s/") + token + QStringLiteral("#x"), false},
        {kOrigin + QStringLiteral("/x/s/") + token, false},
    };
    for (const Case &c : cases) {
        const auto reference = ChatShareReference::fromLink(link(c.text), kOrigin);
        EXPECT_EQ(reference.has_value(), c.share) << c.text.toStdString();
        // Guards the dereference, since an expected share link that was not recognised leaves the
        // optional empty.
        if (reference && c.share) {
            EXPECT_EQ(reference->token, token);
        }
    }
}

TEST(ChatShareReference, NeedsAnApiOriginOfTheOneOriginRule)
{
    const QString token = kToken + QStringLiteral("k");
    // A local build's loopback stand-in is its own service, as it is.
    const auto local =
        ChatShareReference::fromLink(link(QStringLiteral("http://127.0.0.1:4000/s/") + token),
                                     QStringLiteral("http://127.0.0.1:4000"));
    ASSERT_TRUE(local);
    EXPECT_EQ(local->token, token);
    // The host is the same and only the port differs, 4001 against 4000.
    EXPECT_FALSE(
        ChatShareReference::fromLink(link(QStringLiteral("http://127.0.0.1:4001/s/") + token),
                                     QStringLiteral("http://127.0.0.1:4000")));
    // Plain http anywhere else is nobody's share origin.
    EXPECT_FALSE(
        ChatShareReference::fromLink(link(QStringLiteral("http://api.sorvane.example/s/") + token),
                                     QStringLiteral("http://api.sorvane.example")));
    EXPECT_FALSE(
        ChatShareReference::fromLink(link(kOrigin + QStringLiteral("/s/") + token), QString()));
}

TEST(ChatShareToken, IsFortyThreeUrlSafeCharacters)
{
    EXPECT_TRUE(isChatShareToken(QString(43, u'a')));
    EXPECT_FALSE(isChatShareToken(QString(42, u'a')));
    // This and the next string have the right length of 43, so the last character alone causes the
    // refusal. `é` is a letter, which shows that a Unicode letter test would accept too much.
    EXPECT_FALSE(isChatShareToken(QString(42, u'a') + QStringLiteral("=")));
    EXPECT_FALSE(isChatShareToken(QString(42, u'a') + QStringLiteral("é")));
}

} // namespace
