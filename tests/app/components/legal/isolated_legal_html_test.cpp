/*
 * Feeds small HTML snippets to isolatedLegalHtml and compares the whole returned string, so a lost
 * space or a changed quote fails as surely as a wrong link. The first test covers href attributes,
 * the second the policy written at the head tag. The expected policy text comes from
 * legalContentSecurityPolicy itself, and two separate checks then pin how that text begins and
 * ends.
 */
#include "app/components/legal/isolated_legal_html.h"

#include <gtest/gtest.h>

using namespace orvat;

TEST(IsolatedLegalHtml, KeepsOnlyLinksInsideTheDocument)
{
    struct Case
    {
        const char *name;
        QString html;
        QString isolated;
    };
    // An href stays, quotes and all, when its value starts with #. Otherwise the attribute goes
    // while the space before it, the element and its text remain. Each value is judged alone: with
    // several links, #a and #c survive and b.html between them is dropped. An empty value is
    // dropped too.
    const std::vector<Case> cases = {
        {"anchor, double quotes", R"(<a href="#rights">权利</a>)", R"(<a href="#rights">权利</a>)"},
        {"anchor, single quotes", R"(<a href='#top'>回到开头</a>)",
         R"(<a href='#top'>回到开头</a>)"},
        {"anchor, unquoted", R"(<a href=#top>上</a>)", R"(<a href=#top>上</a>)"},
        {"web address", R"(<a href="https://evil.example/x">x</a>)", R"(<a >x</a>)"},
        {"mail address", R"(<a class="m" href='mailto:privacy@sorvane.example'>邮件</a>)",
         R"(<a class="m" >邮件</a>)"},
        {"capitals, spaces round =", R"(<A HREF = "http://x.example">x</A>)", R"(<A >x</A>)"},
        {"mixed case name", "<a hReF=\"javascript:alert(1)\">x</a>", "<a >x</a>"},
        {"unquoted address", R"(<a href=http://x.example/p?q=1>x</a>)", R"(<a >x</a>)"},
        {"relative path", R"(<link rel="stylesheet" href="style.css">)",
         R"(<link rel="stylesheet" >)"},
        {"empty value", R"(<a href="">x</a>)", R"(<a >x</a>)"},
        {"several", R"(<a href="#a">a</a><a href="b.html">b</a><a href='#c'>c</a>)",
         R"(<a href="#a">a</a><a >b</a><a href='#c'>c</a>)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isolatedLegalHtml(c.html), c.isolated) << c.name;
}

TEST(IsolatedLegalHtml, PutsThePolicyRightAfterTheFirstHeadTag)
{
    // The head tag belongs to the expected text because the function rewrites it: a capital HEAD
    // with lang="zh" comes out as a plain lower-case head tag without the attribute, followed by
    // the meta tag.
    const QString policy = QStringLiteral("<head><meta http-equiv=\"Content-Security-Policy\" "
                                          "content=\"") +
                           legalContentSecurityPolicy() + QStringLiteral("\">");
    struct Case
    {
        const char *name;
        QString html;
        QString isolated;
    };
    const std::vector<Case> cases = {
        {"plain", "<html><head><title>t</title></head></html>",
         "<html>" + policy + "<title>t</title></head></html>"},
        {"capitals with attributes", R"(<HTML><HEAD lang="zh"><TITLE>t</TITLE></HEAD></HTML>)",
         "<HTML>" + policy + "<TITLE>t</TITLE></HEAD></HTML>"},
        {"only the first", "<head></head><head></head>", policy + "</head><head></head>"},
        {"a header is no head", "<body><header>页眉</header></body>",
         "<body><header>页眉</header></body>"},
        {"no head: no policy", "<p>正文</p>", "<p>正文</p>"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isolatedLegalHtml(c.html), c.isolated) << c.name;
    EXPECT_TRUE(legalContentSecurityPolicy().startsWith(QLatin1String("default-src 'none';")));
    EXPECT_TRUE(legalContentSecurityPolicy().endsWith(QLatin1String("form-action 'none'")));
}
