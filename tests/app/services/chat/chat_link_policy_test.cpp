/*
 * Settles which addresses a link policy counts as the app's own, which of them lead to a page
 * inside the app, and when a share link stands for the share its message carries. A policy is
 * built from an API address, a web address and a list of official hosts; being on the list does
 * not by itself make a host good for detail links. Share checks work on a parsed link, which the
 * tests obtain through onlyLink(). The last part repeats the checks with a loopback policy, for
 * which plain http and a port of its own are valid.
 */
#include "app/services/chat/chat_link_policy.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

const QString kToken = QString(43, u'T');

ChatLinkPolicy policy()
{
    // One host is listed in capitals. QUrl lowers the host of an address, so the policy has to
    // compare without regard to case for that entry to match.
    return ChatLinkPolicy(QStringLiteral("https://api.sorvane.example"),
                          QStringLiteral("https://www.sorvane.example/invite.html"),
                          {QStringLiteral("sorvane.example"), QStringLiteral("WWW.sorvane.example"),
                           QStringLiteral("api.sorvane.example")});
}

ChatMessageLink onlyLink(const QString &text)
{
    const auto links = parseChatMessageLinks(text);
    // Not fatal: with no link found, value(0) returns a default link, so the test goes on without
    // reading past the list.
    EXPECT_EQ(links.size(), 1) << text.toStdString();
    return links.value(0);
}

TEST(ChatLinkPolicy, OfficialHostsOnlyOverPlainHttps)
{
    struct Case
    {
        const char *address;
        bool official;
    };
    // A written port 443 equals no port at all. User names, other ports and http are refused, and
    // the whole host has to match, so neither an unlisted subdomain nor a longer host that starts
    // with an official one passes.
    const Case cases[] = {
        {"https://sorvane.example/a", true},
        {"https://WWW.sorvane.example", true},
        {"https://api.sorvane.example:443/x", true},
        {"https://me@api.sorvane.example/", false},
        {"https://api.sorvane.example:8443/", false},
        {"http://api.sorvane.example/", false},
        {"https://test.sorvane.example/", false},
        {"https://sorvane.example.evil.example/", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(policy().isOfficial(QUrl(QString::fromLatin1(c.address))), c.official)
            << c.address;
}

TEST(ChatLinkPolicy, DetailLinksOpenTheirPages)
{
    struct Case
    {
        const char *address;
        std::optional<QString> route;
    };
    // The page may stand in the path or in the fragment, but a fragment counts only when the path
    // is empty or "/" and there is no query. Ids run from 1 to 9007199254740991, which is 2^53 -
    // 1; one more is refused, as are 0 and a leading zero. Case, a trailing slash and a query also
    // matter, because the form has to be exact.
    const Case cases[] = {
        {"https://api.sorvane.example/posts/12", QStringLiteral("/posts/12")},
        {"https://www.sorvane.example/communities/5", QStringLiteral("/communities/5")},
        {"https://api.sorvane.example:443/creators/7", QStringLiteral("/creators/7")},
        {"https://api.sorvane.example/#/posts/12", QStringLiteral("/posts/12")},
        {"https://api.sorvane.example#/posts/12", QStringLiteral("/posts/12")},
        {"https://api.sorvane.example/creators/9007199254740991",
         QStringLiteral("/creators/9007199254740991")},
        {"https://api.sorvane.example/creators/9007199254740992", std::nullopt},
        {"https://api.sorvane.example/x#/posts/12", std::nullopt},
        {"https://api.sorvane.example:8443/posts/12", std::nullopt},
        {"https://api.sorvane.example/posts/012", std::nullopt},
        {"https://api.sorvane.example/posts/0", std::nullopt},
        {"https://api.sorvane.example/Posts/12", std::nullopt},
        {"https://api.sorvane.example/posts/12/", std::nullopt},
        {"https://api.sorvane.example/posts/12?from=chat", std::nullopt},
        {"https://api.sorvane.example/?x=1#/posts/12", std::nullopt},
        {"http://api.sorvane.example/posts/12", std::nullopt},
        {"https://u@api.sorvane.example/posts/12", std::nullopt},
        {"https://sorvane.example/posts/12", std::nullopt}, // official, but no detail origin
    };
    for (const Case &c : cases)
        EXPECT_EQ(policy().detailPath(QUrl(QString::fromLatin1(c.address))), c.route) << c.address;
}

ImMessage shareMessage(const QString &text)
{
    ImMessage m;
    m.providerMessageId = QStringLiteral("m1");
    m.kind = ImMessageKind::text;
    m.text = text;
    // The share is the same whatever the text says, so each test decides through the text whether
    // the message may use it.
    m.share = std::make_shared<const ImContentShare>(
        ImContentShare{QStringLiteral("community"), QStringLiteral("8"),
                       QStringLiteral("https://api.sorvane.example"), std::nullopt});
    return m;
}

TEST(ChatLinkPolicy, AMessageOfOneShareLinkCarriesItsShare)
{
    const QString url = QStringLiteral("https://api.sorvane.example/s/") + kToken;
    const ImMessage alone = shareMessage(QStringLiteral("  ") + url + QStringLiteral("\n"));
    EXPECT_EQ(policy().shareToken(onlyLink(url)), kToken);
    // Compares shared pointers, so the policy has to return the message's own share object, not an
    // equal copy.
    EXPECT_EQ(policy().contentShare(alone, onlyLink(alone.text)), alone.share);
    EXPECT_EQ(policy().contentSharePath(alone, onlyLink(alone.text)),
              QStringLiteral("/communities/8"));

    // Words beside the link are enough to detach the share, although the link itself is still a
    // share link.
    const ImMessage withWords = shareMessage(QStringLiteral("看看 ") + url);
    EXPECT_FALSE(policy().contentShare(withWords, onlyLink(withWords.text)));

    // Each copy breaks one condition: visibility, absence of mentions, the share's origin, the
    // form of its id ("08" has a leading zero) and the message kind. They are all paired with the
    // link of the valid message, so the message alone causes the refusal.
    ImMessage recalled = alone;
    recalled.visibility = ImMessageVisibility::recalled;
    ImMessage mentioning = alone;
    mentioning.mentions = {ImMentionEntity{1, QStringLiteral("u1"), QStringLiteral("a"), 0, 2}};
    ImMessage otherOrigin = alone;
    otherOrigin.share = std::make_shared<const ImContentShare>(
        ImContentShare{QStringLiteral("community"), QStringLiteral("8"),
                       QStringLiteral("https://www.sorvane.example"), std::nullopt});
    ImMessage invalidShare = alone;
    invalidShare.share = std::make_shared<const ImContentShare>(
        ImContentShare{QStringLiteral("community"), QStringLiteral("08"),
                       QStringLiteral("https://api.sorvane.example"), std::nullopt});
    ImMessage image = alone;
    image.kind = ImMessageKind::image;
    for (const ImMessage &m : {recalled, mentioning, otherOrigin, invalidShare, image}) {
        EXPECT_FALSE(policy().contentShare(m, onlyLink(alone.text)));
        EXPECT_FALSE(policy().contentSharePath(m, onlyLink(alone.text)));
    }

    // A link that is no share link carries nothing, even beside a share.
    const ImMessage detail = shareMessage(QStringLiteral("https://api.sorvane.example/posts/1"));
    // The message does carry a share, but the address has no share token.
    EXPECT_FALSE(policy().contentShare(detail, onlyLink(detail.text)));
}

} // namespace

namespace {

// As a local build configures it: the API and the web base on the stand-in.
ChatLinkPolicy loopbackPolicy()
{
    // API and web address have the same origin here, port included, and the host list names the
    // address without its port.
    return ChatLinkPolicy(QStringLiteral("http://127.0.0.1:28631"),
                          QStringLiteral("http://127.0.0.1:28631/invite.html"),
                          {QStringLiteral("127.0.0.1")});
}

TEST(ChatLinkPolicy, ALocalBuildKnowsItsOwnLoopbackLinks)
{
    const ChatLinkPolicy local = loopbackPolicy();
    EXPECT_EQ(local.detailPath(QUrl(QStringLiteral("http://127.0.0.1:28631/posts/12"))),
              QStringLiteral("/posts/12"));
    // The origin has to match literally: another port is refused, and so is "localhost", even
    // though it commonly names the same machine.
    EXPECT_FALSE(local.detailPath(QUrl(QStringLiteral("http://127.0.0.1:9999/posts/12"))));
    EXPECT_FALSE(local.detailPath(QUrl(QStringLiteral("http://localhost:28631/posts/12"))));
    EXPECT_TRUE(local.isOfficial(QUrl(QStringLiteral("http://127.0.0.1:28631/a"))));

    const QString url = QStringLiteral("http://127.0.0.1:28631/s/") + kToken;
    EXPECT_EQ(local.shareToken(onlyLink(url)), kToken);
    // Differs from the accepted link by one in the port.
    EXPECT_FALSE(local.shareToken(onlyLink(QStringLiteral("http://127.0.0.1:28632/s/") + kToken)));

    // A production policy still wants https on 443 for everything it owns.
    EXPECT_FALSE(
        policy().shareToken(onlyLink(QStringLiteral("http://api.sorvane.example/s/") + kToken)));
    EXPECT_FALSE(policy().shareToken(
        onlyLink(QStringLiteral("https://api.sorvane.example:8443/s/") + kToken)));
    EXPECT_FALSE(policy().isOfficial(QUrl(QStringLiteral("http://127.0.0.1:28631/a"))));

    // An http API origin that is not on this machine is nobody's share origin.
    const ChatLinkPolicy plainHttp(QStringLiteral("http://api.sorvane.example"),
                                   QStringLiteral("http://www.sorvane.example/invite.html"),
                                   {QStringLiteral("api.sorvane.example")});
    // The policy is asked about the very origin it was configured with and still refuses. Plain
    // http is accepted for the loopback address, not for whatever host the configuration names.
    EXPECT_FALSE(
        plainHttp.shareToken(onlyLink(QStringLiteral("http://api.sorvane.example/s/") + kToken)));
    EXPECT_FALSE(plainHttp.detailPath(QUrl(QStringLiteral("http://api.sorvane.example/posts/1"))));
    EXPECT_FALSE(plainHttp.isOfficial(QUrl(QStringLiteral("http://api.sorvane.example/"))));
}

} // namespace
