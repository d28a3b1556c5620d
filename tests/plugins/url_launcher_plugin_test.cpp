/*
 * Runs a table of addresses through canLaunch and launch and checks that both give the same answer
 * and that only accepted addresses reach the desktop. Each scheme in kSchemes is first routed
 * through QDesktopServices to a catcher object that records the URL. The catcher's list is emptied
 * before each launch, so its size tells whether that one launch opened something. The handlers are
 * global to the process and are removed at the end.
 */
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
    // QDesktopServices calls this slot by its name, "open", so renaming it means changing the
    // string given to setUrlHandler as well.
    void open(const QUrl &url) { opened.append(url); }
};

// Refused schemes are listed too: if the plug-in let a file or ftp address through, it would land
// in the catcher and fail the size check. A scheme used in a new row belongs here as well.
const QStringList kSchemes{"http",       "https", "mailto", "tel",  "file",  "sorvane",
                           "javascript", "ftp",   "smb",    "data", "vscode"};

} // namespace

TEST(UrlLauncherPlugin, OpensWebLinksAndOnlyTheMailOrPhoneLinksACallerNames)
{
    UrlCatcher catcher;
    for (const QString &scheme : kSchemes)
        QDesktopServices::setUrlHandler(scheme, &catcher, "open");

    const QStringList none;
    const QStringList mail{QStringLiteral("mailto")};
    const QStringList both{QStringLiteral("MAILTO"), QStringLiteral("tel")};
    const QStringList everything{QStringLiteral("file"), QStringLiteral("sorvane"),
                                 QStringLiteral("javascript"), QStringLiteral("smb")};
    struct Case
    {
        const char *url;
        QStringList schemes;
        bool opens;
    };
    // Web links need no list of schemes, but a user part, port 0 or a missing host gets them
    // refused. Other links need their own scheme in the list: the same tel link is refused with
    // mail, which names only mailto, and opens with both.
    const Case cases[] = {
        {"https://www.sorvane.example/s/abc?x=1#top", none, true},
        {"http://example.com", none, true},
        {"HTTPS://EXAMPLE.COM/", none, true},
        {"https://官方.example@evil.example/", none, false},
        {"https://user:pw@example.com/", both, false},
        {"https://example.com:0/", none, false},
        {"mailto:help@sorvane.example", none, false},
        {"tel:+8613800000000", none, false},
        {"mailto:help@sorvane.example", mail, true},
        {"tel:+8613800000000", mail, false},
        {"tel:+8613800000000", both, true},
        {"mailto:", both, false},
        {"mailto://host/x", both, false},
        // Naming a scheme opens nothing the plug-in does not know as safe.
        {"file:///etc/passwd", everything, false},
        {"sorvane://user/10001", everything, false},
        {"javascript:alert(1)", everything, false},
        {"smb://host/share", everything, false},
        {"/etc/passwd", none, false},
        {"~/.ssh/id_rsa", none, false},
        {"data:text/html,<b>x</b>", none, false},
        {"ftp://example.com/file", none, false},
        {"vscode://file/etc/passwd", none, false},
        {"https://", none, false},
        {"https:///path-only", none, false},
        {"http//missing-colon.example", none, false},
        {"", none, false},
        {"   ", none, false},
    };

    BinaryMessenger messenger;
    UrlLauncherPlugin plugin(&messenger);
    const QString channel = QString::fromLatin1(channels::kUrlLauncher);
    for (const Case &c : cases) {
        // All rows fail at the same statements below, so the trace names the address and the
        // schemes of the row.
        SCOPED_TRACE(QStringLiteral("%1 with [%2]")
                         .arg(QString::fromUtf8(c.url), c.schemes.join(QLatin1Char(',')))
                         .toStdString());
        QVariantMap args{{QStringLiteral("url"), QString::fromUtf8(c.url)}};
        // With an empty list the key is left out altogether, so those rows test a call without
        // schemes. Otherwise the value goes in as a QVariantList, not as a QStringList.
        if (!c.schemes.isEmpty())
            args.insert(QStringLiteral("schemes"), QVariant(c.schemes).toList());
        const auto can = callPlugin(&messenger, channel, QStringLiteral("canLaunch"), args);
        EXPECT_EQ(can.value(), QVariant(c.opens));
        // Drops what earlier rows recorded, so the size checked below is 0 or 1 for this launch
        // alone.
        catcher.opened.clear();
        const auto launched = callPlugin(&messenger, channel, QStringLiteral("launch"), args);
        EXPECT_EQ(launched.value(), QVariant(c.opens));
        EXPECT_EQ(catcher.opened.size(), c.opens ? 1 : 0);
    }

    // A url of the wrong type is an error, whereas a refused address is a successful call that
    // answers false.
    const auto bad = callPlugin(&messenger, channel, QStringLiteral("launch"),
                                QVariantMap{{QStringLiteral("url"), 42}});
    EXPECT_EQ(bad.errorCode(), QLatin1String(channels::kErrorBadArguments));
    // The schemes have to be a list: a bare string is a bad argument even though it names the
    // link's own scheme.
    const auto badSchemes =
        callPlugin(&messenger, channel, QStringLiteral("launch"),
                   QVariantMap{{QStringLiteral("url"), QStringLiteral("mailto:a@b.example")},
                               {QStringLiteral("schemes"), QStringLiteral("mailto")}});
    EXPECT_EQ(badSchemes.errorCode(), QLatin1String(channels::kErrorBadArguments));

    // The registrations outlast this test unless undone, and they point at catcher, which is
    // destroyed when the test ends.
    for (const QString &scheme : kSchemes)
        QDesktopServices::unsetUrlHandler(scheme);
}

#include "url_launcher_plugin_test.moc"
