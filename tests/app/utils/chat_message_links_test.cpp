/*
 * Tests the search for links in a chat message and the check that decides whether one string is an
 * acceptable web address. The search has a single parameterised test body, and each suite below
 * feeds it messages on one theme together with the links expected in them. A found link carries
 * its position, the text as the writer typed it and a normalised address. An empty list means that
 * the message stays plain text.
 */
#include "app/utils/chat_message_links.h"

#include <gtest/gtest.h>

namespace orvat {
namespace {

// start counts UTF-16 units, as QString does, so an emoji such as 😀 takes two. The end is not
// stored, since the test derives it from start and the length of text. uri is the fully
// percent-encoded form, which can differ from text.
struct Found
{
    int start;
    QString text;
    QString uri;
};

struct LinkCase
{
    QString message;
    std::vector<Found> expected;
};

// gtest finds this overload by the argument's type and prints the message for a case instead of
// its raw bytes.
void PrintTo(const LinkCase &c, std::ostream *os)
{
    *os << c.message.toStdString();
}

class ParseChatMessageLinks : public ::testing::TestWithParam<LinkCase>
{
};

TEST_P(ParseChatMessageLinks, FindsTheExpectedLinks)
{
    const auto &c = GetParam();
    const auto links = parseChatMessageLinks(c.message);
    // Fatal on purpose: the loop below indexes links by the expected positions and would run past
    // the end of a shorter list.
    ASSERT_EQ(links.size(), qsizetype(c.expected.size()));
    for (size_t i = 0; i < c.expected.size(); ++i) {
        const auto &want = c.expected[i];
        const auto &got = links.at(qsizetype(i));
        EXPECT_EQ(got.start, want.start);
        // The end is exclusive, one past the last unit of the link.
        EXPECT_EQ(got.end, want.start + want.text.size());
        EXPECT_EQ(got.text, want.text);
        // Ties the offsets to the message: whatever trimming does to the text, it must do to the
        // end as well.
        EXPECT_EQ(c.message.mid(got.start, got.end - got.start), got.text);
        EXPECT_EQ(got.uri.toString(QUrl::FullyEncoded), want.uri);
    }
}

INSTANTIATE_TEST_SUITE_P(
    TrailingPunctuation, ParseChatMessageLinks,
    ::testing::Values(LinkCase{QStringLiteral("看 https://a.com/x."),
                               {{2, "https://a.com/x", "https://a.com/x"}}},
                      LinkCase{QStringLiteral("看 https://a.com/x,"),
                               {{2, "https://a.com/x", "https://a.com/x"}}},
                      LinkCase{QStringLiteral("看 https://a.com/x!"),
                               {{2, "https://a.com/x", "https://a.com/x"}}},
                      LinkCase{QStringLiteral("看 https://a.com/x;"),
                               {{2, "https://a.com/x", "https://a.com/x"}}},
                      LinkCase{QStringLiteral("看 https://a.com/x:"),
                               {{2, "https://a.com/x", "https://a.com/x"}}},
                      LinkCase{QStringLiteral("https://a.com/x.,!;:"),
                               {{0, "https://a.com/x", "https://a.com/x"}}},
                      // With a query or fragment, trailing punctuation may be part of it.
                      LinkCase{QStringLiteral("https://a.com/s?q=a."),
                               {{0, "https://a.com/s?q=a.", "https://a.com/s?q=a."}}},
                      LinkCase{QStringLiteral("https://a.com/p#top!"),
                               {{0, "https://a.com/p#top!", "https://a.com/p#top!"}}}));

INSTANTIATE_TEST_SUITE_P(
    Brackets, ParseChatMessageLinks,
    ::testing::Values(
        LinkCase{QStringLiteral("(见 https://a.com/x)"),
                 {{3, "https://a.com/x", "https://a.com/x"}}},
        LinkCase{QStringLiteral("https://w.org/Foo_(bar)"),
                 {{0, "https://w.org/Foo_(bar)", "https://w.org/Foo_(bar)"}}},
        LinkCase{QStringLiteral("(https://w.org/Foo_(bar))"),
                 {{1, "https://w.org/Foo_(bar)", "https://w.org/Foo_(bar)"}}},
        LinkCase{QStringLiteral("[https://a.com/x]"), {{1, "https://a.com/x", "https://a.com/x"}}},
        LinkCase{QStringLiteral("{https://a.com/x}."), {{1, "https://a.com/x", "https://a.com/x"}}},
        // Surplus is counted once over the untrimmed match: "x)." loses both.
        LinkCase{QStringLiteral("(https://a.com/x)."),
                 {{1, "https://a.com/x", "https://a.com/x"}}}));

// Full-width punctuation and brackets, quotes, an angle bracket and blanks, including the
// ideographic and the no-break space, end a link where they stand. A Han letter does not: 路 stays
// in the text and is percent-encoded in the address. In that last message the emoji takes units 0
// and 1 and the first link runs from 3 to 16, so the blank, 和 and another blank put the second one
// at 19.
INSTANTIATE_TEST_SUITE_P(
    WhereLinksEnd, ParseChatMessageLinks,
    ::testing::Values(
        LinkCase{QStringLiteral("链接：https://a.com/x，谢谢"),
                 {{3, "https://a.com/x", "https://a.com/x"}}},
        LinkCase{QStringLiteral("（https://a.com/x）"),
                 {{1, "https://a.com/x", "https://a.com/x"}}},
        LinkCase{QStringLiteral("【https://a.com/x】"),
                 {{1, "https://a.com/x", "https://a.com/x"}}},
        LinkCase{
            QStringLiteral("「https://a.com/x」『https://b.com』"),
            {{1, "https://a.com/x", "https://a.com/x"}, {18, "https://b.com", "https://b.com"}}},
        LinkCase{QStringLiteral("https://a.com/x。好！"),
                 {{0, "https://a.com/x", "https://a.com/x"}}},
        LinkCase{QStringLiteral("https://a.com/x<b>"), {{0, "https://a.com/x", "https://a.com/x"}}},
        LinkCase{QStringLiteral("'https://a.com/x'"), {{1, "https://a.com/x", "https://a.com/x"}}},
        LinkCase{QStringLiteral("\"https://a.com/x\""),
                 {{1, "https://a.com/x", "https://a.com/x"}}},
        LinkCase{QStringLiteral("https://a.com/x\u3000下一句"),
                 {{0, "https://a.com/x", "https://a.com/x"}}},
        LinkCase{QStringLiteral("https://a.com/x\u00A0y"),
                 {{0, "https://a.com/x", "https://a.com/x"}}},
        LinkCase{QStringLiteral("https://a.com/x\ny"), {{0, "https://a.com/x", "https://a.com/x"}}},
        LinkCase{QStringLiteral("😀 https://a.com 和 http://b.cn/路"),
                 {{3, "https://a.com", "https://a.com"},
                  {19, "http://b.cn/路", "http://b.cn/%E8%B7%AF"}}}));

INSTANTIATE_TEST_SUITE_P(
    GluedToPrecedingText, ParseChatMessageLinks,
    ::testing::Values(
        LinkCase{QStringLiteral("abchttps://a.com"), {}},
        LinkCase{QStringLiteral("1https://a.com"), {}},
        LinkCase{QStringLiteral("_https://a.com"), {}},
        LinkCase{QStringLiteral("me@www.a.com"), {}}, LinkCase{QStringLiteral("/www.a.com"), {}},
        LinkCase{QStringLiteral("x:https://a.com"), {}},
        LinkCase{QStringLiteral("sub.www.a.com"), {}},
        // The skipped match is not searched again for a later start.
        LinkCase{QStringLiteral("xhttps://a.com/https://b.com"), {}},
        // Non-ASCII letters do not glue.
        LinkCase{QStringLiteral("看https://a.com"), {{1, "https://a.com", "https://a.com"}}},
        LinkCase{QStringLiteral("é www.a.com"), {{2, "www.a.com", "https://www.a.com"}}}));

INSTANTIATE_TEST_SUITE_P(
    SchemesAndCase, ParseChatMessageLinks,
    ::testing::Values(LinkCase{QStringLiteral("去 www.example.com/p 看"),
                               {{2, "www.example.com/p", "https://www.example.com/p"}}},
                      LinkCase{QStringLiteral("HTTPS://EXAMPLE.COM/A"),
                               {{0, "HTTPS://EXAMPLE.COM/A", "https://example.com/A"}}},
                      LinkCase{QStringLiteral("WWW.Example.com"),
                               {{0, "WWW.Example.com", "https://www.example.com"}}},
                      LinkCase{QStringLiteral("http://a.com:8080/x"),
                               {{0, "http://a.com:8080/x", "http://a.com:8080/x"}}},
                      LinkCase{QStringLiteral("https://[::1]:8443/x"),
                               {{0, "https://[::1]:8443/x", "https://[::1]:8443/x"}}},
                      LinkCase{QStringLiteral("ftp://a.com www."), {}}));

INSTANTIATE_TEST_SUITE_P(UnsafeLinksStayPlainText, ParseChatMessageLinks,
                         ::testing::Values(LinkCase{QStringLiteral("https://user:pw@a.com/x"), {}},
                                           LinkCase{QStringLiteral("https://a.com@evil.com"), {}},
                                           LinkCase{QStringLiteral("https://a.com:0/x"), {}},
                                           LinkCase{QStringLiteral("https://a.com:65536/x"), {}},
                                           LinkCase{QStringLiteral("https://a..com/x"), {}},
                                           LinkCase{QStringLiteral("https://-a.com/x"), {}},
                                           LinkCase{QStringLiteral("https://a-.com/x"), {}},
                                           LinkCase{QStringLiteral("https://a.com/\u200Bx"), {}},
                                           LinkCase{QStringLiteral("https://a.com/\u200Fx"), {}},
                                           LinkCase{QStringLiteral("https://a.com/\u202Etxt.exe"),
                                                    {}},
                                           LinkCase{QStringLiteral("https://a.com/\u2067x"), {}},
                                           LinkCase{QStringLiteral("https://a.com/\u0085x"), {}},
                                           LinkCase{QStringLiteral("https://a.com\\@evil.com"), {}},
                                           LinkCase{QStringLiteral("http://"), {}},
                                           LinkCase{QStringLiteral("https://."), {}}));

TEST(ChatWebUri, AcceptsOnlySafeWebAddresses)
{
    struct Case
    {
        QString text;
        std::optional<QString> expected;
    };
    // The string is judged as it stands, with no trimming: a blank in front, a tab behind or a
    // final dot refuses it. Ports run from 1 to 65535, and one that is written out is kept even if
    // it is the default, as with 443. A hyphen may stand inside a host label but not at its start.
    const Case cases[] = {
        {"", std::nullopt},
        {"https://a.com", "https://a.com"},
        {"http://a.com/p?q=1#f", "http://a.com/p?q=1#f"},
        {"HtTpS://a.com", "https://a.com"},
        {"www.a.com", "https://www.a.com"},
        {"Www.a.com/x", "https://www.a.com/x"},
        {"https://a.com:443", "https://a.com:443"},
        {"http://a.com:65535", "http://a.com:65535"},
        {"http://a.com:0", std::nullopt},
        {"ftp://a.com", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
        {"https:a.com", std::nullopt},
        {"https:///path", std::nullopt},
        {"https://user@a.com", std::nullopt},
        {" https://a.com", std::nullopt},
        {"https://a.com\t", std::nullopt},
        {"https://a.com/\x7F", std::nullopt},
        {"https://a.com/\u200D", std::nullopt},
        {"https://a.com/\u202A", std::nullopt},
        {"https://a.com/\u2069", std::nullopt},
        {"https://a.com\\x", std::nullopt},
        {"https://a.com.", std::nullopt},
        {"https://a.-b.com", std::nullopt},
        {"https://a-b.com", "https://a-b.com"},
        {"https://[2001:db8::1]/", "https://[2001:db8::1]/"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const auto uri = chatWebUri(c.text);
        // Fatal, because the comparison below dereferences the expected value, which is empty for
        // a refused address.
        ASSERT_EQ(uri.has_value(), c.expected.has_value());
        if (uri) {
            EXPECT_EQ(uri->toString(QUrl::FullyEncoded), *c.expected);
        }
    }
}

} // namespace
} // namespace orvat
