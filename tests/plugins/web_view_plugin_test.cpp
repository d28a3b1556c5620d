/*
 * Checks what an HtmlView draws from its HTML, what it reports when a link is clicked, and how its
 * channels come and go. Views are created through the platform view registry, which gives each an
 * id; a view's method channel is a prefix plus that id, and its event channel adds /events to
 * that. The tests act on the widget directly, with mouse clicks and by reading its document, and
 * take replies and events from the messenger.
 */
#include "engine/platform_channels.h"
#include "engine/platform_view_registry.h"
#include "engine/plugin_registry.h"
#include "plugin_call.h"
#include "plugins/html_view.h"
#include "plugins/web_view_plugin.h"
#include "tests/support/run_task.h"

#include <QBuffer>
#include <QImage>
#include <QPixmap>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <gtest/gtest.h>

using namespace orvat;
using orvat::test::callPlugin;
using orvat::test::EventRecorder;

namespace {

// Gives each test a fresh messenger, view registry and plug-in registry with the web view plug-in
// registered. The fixture keeps no pointer to the plug-in; the tests reach it through the views
// and the channels.
class WebViewPluginTest : public ::testing::Test
{
protected:
    WebViewPluginTest()
        : registry(&messenger, &views, nullptr, nullptr)
    {
        new WebViewPlugin(registry.registrarForPlugin(QStringLiteral("WebViewPlugin")));
    }

    // Creates a view of the web view type and returns its widget, or null if that is not an
    // HtmlView. The tests take ownership by putting the result in a unique_ptr. The id is handed
    // out only when asked for, and is needed to build the view's channel names.
    HtmlView *createView(const QVariantMap &arguments, int *viewId = nullptr)
    {
        const auto view = views.createView(QString::fromLatin1(channels::kWebViewType), arguments);
        if (viewId)
            *viewId = view.id;
        return qobject_cast<HtmlView *>(view.widget);
    }

    static QString channelOf(int viewId)
    {
        return QString::fromLatin1(channels::kWebViewPrefix) + QString::number(viewId);
    }

    // Clicks the middle of the first occurrence of `text` in the view.
    static void clickOn(HtmlView *view, const QString &text)
    {
        QTextCursor cursor = view->document()->find(text);
        // ASSERT leaves only this helper, not the test that called it, so after a failure here the
        // test goes on without the click and fails later for want of the event.
        ASSERT_FALSE(cursor.isNull()) << text.toStdString();
        // Moves from the start of the match by half its length, for instance 2 characters into a
        // text of 4, so that the click falls inside the link and not on its edge.
        cursor.setPosition(cursor.selectionStart() + text.size() / 2);
        const QPoint point = view->cursorRect(cursor).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, point);
    }

    // The order matters: registry is given pointers to messenger and views, so it has to be
    // constructed after them and destroyed before them.
    BinaryMessenger messenger;
    PlatformViewRegistry views;
    PluginRegistry registry;
};

} // namespace

TEST_F(WebViewPluginTest, LoadsNothingFromOutsideTheHtmlAndRunsNoScript)
{
    QTcpServer remote;
    // Listens on the loopback address at a port the system picks, so a request for the stylesheet
    // or the tracker picture would show up as a connection.
    ASSERT_TRUE(remote.listen(QHostAddress::LocalHost));
    const QString remoteBase = QStringLiteral("http://127.0.0.1:%1/").arg(remote.serverPort());

    QTemporaryDir dir;
    // A real, readable picture on disk. Its 4x4 size marks it: finding that size in the document
    // later would mean that the file was read.
    const QString localImage = dir.filePath(QStringLiteral("secret.png"));
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(localImage));

    // A picture inside the HTML itself may be shown.
    QImage inlineImage(3, 3, QImage::Format_RGB32);
    inlineImage.fill(Qt::green);
    QByteArray inlineBytes;
    QBuffer buffer(&inlineBytes);
    inlineImage.save(&buffer, "PNG");
    const QString inlinePng =
        QStringLiteral("data:image/png;base64,") + QString::fromLatin1(inlineBytes.toBase64());
    // The local file is named three ways: as a file URL, as an absolute path and as a bare name.
    // The values go into one arg call, which fills the places in a single pass, so a percent sign
    // inside a value is not taken for a place marker.
    const QString html =
        QStringLiteral("<html><head><link rel='stylesheet' href='%1style.css'></head><body>"
                       "<p>用户协议</p>"
                       "<img src='%1tracker.png'><img src='file://%2'><img src='%2'>"
                       "<img src='secret.png'><img src='%3'>"
                       "<script>document.write('SCRIPTED')</script>"
                       "</body></html>")
            .arg(remoteBase, localImage, inlinePng);

    auto view = std::unique_ptr<HtmlView>(createView({{QStringLiteral("html"), html}}));
    ASSERT_TRUE(view);
    view->resize(400, 300);
    view->show();
    view->grab(); // draws every image once
    test::drainEvents();

    EXPECT_TRUE(view->toPlainText().contains(QStringLiteral("用户协议")));
    EXPECT_FALSE(view->toPlainText().contains(QStringLiteral("SCRIPTED")));
    EXPECT_FALSE(view->toPlainText().contains(QStringLiteral("document.write")));
    // A wait of 0 ms only polls for a connection that is already queued; the next check finds one
    // that was accepted while the events were drained.
    EXPECT_FALSE(remote.waitForNewConnection(0));
    EXPECT_FALSE(remote.hasPendingConnections());
    for (const QString &url : {QStringLiteral("file://") + localImage, localImage,
                               QStringLiteral("secret.png"), remoteBase + "tracker.png"}) {
        // What the view drew for the image (resources are cached once drawn).
        const QVariant r = view->document()->resource(QTextDocument::ImageResource, QUrl(url));
        // The document may hold a picture as a QImage or as a QPixmap, so both are asked. A type
        // it does not hold gives a null picture, whose size is 0x0.
        EXPECT_NE(r.value<QImage>().size(), QSize(4, 4)) << url.toStdString();
        EXPECT_NE(r.value<QPixmap>().size(), QSize(4, 4)) << url.toStdString();
    }
    // The counterpart to the refusals: the inline picture does arrive at its own 3x3 size, so the
    // view has not simply stopped showing pictures.
    const QVariant shown =
        view->document()->resource(QTextDocument::ImageResource, QUrl(inlinePng));
    EXPECT_EQ(shown.value<QPixmap>().size(), QSize(3, 3));
}

TEST_F(WebViewPluginTest, ReportsClickedLinksWithoutFollowingThem)
{
    int viewId = 0;
    const QString html = QStringLiteral("<p><a href='https://example.com/privacy'>隐私政策</a></p>"
                                        "<p><a href='terms/v2.html'>用户协议</a></p>"
                                        "<p><a href='file:///etc/passwd'>本地文件</a></p>");
    auto view = std::unique_ptr<HtmlView>(createView(
        {{QStringLiteral("html"), html},
         {QStringLiteral("baseUrl"), QStringLiteral("https://legal.sorvane.example/docs/")}},
        &viewId));
    ASSERT_TRUE(view);
    // The recorder subscribes after the view was created with its HTML and still has to get the
    // loaded event, so that event must not be lost before the first listener arrives.
    EventRecorder events(&messenger, channelOf(viewId) + QStringLiteral("/events"));
    ASSERT_TRUE(events.waitForEvents(1));
    EXPECT_EQ(events.events.at(0).toMap().value(QStringLiteral("type")), QStringLiteral("loaded"));

    // clickOn turns a text position into a point in the viewport, so the view needs its size and
    // layout before the clicks.
    view->resize(400, 300);
    view->show();
    test::drainEvents();
    const QString before = view->toHtml();

    clickOn(view.get(), QStringLiteral("隐私政策"));
    clickOn(view.get(), QStringLiteral("用户协议"));
    clickOn(view.get(), QStringLiteral("本地文件"));
    // Four events: loaded first, then one for each click. That is why the loop below reads the
    // event at i + 1.
    ASSERT_TRUE(events.waitForEvents(4));

    // The relative link is reported resolved: terms/v2.html against a base ending in docs/ becomes
    // docs/terms/v2.html. The file link is reported like the others, since reporting a link does
    // not open it.
    const QStringList expected{QStringLiteral("https://example.com/privacy"),
                               QStringLiteral("https://legal.sorvane.example/docs/terms/v2.html"),
                               QStringLiteral("file:///etc/passwd")};
    for (int i = 0; i < expected.size(); ++i) {
        const QVariantMap event = events.events.at(i + 1).toMap();
        EXPECT_EQ(event.value(QStringLiteral("type")), QStringLiteral("linkActivated"));
        EXPECT_EQ(event.value(QStringLiteral("url")), expected.at(i));
    }
    // Following a link would set the source and replace the content; an empty source and unchanged
    // HTML show that the view stayed where it was.
    EXPECT_TRUE(view->source().isEmpty());
    EXPECT_EQ(view->toHtml(), before);
}

TEST_F(WebViewPluginTest, LoadHtmlReplacesTheContentAndTheChannelsEndWithTheView)
{
    int viewId = 0;
    auto view = std::unique_ptr<HtmlView>(
        createView({{QStringLiteral("html"), QStringLiteral("<p>第一版</p>")}}, &viewId));
    ASSERT_TRUE(view);
    EventRecorder events(&messenger, channelOf(viewId) + QStringLiteral("/events"));

    const auto loaded =
        callPlugin(&messenger, channelOf(viewId), QStringLiteral("loadHtml"),
                   QVariantMap{{QStringLiteral("html"), QStringLiteral("<p>第二版</p>")}});
    EXPECT_TRUE(loaded.isSuccess());
    EXPECT_EQ(view->toPlainText(), QStringLiteral("第二版"));
    // Two events are due by now, one for the HTML the view was created with and one for its
    // replacement.
    ASSERT_TRUE(events.waitForEvents(2));

    const auto bad = callPlugin(&messenger, channelOf(viewId), QStringLiteral("loadHtml"),
                                QVariantMap{{QStringLiteral("html"), 3}});
    EXPECT_EQ(bad.errorCode(), QLatin1String(channels::kErrorBadArguments));

    // Destroying the widget has to be enough to take its handler off the channel, so that a late
    // call is answered with MissingPlugin instead of reaching a deleted view.
    view.reset();
    const auto gone = callPlugin(&messenger, channelOf(viewId), QStringLiteral("loadHtml"),
                                 QVariantMap{{QStringLiteral("html"), QStringLiteral("<p/>")}});
    EXPECT_EQ(gone.result.status(), MethodStatus::MissingPlugin);
}
