#include "engine/platform_channels.h"
#include "plugin_call.h"
#include "plugins/url_launcher_plugin.h"

#include <QDesktopServices>
#include <gtest/gtest.h>

using namespace orvat;
using orvat::test::callPlugin;

namespace {

// Stands in for the desktop's handlers, so nothing is really opened.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened.append(url); }
};

const QStringList kSchemes{"http",       "https", "mailto", "tel",  "file",  "sorvane",
                           "javascript", "ftp",   "smb",    "data", "vscode"};

} // namespace

TEST(UrlLauncherPlugin, OpensOnlyWebMailAndPhoneLinks)
{
    UrlCatcher catcher;
    for (const QString &scheme : kSchemes)
        QDesktopServices::setUrlHandler(scheme, &catcher, "open");

    struct Case
    {
        const char *url;
        bool opens;
    };
    const Case cases[] = {
        {"https://www.sorvane.example/s/abc?x=1#top", true},
        {"http://example.com", true},
        {"HTTPS://EXAMPLE.COM/", true},
        {"mailto:help@sorvane.example", true},
        {"tel:+8613800000000", true},
        {"file:///etc/passwd", false},
        {"/etc/passwd", false},
        {"~/.ssh/id_rsa", false},
        {"sorvane://user/10001", false},
        {"javascript:alert(1)", false},
        {"data:text/html,<b>x</b>", false},
        {"ftp://example.com/file", false},
        {"smb://host/share", false},
        {"vscode://file/etc/passwd", false},
        {"https://", false},
        {"https:///path-only", false},
        {"http//missing-colon.example", false},
        {"", false},
        {"   ", false},
    };

    BinaryMessenger messenger;
    UrlLauncherPlugin plugin(&messenger);
    const QString channel = QString::fromLatin1(channels::kUrlLauncher);
    for (const Case &c : cases) {
        const QVariantMap args{{QStringLiteral("url"), QString::fromUtf8(c.url)}};
        const auto can = callPlugin(&messenger, channel, QStringLiteral("canLaunch"), args);
        EXPECT_EQ(can.value(), QVariant(c.opens)) << c.url;
        catcher.opened.clear();
        const auto launched = callPlugin(&messenger, channel, QStringLiteral("launch"), args);
        EXPECT_EQ(launched.value(), QVariant(c.opens)) << c.url;
        EXPECT_EQ(catcher.opened.size(), c.opens ? 1 : 0) << c.url;
    }

    const auto bad = callPlugin(&messenger, channel, QStringLiteral("launch"),
                                QVariantMap{{QStringLiteral("url"), 42}});
    EXPECT_EQ(bad.errorCode(), QLatin1String(channels::kErrorBadArguments));

    for (const QString &scheme : kSchemes)
        QDesktopServices::unsetUrlHandler(scheme);
}

#include "url_launcher_plugin_test.moc"
