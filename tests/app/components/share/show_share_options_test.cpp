// The share sheet as every "share" button opens it, against a loopback REST
// server: what it offers, what a choice sends, and what the user is told.

#include "app/api/client/http_client_factory.h"
#include "app/api/client/network_client.h"
#include "app/api/share/network_share_repository.h"
#include "app/components/common/overlay/orvat_bottom_sheet.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/overlay/orvat_toast_message.h"
#include "app/components/share/share_choice_sheet.h"
#include "app/components/share/share_page_openers.h"
#include "app/components/share/show_share_options.h"
#include "app/config/service_origins.h"
#include "app/services/share/native_share_system.h"
#include "app/services/share/share_providers.h"
#include "app/session/session_store.h"
#include "tests/app/api/client/fake_session.h"
#include "tests/app/api/client/network_test_support.h"
#include "tests/app/components/common/overlay/overlay_test_window.h"
#include "tests/support/fake_rest_server.h"
#include "tests/support/task_probe.h"
#include "tests/support/test_engine.h"
#include "tests/support/wait_until.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace orvat {
namespace {

// The 42 in the events path is the share_id that answerLinksWith() returns. If one changes, the
// other must too, or the events go to a path with no reply set up.
const QString kLinks = QStringLiteral("/api/v1/share-links");
const QString kEvents = QStringLiteral("/api/v1/share-links/42/events");
// The link the service answers is on the build's share origin.
const QString kShareUrl = ServiceOrigins::apiOrigin() + QStringLiteral("/s/") + QString(43, u'T');

// A state provider and not a fixed value, so that a test can switch the identity while a share is
// under way.
inline const StateProvider<SessionIdentity> testIdentityProvider(SessionIdentity{
    1, QStringLiteral("42")});

// Overrides sessionIdentityProvider. It watches the state instead of reading it once, so a
// setState() in a test reaches the code that asks for the session's identity.
SessionIdentity testIdentity(Ref &ref)
{
    return ref.watch(testIdentityProvider);
}

// A global because the provider is overridden with a plain function, which can't capture the
// fixture. testOpeners() copies it without watching anything, so a test sets it before it opens
// the sheet.
SharePageOpeners g_openers;

SharePageOpeners testOpeners(Ref &)
{
    return g_openers;
}

// What openChatPage() was called with, for the test to check afterwards. SetUp() clears both
// values because globals outlive a single test.
int g_chatPagesOpened = 0;
QString g_chatPageLink;

// Stands in for a chat page that closes at once: the coroutine has nothing to wait for, so the
// share task that awaits it can finish.
QCoro::Task<> openChatPage(QWidget *, ShareLink link)
{
    ++g_chatPagesOpened;
    g_chatPageLink = link.shareUrl;
    co_return;
}

// The client, repository and share service are the app's own and talk to a local server, so the
// tests check real requests and replies. The session, the REST clock and the page openers are test
// versions.
class ShowShareOptionsTest : public test::OverlayTestWindow
{
protected:
    // Declared before the server, which takes the clock in its initializer. Members are
    // initialized in the order of their declaration.
    std::shared_ptr<VirtualClock> restClock = std::make_shared<VirtualClock>();
    test::FakeRestServer server{restClock};
    test::FakeSession session{test::tokensOf("access-1", "refresh-1")};
    test::TestEngine engine;
    std::shared_ptr<NetworkClient> client;
    std::unique_ptr<ProviderContainer> container;

    void SetUp() override
    {
        OverlayTestWindow::SetUp();
        g_openers = {};
        g_chatPagesOpened = 0;
        g_chatPageLink.clear();
        AppClientOptions options;
        options.clock = restClock;
        options.baseUrl = server.baseUrl();
        client = std::make_shared<NetworkClient>(
            HttpClientFactory::buildAppClient(QStringLiteral("d"), session.store(), options),
            nullptr);
        auto service = std::make_shared<ShareService>(
            std::make_shared<NetworkShareRepository>(client),
            std::make_shared<NativeShareSystem>(engine.messenger(), NativeShareSystemKeys{}),
            QStringLiteral("https://www.sorvane.example"));
        // Identity, share service and openers are replaced; the capabilities keep their normal
        // provider. Tests that need other capabilities replace the whole container.
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            sessionIdentityProvider.overrideWith(&testIdentity),
            shareServiceProvider.overrideWithValue(service),
            sharePageOpenersProvider.overrideWith(&testOpeners),
        });
        // A known text on the clipboard lets a test tell "left alone" from "cleared" or
        // "overwritten".
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        // Links and events succeed by default. A test that needs something else sets its own reply
        // for the same route.
        answerLinksWith(kShareUrl);
        server.on("POST", kEvents, test::FakeReply::envelope({{"recorded", true}}));
    }

    // The order matters. The share task holds a reference to the container, so running transitions
    // are finished before it goes, and the window that carries the page goes last.
    void TearDown() override
    {
        finishTransitions();
        container.reset();
        OverlayTestWindow::TearDown();
    }

    void answerLinksWith(const QString &shareUrl)
    {
        server.on("POST", kLinks,
                  test::FakeReply::envelope({{"share_id", 42},
                                             {"share_url", shareUrl.toStdString()},
                                             {"disclosure_mode", "public_summary"},
                                             {"presentation", {{"title", "周末城市漫步路线"}}},
                                             {"app_target", {{"type", "post"}, {"id", "1"}}}}));
    }

    // Starts the share and returns while its task may still be waiting for a choice. The 300 ms
    // let the sheet finish opening so that tiles can be clicked at their final place. The caller
    // keeps the probe and passes it to finish() once it has chosen or dismissed.
    std::unique_ptr<test::TaskProbe<void>> open(const QString &type = QStringLiteral("post"))
    {
        auto probe = std::make_unique<test::TaskProbe<void>>(
            showShareOptions(page, *container, ShareTarget{type, 1}));
        advance(300ms);
        return probe;
    }

    OrvatBottomSheet *sheet() const { return window.findChild<OrvatBottomSheet *>(); }
    // Null when no sheet is open as well as when the sheet lacks this choice, so a test that
    // expects a tile to be absent should check sheet() first.
    QAbstractButton *tile(ShareChoice choice) const
    {
        return sheet() ? sheet()->findChild<QAbstractButton *>(shareChoiceKey(choice)) : nullptr;
    }
    // The tiles' shown texts, in the order the keyboard walks them.
    QStringList tileTexts() const
    {
        // Needs an open sheet. Other buttons on it are skipped by their object name.
        QStringList texts;
        for (QAbstractButton *button : sheet()->findChildren<QAbstractButton *>())
            if (button->objectName().startsWith(QLatin1String("share-choice-")))
                texts << button->text();
        return texts;
    }
    // An empty string means that no toast is showing, which is how the tests check that the user
    // was told nothing.
    QString toastText() const
    {
        OrvatToastPresenter *presenter = OrvatToastPresenter::of(page);
        OrvatToastMessage *toast = presenter ? presenter->currentToast() : nullptr;
        return toast ? toast->message() : QString();
    }
    // Clicks at the tile's place in the window, as a user would, and then gives the sheet time to
    // close. A missing tile fails the test here, but ASSERT leaves only this helper and the caller
    // carries on.
    void choose(ShareChoice choice)
    {
        QAbstractButton *button = tile(choice);
        ASSERT_TRUE(button) << shareChoiceKey(choice).toStdString();
        clickAt(centreOf(button));
        advance(300ms);
    }
    // The replies come over a real socket, so the end of a share is waited for and not reached by
    // advancing time alone. False means the task is still running.
    bool finish(const test::TaskProbe<void> &probe)
    {
        return test::waitUntil([&probe] { return probe.done(); });
    }
};

TEST_F(ShowShareOptionsTest, TheDesktopSheetOffersChatPosterAndCopyInThisOrder)
{
    auto shown = open();
    ASSERT_TRUE(sheet());
    EXPECT_EQ(sheet()->findChild<QLabel *>(QStringLiteral("share-choice-sheet-title"))->text(),
              QStringLiteral("分享帖子"));
    EXPECT_EQ(tileTexts(), (QStringList{QStringLiteral("发送给好友／聊天"),
                                        QStringLiteral("分享海报"), QStringLiteral("复制链接")}));
    // The system's link choice isn't offered here, although ShareChoice has it.
    EXPECT_FALSE(tile(ShareChoice::link));
    // The chat tile spans the width; the half tiles share a line, 12 apart.
    const QRect chat = rectOf(tile(ShareChoice::chat));
    const QRect poster = rectOf(tile(ShareChoice::poster));
    const QRect copy = rectOf(tile(ShareChoice::copy));
    EXPECT_EQ(poster.top(), copy.top());
    // QRect::right() is left + width - 1, one pixel short of the real edge. A tile at 0 with width
    // 100 has right() 99, so a neighbour at 112 gives 112 - 99 - 1 = 12. The vertical gap below is
    // computed the same way with bottom().
    EXPECT_EQ(copy.left() - poster.right() - 1, 12);
    EXPECT_EQ(poster.width(), copy.width());
    EXPECT_EQ(chat.width(), poster.width() * 2 + 12);
    EXPECT_EQ(poster.top() - chat.bottom() - 1, 12);
    // Assistive technology reads each tile by its text.
    QAccessibleInterface *accessible =
        QAccessible::queryAccessibleInterface(tile(ShareChoice::copy));
    ASSERT_TRUE(accessible);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("复制链接"));
    EXPECT_EQ(accessible->role(), QAccessible::Button);
    snapshot(QStringLiteral("share_sheet_desktop"));

    pressKey(Qt::Key_Escape);
    finishTransitions();
    ASSERT_TRUE(finish(*shown));
    // Dismissed: no link, no event, the clipboard untouched.
    EXPECT_EQ(server.requests().size(), 0);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
}

TEST_F(ShowShareOptionsTest, TheTitleFollowsTheTargetType)
{
    // The last two rows are the fallback: an unknown type and an empty one both get the general
    // title.
    const std::pair<const char *, const char *> titles[] = {{"post", "分享帖子"},
                                                            {"creator", "分享创作者"},
                                                            {"community", "分享社区"},
                                                            {"topic", "分享内容"},
                                                            {"", "分享内容"}};
    for (const auto &[type, title] : titles) {
        auto shown = open(QString::fromLatin1(type));
        ASSERT_TRUE(sheet()) << type;
        EXPECT_EQ(sheet()->findChild<QLabel *>(QStringLiteral("share-choice-sheet-title"))->text(),
                  QString::fromUtf8(title));
        // The sheet has to be gone before the next round, since sheet() takes the first one it
        // finds in the window.
        pressKey(Qt::Key_Escape);
        finishTransitions();
        ASSERT_TRUE(finish(*shown));
    }
}

TEST_F(ShowShareOptionsTest, CopyingPutsTheLinkOnTheClipboardAndRecordsItOnce)
{
    auto shown = open(QStringLiteral("community"));
    choose(ShareChoice::copy);
    ASSERT_TRUE(finish(*shown));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), kShareUrl);
    EXPECT_EQ(toastText(), QStringLiteral("链接已复制"));
    // The event is waited for separately, because the share can be finished before the request has
    // reached the server.
    ASSERT_TRUE(test::waitUntil([this] { return server.count("POST", kEvents) == 1; }));
    const auto links = server.requestsTo("POST", kLinks);
    ASSERT_EQ(links.size(), 1);
    // The body is compared as bytes, so the order of the keys and the id being a number and not a
    // string are both fixed.
    EXPECT_EQ(links[0].body, QByteArray(R"({"target_type":"community","target_id":1})"));
    const Json event = server.requestsTo("POST", kEvents).first().jsonBody();
    EXPECT_EQ(event["event_type"], "copy_link");
    EXPECT_EQ(event["share_mode"], "link");
    // After everything pending has run, the count is taken again. Without this a second event that
    // arrives late would go unnoticed.
    settle();
    EXPECT_EQ(server.count("POST", kEvents), 1);
}

TEST_F(ShowShareOptionsTest, AFailingEventNeverFailsTheCopy)
{
    // Replaces the successful event reply from SetUp(), while link creation still works.
    server.on("POST", kEvents,
              test::FakeReply::envelope(nullptr, 50000, QStringLiteral("服务繁忙"), 500));
    auto shown = open();
    choose(ShareChoice::copy);
    ASSERT_TRUE(finish(*shown));
    EXPECT_FALSE(shown->failed());
    ASSERT_TRUE(test::waitUntil([this] { return server.count("POST", kEvents) == 1; }));
    // Lets the error reply come in before the toast is read, so a message about the failed event
    // would be caught here.
    settle();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), kShareUrl);
    EXPECT_EQ(toastText(), QStringLiteral("链接已复制"));
}

TEST_F(ShowShareOptionsTest, AFailedLinkCreationTellsTheUserAndCopiesNothing)
{
    struct Case
    {
        const char *name;
        test::FakeReply reply;
    };
    // The first case is an error reply. The others arrive as successful replies whose data can't
    // be used: not an object, a link on another host, a link without https, or no link.
    const Case cases[] = {
        {"refused", test::FakeReply::envelope(nullptr, 40401, QStringLiteral("帖子不存在"), 404)},
        {"no object", test::FakeReply::envelope(Json::array())},
        // A link outside the service's origins is never handed on.
        {"foreign link",
         test::FakeReply::envelope({{"share_id", 42}, {"share_url", "https://evil.example/s/x"}})},
        {"plain http link",
         test::FakeReply::envelope(
             {{"share_id", 42}, {"share_url", "http://api.sorvane.example/s/x"}})},
        {"no link", test::FakeReply::envelope({{"share_id", 42}})},
    };
    for (const Case &c : cases) {
        // Queued for this round's request, so each case meets its own reply in place of the one
        // from SetUp().
        server.enqueue("POST", kLinks, c.reply);
        auto shown = open();
        choose(ShareChoice::copy);
        ASSERT_TRUE(finish(*shown)) << c.name;
        // The error ends in a toast and doesn't leave the task as an exception.
        EXPECT_FALSE(shown->failed()) << c.name;
        EXPECT_EQ(toastText(), QStringLiteral("分享准备失败，请稍后重试")) << c.name;
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before")) << c.name;
        // Lets the toast run out, as otherwise the next case could pass on the message of this
        // one.
        advance(4s);
        finishTransitions();
    }
    settle();
    EXPECT_EQ(server.count("POST", kEvents), 0);
}

TEST_F(ShowShareOptionsTest, AnIdentityChangeWhileTheSheetIsOpenDoesNothingFurther)
{
    auto shown = open();
    // The sheet stays open and its tile can still be clicked. The change shows only after the
    // choice, when the share must stop before it asks the server for a link.
    container->read(testIdentityProvider.notifier())
        .setState(SessionIdentity{2, QStringLiteral("43")});
    choose(ShareChoice::copy);
    ASSERT_TRUE(finish(*shown));
    settle();
    EXPECT_EQ(server.requests().size(), 0);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    EXPECT_EQ(toastText(), QString());
}

TEST_F(ShowShareOptionsTest, AnIdentityChangeWhileTheLinkIsCreatedDropsTheResult)
{
    // The server takes the request but doesn't answer yet. Waiting for heldCount() to reach 1
    // makes sure that the identity changes between request and reply, and not before the request.
    server.on("POST", kLinks, test::FakeReply::held());
    auto shown = open();
    choose(ShareChoice::copy);
    ASSERT_TRUE(test::waitUntil([this] { return server.heldCount() == 1; }));
    container->read(testIdentityProvider.notifier())
        .setState(SessionIdentity{2, QStringLiteral("43")});
    // The reply is a valid one, so the changed identity is the only reason for dropping it.
    server.release(
        test::FakeReply::envelope({{"share_id", 42}, {"share_url", kShareUrl.toStdString()}}));
    ASSERT_TRUE(finish(*shown));
    settle();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    EXPECT_EQ(server.count("POST", kEvents), 0);
    EXPECT_EQ(toastText(), QString());
}

TEST_F(ShowShareOptionsTest, TheChatChoiceOpensItsPageWithTheLinkAndWaitsForIt)
{
    // Without an opener there is no page for the chat choice, so it is set before the sheet is
    // opened.
    g_openers.inAppChat = &openChatPage;
    auto shown = open();
    choose(ShareChoice::chat);
    ASSERT_TRUE(finish(*shown));
    EXPECT_EQ(g_chatPagesOpened, 1);
    EXPECT_EQ(g_chatPageLink, kShareUrl);
    EXPECT_EQ(server.count("POST", kLinks), 1);
    settle();
    EXPECT_EQ(server.count("POST", kEvents), 0); // the page records what it does itself
}

TEST_F(ShowShareOptionsTest, NoChannelOpensNothing)
{
    // No sheet is open yet, so the container from SetUp() can be replaced. The configured origin
    // is plain http, which leaves no channel to share through. The share service isn't overridden
    // because the share ends before it needs one.
    container = std::make_unique<ProviderContainer>(std::vector<Override>{
        sessionIdentityProvider.overrideWith(&testIdentity),
        configuredShareCapabilitiesProvider.overrideWithValue(
            ShareCapabilities::forShareOrigin(QStringLiteral("http://api.sorvane.example"))),
    });
    EXPECT_FALSE(container->read(shareCapabilitiesProvider).anyShareChannel());
    auto shown = open();
    // Checked right after open(), without a wait: the task ends by itself when there is nothing to
    // offer.
    EXPECT_TRUE(shown->done());
    EXPECT_FALSE(sheet());

    // Douyin alone offers nothing here either.
    container = std::make_unique<ProviderContainer>(std::vector<Override>{
        sessionIdentityProvider.overrideWith(&testIdentity),
        shareCapabilitiesProvider.overrideWithValue(
            ShareCapabilities{false, false, true, false, false}),
    });
    auto douyin = open();
    EXPECT_TRUE(douyin->done());
    EXPECT_FALSE(sheet());
}

TEST_F(ShowShareOptionsTest, TheAppsWiringLeavesOnlyCopyingUntilTheSharePagesExist)
{
    // The share service is read from the old container inside the expression that builds the new
    // one. That works because the assignment destroys the old container only after the new one is
    // complete.
    container = std::make_unique<ProviderContainer>(std::vector<Override>{
        sessionIdentityProvider.overrideWith(&testIdentity),
        shareCapabilitiesProvider.overrideWith(&shareCapabilitiesWithoutSharePages),
        shareServiceProvider.overrideWithValue(container->read(shareServiceProvider)),
    });
    auto shown = open();
    ASSERT_TRUE(sheet());
    // With chat and poster taken away the sheet still opens for its one remaining choice, and
    // copying works as before.
    EXPECT_EQ(tileTexts(), QStringList{QStringLiteral("复制链接")});
    snapshot(QStringLiteral("share_sheet_copy_only"));
    choose(ShareChoice::copy);
    ASSERT_TRUE(finish(*shown));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), kShareUrl);
}

} // namespace
} // namespace orvat
