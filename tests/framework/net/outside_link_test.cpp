#include "framework/net/outside_link.h"

#include <gtest/gtest.h>

using namespace orvat;

TEST(OutsideLink, OnlyWebLinksWithAPlainHostAndAPortInRangePass)
{
    struct Case
    {
        const char *link;
        bool passes;
    };
    const Case cases[] = {
        {"https://weibo.com/u/123?from=sorv#top", true},
        {"http://example.com", true},
        {"HTTPS://EXAMPLE.COM/", true},
        {"  https://example.com/a  ", true},
        {"https://example.com:8443/a", true},
        {"https://example.com:65535/", true},
        {"http://127.0.0.1:48620/api/v1", true},
        {"https://[2001:db8::1]/", true},
        {"https://例子.测试/路径", true},
        // The real host hides behind the user information.
        {"https://官方.example@evil.example/", false},
        {"https://user:secret@example.com/", false},
        {"https://example.com:443@evil.example/", false},
        // Ports outside 1-65535.
        {"https://example.com:0/", false},
        {"https://example.com:65536/", false},
        {"https://example.com:-1/", false},
        // No host, or not a web link at all.
        {"https://", false},
        {"https:///path-only", false},
        {"https:relative", false},
        {"//example.com/a", false},
        {"example.com", false},
        {"file:///etc/passwd", false},
        {"mailto:help@example.com", false},
        {"tel:+8613800000000", false},
        {"javascript:alert(1)", false},
        {"data:text/html,<b>x</b>", false},
        {"ftp://example.com/file", false},
        {"sorvane://user/10001", false},
        {"", false},
        {"   ", false},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.link);
        EXPECT_EQ(outsideWebLink(text).has_value(), c.passes) << c.link;
        EXPECT_EQ(isOutsideWebLink(QUrl(text.trimmed(), QUrl::StrictMode)), c.passes) << c.link;
    }
}
