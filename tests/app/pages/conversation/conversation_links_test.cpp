/*
 * Drives the links, cards and pictures of a one-to-one chat through its page and checks what comes
 * out: a navigation, a browser launch, a toast, clipboard text or an open viewer. The fixture
 * swaps the browser and the router for lists that the tests compare. Time has two sources: replies
 * travel over loopback in real time and need waitUntil, while guards, delays and time limits
 * follow the virtual clock, moved by settle(), later() and advance(). Replies that a card asks for
 * must be registered before show(); those asked for by a tap may come after it.
 */
#include "app/components/common/image_viewer/image_preview_overlay.h"
#include "app/components/common/image_viewer/image_viewer_buttons.h"
#include "app/components/common/image_viewer/orvat_image_preview.h"
#include "app/components/common/overlay/orvat_overlay_context.h"
#include "app/components/conversation/links/message_image_preview.h"
#include "app/components/conversation/timeline/conversation_message_timeline.h"
#include "app/components/conversation/timeline/conversation_timeline_model.h"
#include "app/components/conversation/timeline/timeline_link_cards.h"
#include "app/constants/routes/app_routes.h"
#include "app/pages/conversation/conversation_links.h"
#include "app/pages/conversation/conversation_page.h"
#include "app/services/chat/chat_link_opener.h"
#include "app/services/chat/chat_link_policy.h"
#include "app/session/session_store.h"
#include "framework/routing/overlay_layer.h"
#include "framework/widgets/provider_scope.h"
#include "tests/app/viewmodels/conversation/conversation_page_world.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

const QString kApi = QStringLiteral("https://api.sorvane.example");

// A token is one letter repeated 43 times. The letter ties a share link to its reply:
// shareLink('a') is answered by whatever is registered at resolverPath('a').
QString token(char c)
{
    return QString(43, QChar::fromLatin1(c));
}

QString shareLink(char c)
{
    return kApi + QStringLiteral("/s/") + token(c);
}

QString resolverPath(char c)
{
    return QStringLiteral("/api/public/v1/shares/") + token(c);
}

// The reply for a share that can be opened. The type and id of the target decide where the link
// leads, and the title is what its card shows.
nlohmann::json publicShare(const char *type, qint64 id, const char *title)
{
    return {{"status", "available"},
            {"disclosure_mode", "public_summary"},
            {"app_target", {{"type", type}, {"id", id}}},
            {"presentation", {{"title", title}, {"summary", "一路小店"}}}};
}

// The chat page in a window with an overlay layer, on a world whose links
// belong to an https service, whose browser launches are recorded and whose
// navigation is recorded instead of routed.
class ConversationLinksTest : public ::testing::Test
{
protected:
    // The overrides are added here because show() builds the page from the world's container, and
    // the policy and opener have to be in place by then.
    ConversationLinksTest()
    {
        // The first address is the service itself, the second the invitation page, and the list
        // names the hosts that open without a question.
        world.extraOverrides.push_back(
            chatLinkPolicyProvider.overrideWithValue(std::make_shared<const ChatLinkPolicy>(
                kApi, QStringLiteral("https://www.sorvane.example/invite.html"),
                QStringList{QStringLiteral("sorvane.example"),
                            QStringLiteral("www.sorvane.example"),
                            QStringLiteral("api.sorvane.example")})));
        world.extraOverrides.push_back(chatLinkOpenerProvider.overrideWith([this](Ref &) {
            return std::make_shared<ChatLinkOpener>(
                [this](QUrl url) {
                    // Recorded before the answer is given, so a launch that fails still counts as
                    // an attempt in the list.
                    launched.append(url.toString());
                    return answer(launchSucceeds);
                },
                std::static_pointer_cast<Clock>(world.clock));
        }));
        world.setGuardsReady(true);
    }

    // A coroutine that finishes at once. It takes the value as a parameter, which is copied into
    // its frame, so the lambda above need not be a coroutine whose captures could be gone when it
    // resumes.
    static QCoro::Task<bool> answer(bool value) { co_return value; }

    // The history goes into the fake first, since the page reads it while loading. By default the
    // chat is empty, which is enough for tests that open links directly.
    ConversationPage *show(QList<ImMessagePtr> history = {})
    {
        world.fake->messages = std::move(history);
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto *scope = new ProviderScope(world.container());
        layout->addWidget(scope);
        ConversationPageArgs args;
        args.conversation = world.peer;
        page = new ConversationPage(world.container(), std::move(args));
        scope->setChild(page);
        // Dialogs and the image viewer appear in this layer. It belongs to the window, which is
        // why dialogButton() can search the window for their buttons.
        auto *layer = new OverlayLayer(window.get());
        // Puts overlays on the virtual clock too, so their timing advances with settle() and not
        // with real time.
        setOverlayClock(layer, world.clock.get());
        window->resize(480, 720);
        window->show();
        world.settle(*page->state());
        drainEvents();
        // Replaced only once the page has loaded, so the list starts empty and holds just what the
        // test causes.
        page->links()->setNavigate([this](const QString &to) { navigations.append(to); });
        QObject::connect(page->links(), &ConversationLinks::toast, page,
                         [this](const QString &text) { toasts.append(text); });
        return page;
    }
    // Alternates events with short steps of time, because a step may queue events that start
    // further work. The five steps add up to 250 ms, which stays within the half second of the
    // link guards; a test that wants a second tap to count calls later() as well.
    void settle()
    {
        for (int i = 0; i < 5; ++i) {
            drainEvents();
            world.advance(std::chrono::milliseconds(50));
        }
        drainEvents();
    }
    // Past the link guards.
    void later() { world.advance(std::chrono::milliseconds(600)); }
    // Only visible buttons count, so one left over from a dialog that is hidden is not found.
    // Returns null when there is none; callers that click the result rely on the dialog being
    // open.
    QPushButton *dialogButton(const QString &text) const
    {
        for (QPushButton *b : window->findChildren<QPushButton *>()) {
            if (b->text() == text && b->isVisible())
                return b;
        }
        return nullptr;
    }
    ImMessagePtr textFromPeer(const QString &id, int minute, const QString &text)
    {
        return chatMessage(world.peer, id, minute, false, text);
    }

    // Outlives the window declared below it, because members are destroyed in reverse order and
    // the page uses this world's container, server and clock.
    ConversationPageWorld world;
    std::unique_ptr<QWidget> window;
    ConversationPage *page = nullptr;
    QStringList launched;
    // Read when a launch happens, so a test can change it between two links.
    bool launchSucceeds = true;
    QStringList navigations;
    QStringList toasts;
};

// The first two addresses name their page, one by path and one after the # sign, and need no reply
// from the server. The others are share links that must be resolved before it is known where they
// lead.
TEST_F(ConversationLinksTest, ServiceLinksOpenTheirPagesAndSayWhyWhenTheyCannot)
{
    show();
    world.server.on("GET", resolverPath('a'), FakeReply::envelope(publicShare("post", 7, "帖")));
    world.server.on("GET", resolverPath('b'),
                    FakeReply::envelope(publicShare("community", 8, "社")));
    world.server.on("GET", resolverPath('c'), FakeReply::envelope(publicShare("creator", 9, "主")));
    // A topic is available but has no page to go to from here, so it ends in the toast for
    // unsupported shares.
    world.server.on("GET", resolverPath('d'), FakeReply::envelope(publicShare("topic", 3, "题")));
    // The type is one that opens, but an id of 0 names no post. It gets the same toast as an
    // unsupported type and not a path ending in 0.
    world.server.on("GET", resolverPath('e'), FakeReply::envelope(publicShare("post", 0, "零")));
    // An expired share and a server error look alike to the reader: both give the toast that asks
    // to try again later.
    world.server.on("GET", resolverPath('f'), FakeReply::envelope({{"status", "expired"}}));
    world.server.on("GET", resolverPath('g'), FakeReply::raw(500));
    struct Case
    {
        QString url;
        QStringList navigations;
        QStringList toasts;
    };
    const QString unsupported = QStringLiteral("该分享暂不支持打开");
    const QString broken = QStringLiteral("分享暂时无法打开，请稍后重试");
    const Case cases[] = {
        {kApi + QStringLiteral("/posts/12"), {QStringLiteral("/posts/12")}, {}},
        {QStringLiteral("https://www.sorvane.example/#/communities/5"),
         {QStringLiteral("/communities/5")},
         {}},
        {shareLink('a'), {AppRoutes::postDetailPath(7)}, {}},
        {shareLink('b'), {AppRoutes::communityDetailPath(8)}, {}},
        {shareLink('c'), {AppRoutes::creatorDetailPath(9)}, {}},
        {shareLink('d'), {}, {unsupported}},
        {shareLink('e'), {}, {unsupported}},
        {shareLink('f'), {}, {broken}},
        {shareLink('g'), {}, {broken}},
    };
    for (const Case &c : cases) {
        // Both lists are emptied for each link, so the wait below ends on the outcome of this link
        // and not on one left by the last.
        navigations.clear();
        toasts.clear();
        page->links()->open(QUrl(c.url));
        // The resolver answers over the loopback network.
        waitUntil([&] {
            settle();
            return !navigations.isEmpty() || !toasts.isEmpty();
        });
        EXPECT_EQ(navigations, c.navigations) << c.url.toStdString();
        EXPECT_EQ(toasts, c.toasts) << c.url.toStdString();
        // Without this the next link would fall within the guard of the one before and be ignored.
        later();
    }
    // None of these links may reach the browser, not even the ones that could not be opened.
    EXPECT_TRUE(launched.isEmpty());
}

TEST_F(ConversationLinksTest, AShareThatDoesNotAnswerInTimeAsksForTheNetwork)
{
    show();
    // A held reply never arrives, so only the time limit can end the request.
    world.server.on("GET", resolverPath('h'), FakeReply::held());
    page->links()->open(QUrl(shareLink('h')));
    settle();
    // The settling before it lets the request start; the jump of 90 seconds then takes it past its
    // limit without waiting in real time. The toast is about the network, unlike the one for a
    // reply that reports an error.
    world.advance(std::chrono::seconds(90));
    settle();
    EXPECT_EQ(toasts, QStringList{QStringLiteral("分享加载失败，请检查网络后重试")});
    EXPECT_TRUE(navigations.isEmpty());
}

TEST_F(ConversationLinksTest, SignedOutAServiceLinkLeadsToSignInWithoutAsking)
{
    show();
    // Signs out after the page is up, so the link meets a session that ended while the chat was
    // open.
    world.container().read(sessionStoreProvider.notifier()).clear();
    drainEvents();
    page->links()->open(QUrl(shareLink('a')));
    settle();
    EXPECT_EQ(navigations, QStringList{QStringLiteral("/login")});
    // No reply is registered for this share either: the sign-in check has to come before the
    // request.
    EXPECT_EQ(world.server.count("GET", resolverPath('a')), 0);
}

TEST_F(ConversationLinksTest, TwoTapsWithinHalfASecondOpenOnce)
{
    show();
    const QUrl official(QStringLiteral("https://sorvane.example/about"));
    // Goes through the timeline's signal and not through links()->open(), so the connection
    // between the two is covered as well.
    emit page->timeline()->linkOpenRequested(official);
    emit page->timeline()->linkOpenRequested(official);
    settle();
    EXPECT_EQ(launched, QStringList{official.toString()});
    // With the 250 ms that settle() has already spent, about 850 ms lie between the first taps and
    // the third, which therefore opens again.
    later();
    emit page->timeline()->linkOpenRequested(official);
    settle();
    EXPECT_EQ(launched.size(), 2);
    EXPECT_EQ(dialogButton(QStringLiteral("继续访问")), nullptr) << "official hosts ask nothing";
}

TEST_F(ConversationLinksTest, OutsideLinksAskFirstAndReportWhatTheBrowserDid)
{
    show();
    const QUrl outside(QStringLiteral("https://example.com/a"));
    page->links()->open(outside);
    settle();
    ASSERT_NE(dialogButton(QStringLiteral("继续访问")), nullptr);
    EXPECT_TRUE(launched.isEmpty());
    // The two clicks follow each other with no time or events between them, so the button is still
    // there for the second. The browser must be started once all the same.
    dialogButton(QStringLiteral("继续访问"))->click();
    dialogButton(QStringLiteral("继续访问"))->click();
    settle();
    EXPECT_EQ(launched, QStringList{outside.toString()});
    EXPECT_TRUE(toasts.isEmpty());

    later();
    // The reader still confirms and the launch is still attempted; only its failure brings up the
    // toast, which suggests copying the link.
    launchSucceeds = false;
    page->links()->open(outside);
    settle();
    dialogButton(QStringLiteral("继续访问"))->click();
    settle();
    EXPECT_EQ(toasts, QStringList{QStringLiteral("链接暂时无法打开，请复制后在浏览器访问")});

    later();
    toasts.clear();
    // The question comes first for this scheme too. After the reader agrees it is refused with a
    // toast of its own, and the browser is not tried.
    page->links()->open(QUrl(QStringLiteral("ftp://example.com/a")));
    settle();
    dialogButton(QStringLiteral("继续访问"))->click();
    settle();
    EXPECT_EQ(toasts, QStringList{QStringLiteral("该链接暂不支持打开")});

    later();
    toasts.clear();
    page->links()->open(outside);
    settle();
    // Declining is not an error and stays silent.
    dialogButton(QStringLiteral("取消"))->click();
    settle();
    EXPECT_TRUE(toasts.isEmpty());
    // The two are the successful launch and the failed one. The ftp link and the cancelled one
    // have added nothing.
    EXPECT_EQ(launched.size(), 2);
}

TEST_F(ConversationLinksTest, ALinkOfAPageThatIsNotOnTopIsIgnored)
{
    show();
    // Stands for a page covered by another. The address below is one that opens at once in the
    // first test, so the missing navigation is due to this answer alone.
    page->links()->setRouteCurrent([] { return false; });
    page->links()->open(QUrl(kApi + QStringLiteral("/posts/12")));
    settle();
    EXPECT_TRUE(navigations.isEmpty());
}

TEST_F(ConversationLinksTest, CopyingPutsTheAddressOnTheClipboardOncePerHalfSecond)
{
    show();
    // The clipboard is shared by the whole process, so text left by an earlier test could pass for
    // a result.
    QGuiApplication::clipboard()->clear();
    page->links()->copy(QUrl(QStringLiteral("https://example.com/a?b=1")));
    // A different address, which shows that the guard holds back copying as such and not just a
    // repeat of the same link. The first address stays on the clipboard and one toast is shown.
    page->links()->copy(QUrl(QStringLiteral("https://example.com/other")));
    settle();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("https://example.com/a?b=1"));
    EXPECT_EQ(toasts, QStringList{QStringLiteral("链接已复制")});
    later();
    page->links()->copy(QUrl(QStringLiteral("https://example.com/other")));
    settle();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("https://example.com/other"));
    EXPECT_EQ(toasts.size(), 2);
}

TEST_F(ConversationLinksTest, AShareLinkAloneIsOnlyItsCardWhichReadsThePreviewAndOpens)
{
    // The card's preview is answered a second of the test's time late; opening it at once.
    world.server.on("GET", resolverPath('a'),
                    FakeReply::envelope(publicShare("post", 7, " 周末城市漫步 ")));
    // The queued reply serves the card's own request and is late; the standing one above answers
    // the request made by the tap. The blanks around the title must be gone from the card.
    world.server.enqueue("GET", resolverPath('a'),
                         FakeReply::envelope(publicShare("post", 7, " 周末城市漫步 "))
                             .after(std::chrono::milliseconds(1000)));
    world.server.on("POST", QStringLiteral("/api/v1/chat/web-preview"),
                    FakeReply::envelope({{"status", "available"},
                                         {"site_name", "示例新闻"},
                                         {"title", "城市漫步正在流行"},
                                         {"description", "越来越多的年轻人选择用步行重新认识"
                                                         "自己的城市，周末的老城区格外热闹。"}}));
    // Three kinds of message: a share link alone, one inside a sentence, and an ordinary web link.
    // Only the first may be replaced entirely by its card.
    show({textFromPeer(QStringLiteral("m1"), 1, shareLink('a')),
          chatMessage(world.peer, QStringLiteral("m2"), 2, true,
                      QStringLiteral("看看这个 ") + shareLink('a') + QStringLiteral(" 周末去？")),
          textFromPeer(QStringLiteral("m3"), 3,
                       QStringLiteral("还有这篇 https://news.example.com/articles/city-walk"))});
    ConversationMessageTimeline *timeline = page->timeline();
    ASSERT_EQ(timeline->count(), 3);
    const auto &entry = timeline->linkCards()->entry(timeline->timelineModel()->identityAt(0),
                                                     timeline->timelineModel()->messageAt(0));
    ASSERT_TRUE(entry.card);
    EXPECT_TRUE(entry.cardOnly);
    // The card keeps its room while it loads: nothing moves when the preview comes.
    const int loadingHeight = timeline->bubbleRect(0).height();
    // Until the preview is in, the card goes by a general title, so the row already has something
    // to announce.
    EXPECT_TRUE(timeline->timelineModel()
                    ->index(0)
                    .data(Qt::AccessibleTextRole)
                    .toString()
                    .contains(QStringLiteral("分享卡片，Sorvane 分享")));
    // The resolver holds its answer for a second of the test's time.
    ASSERT_TRUE(waitUntil([&] { return world.server.count("GET", resolverPath('a')) > 0; }));
    // Equal to the delay of the queued reply, and taken only once the request has reached the
    // server. Moving the clock earlier could use up the second before the delay had begun.
    world.advance(std::chrono::milliseconds(1000));
    ASSERT_TRUE(waitUntil([&] {
        drainEvents();
        return timeline->timelineModel()
            ->index(0)
            .data(Qt::AccessibleTextRole)
            .toString()
            .contains(QStringLiteral("分享卡片，周末城市漫步"));
    }));
    settle();

    // A picture to look at, when the run asks for them.
    const QString pictures = qEnvironmentVariable("SORVANE_TEST_OUTPUT_DIR");
    if (!pictures.isEmpty())
        window->grab().save(pictures + QStringLiteral("/conversation_link_cards.png"));

    // Measured again now that the title is in; the height must equal the one taken while loading.
    const QRect card = timeline->bubbleRect(0);
    ASSERT_TRUE(card.isValid());
    EXPECT_EQ(card.height(), loadingHeight);
    // Rows are painted on the viewport and are not widgets, so the click goes to the viewport at
    // the middle of the card.
    QTest::mouseClick(timeline->viewport(), Qt::LeftButton, {}, card.center());
    waitUntil([&] {
        drainEvents();
        return !navigations.isEmpty();
    });
    EXPECT_EQ(navigations, QStringList{AppRoutes::postDetailPath(7)});

    // The keyboard reaches the card as the next link and opens it the same way.
    later();
    navigations.clear();
    timeline->setFocus();
    // The first Tab reaches the first link of the chat, which here is the card itself. Return must
    // then lead to the same post as the click did.
    QTest::keyClick(timeline, Qt::Key_Tab);
    EXPECT_EQ(timeline->focusedLink(), QUrl(shareLink('a')));
    QTest::keyClick(timeline, Qt::Key_Return);
    waitUntil([&] {
        drainEvents();
        return !navigations.isEmpty();
    });
    EXPECT_EQ(navigations, QStringList{AppRoutes::postDetailPath(7)});
}

TEST_F(ConversationLinksTest, AWebLinkBeforeAShareLinkGivesAWebCardAndTheBubbleKeepsBothLinks)
{
    const QString web = QStringLiteral("https://news.example.com/articles/city-walk");
    world.server.on("POST", QStringLiteral("/api/v1/chat/web-preview"),
                    FakeReply::envelope({{"status", "available"},
                                         {"site_name", "示例新闻"},
                                         {"title", "城市漫步正在流行"},
                                         {"description", "越来越多的年轻人选择步行。"}}));
    const QString text = web + QStringLiteral(" 和 ") + shareLink('a');
    QList<ImMessagePtr> history;
    // Thirty short messages come first and the link is the newest, at minute 40. The view opens at
    // the end, so the card grows at the very place where it could push the view away from it.
    for (int i = 0; i < 30; ++i)
        history.append(
            textFromPeer(QStringLiteral("m%1").arg(i), i, QStringLiteral("第 %1 条").arg(i)));
    history.append(textFromPeer(QStringLiteral("w"), 40, text));
    show(history);
    ConversationMessageTimeline *timeline = page->timeline();
    const int row = timeline->count() - 1;
    // decltype(auto) keeps the return type of entry() as it is, where plain auto would drop a
    // reference and copy. It looks the entry up again on each call, so the wait below sees the
    // card once it is there.
    const auto entryOf = [&]() -> decltype(auto) {
        return timeline->linkCards()->entry(timeline->timelineModel()->identityAt(row),
                                            timeline->timelineModel()->messageAt(row));
    };
    // Real time only: moving the clock while the reply is on its way would
    // let the preview's time limit pass on a busy machine. The answer may
    // already be in once the page shows, so the wait is for the card itself.
    ASSERT_TRUE(waitUntil([&] {
        drainEvents();
        const auto &card = entryOf().card;
        return card && !timeline->linkCards()->accessibleText(*card).isEmpty();
    }));
    drainEvents();
    // The row before is a plain short message and serves as the measure of a row without a card.
    EXPECT_GT(timeline->rowRect(row).height(), timeline->rowRect(row - 1).height())
        << "the card is drawn under the text";
    // The view that was at the end stays there, with the card in it.
    EXPECT_EQ(timeline->distanceToEnd(), 0);
    const auto &entry = entryOf();
    ASSERT_TRUE(entry.card);
    EXPECT_EQ(entry.card->kind, ChatLinkCard::Kind::web);
    // The text still holds both links: a card beside other text is added to the bubble and takes
    // nothing out of it.
    EXPECT_EQ(entry.shown->text, text);
    EXPECT_TRUE(timeline->timelineModel()
                    ->index(row)
                    .data(Qt::AccessibleTextRole)
                    .toString()
                    .contains(QStringLiteral("网页卡片，城市漫步正在流行")));
    EXPECT_EQ(world.server.count("GET", resolverPath('a')), 0) << "no share card, nothing to load";
}

TEST_F(ConversationLinksTest, AGrowingCardKeepsTheRowsAboveItWhereTheyWere)
{
    const QString web = QStringLiteral("https://news.example.com/articles/city-walk");
    // The delay leaves time to measure the rows before the card gets its content.
    world.server.on("POST", QStringLiteral("/api/v1/chat/web-preview"),
                    FakeReply::envelope({{"status", "available"},
                                         {"site_name", "示例新闻"},
                                         {"title", "城市漫步"},
                                         {"description", "步行。"}})
                        .after(std::chrono::milliseconds(2000)));
    QList<ImMessagePtr> history;
    // Message 20 is nothing but the web link, and the short ones around it have no card.
    for (int i = 0; i < 40; ++i) {
        history.append(textFromPeer(QStringLiteral("m%1").arg(i), i,
                                    i == 20 ? web : QStringLiteral("第 %1 条").arg(i)));
    }
    show(history);
    ConversationMessageTimeline *timeline = page->timeline();
    // Row 20 in view, below the top row, away from the end.
    QTest::keyClick(timeline, Qt::Key_Home);
    // With row 18 at the top, row 20 is visible just below it. Its growth then happens inside the
    // view, where the rows above must not move, and far from the end, where the view would follow.
    timeline->scrollTo(timeline->timelineModel()->index(18), QAbstractItemView::PositionAtTop);
    timeline->viewport()->repaint();
    settle();
    // The point lies one pixel below the upper edge, so this is the topmost row even if it is
    // partly scrolled out.
    const int top = timeline->indexAt(QPoint(10, 1)).row();
    const QRect topRect = timeline->rowRect(top);
    const int before = timeline->rowRect(20).height();
    ASSERT_TRUE(waitUntil([&] {
        return world.server.count("POST", QStringLiteral("/api/v1/chat/web-preview")) > 0;
    }));
    // The whole delay is passed only after the request has been seen, so the reply becomes due
    // whatever part of it settle() had already used.
    world.advance(std::chrono::milliseconds(2000));
    ASSERT_TRUE(waitUntil([&] {
        drainEvents();
        return timeline->rowRect(20).height() > before;
    }));
    // The same row has to be at the top, and its rectangle must match in position and size; the
    // row index alone would miss a shift of a few pixels.
    EXPECT_EQ(timeline->indexAt(QPoint(10, 1)).row(), top);
    EXPECT_EQ(timeline->rowRect(top), topRect);
}

TEST_F(ConversationLinksTest, TappingAnImageOpensTheViewerWithItsOneEntry)
{
    ImMessage image;
    image.providerMessageId = QStringLiteral("img");
    image.conversationKey = world.peer;
    image.senderImUserId = world.peer.targetId;
    image.kind = ImMessageKind::image;
    image.text = QStringLiteral("[图片]");
    image.sentAt = minuteOf(1);
    // The two addresses differ so that the test can tell which one the viewer opens: it must be
    // the first, not the one ending in _s.
    image.image = ImImageContent{QStringLiteral("https://img.example.com/a.png"),
                                 QStringLiteral("https://img.example.com/a_s.png"), 64, 48};
    const ImMessagePtr message = makeImMessage(image);
    show({message});
    ASSERT_EQ(page->timeline()->count(), 1);
    // The picture is painted by the timeline, so the tap is sent to the viewport at the centre of
    // the bubble.
    QTest::mouseClick(page->timeline()->viewport(), Qt::LeftButton, {},
                      page->timeline()->bubbleRect(0).center());
    settle();
    OrvatImagePreview *preview = page->imageViewer()->current();
    // Stops the test here when no viewer is open, since the lines below use the pointer.
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->address(), QStringLiteral("https://img.example.com/a.png"));
    ASSERT_NE(preview->overlay(), nullptr);
    ASSERT_NE(preview->overlay()->saveButton(), nullptr);
    EXPECT_EQ(preview->overlay()->saveButton()->text(), QStringLiteral("另存为图片"));
}

} // namespace
