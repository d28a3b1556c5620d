/*
 * Checks the chat page from loaded history to a sent message, and the two functions that choose
 * its title and subtitle. The page test runs against a fake world: messages are placed in the
 * fake, the page is shown in a real window and settled, and then text goes in through the
 * composer's field and is followed into the page's state and the timeline. The title and subtitle
 * tests need no window, as they pass plain values in and compare the returned text. In the page
 * test the world has to be prepared before the page is shown, because the history is read while it
 * settles.
 */
#include "app/components/common/bars/orvat_secondary_app_bar.h"
#include "app/components/conversation/composer/composer_text_edit.h"
#include "app/components/conversation/composer/conversation_composer.h"
#include "app/components/conversation/timeline/conversation_message_timeline.h"
#include "app/pages/conversation/conversation_page.h"
#include "app/pages/conversation/conversation_title.h"
#include "app/viewmodels/conversation/mention_controller.h"
#include "framework/widgets/provider_scope.h"
#include "tests/app/viewmodels/conversation/conversation_page_world.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

// The page in a window of its own, inside the world's provider scope.
class ConversationPageTest : public ::testing::Test
{
protected:
    // Each call puts a new window in `window`, which destroys the former one, so a page returned
    // earlier must not be used after that.
    ConversationPage *show(ConversationPageArgs args)
    {
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto *scope = new ProviderScope(world.container());
        layout->addWidget(scope);
        auto *page = new ConversationPage(world.container(), std::move(args));
        scope->setChild(page);
        window->resize(480, 720);
        window->show();
        world.settle(*page->state());
        drainEvents();
        return page;
    }

    ConversationPageArgs peerArgs(const QString &title = {}) const
    {
        ConversationPageArgs args;
        args.conversation = world.peer;
        // An empty title is not passed on, which leaves the argument at its default instead of
        // setting it to an empty string.
        if (!title.isEmpty())
            args.title = title;
        return args;
    }

    // Declared before the window so that it is destroyed after it: the page still has its
    // container while it is torn down.
    ConversationPageWorld world;
    std::unique_ptr<QWidget> window;
};

TEST_F(ConversationPageTest, TheHistoryShowsInTheTimelineAndEnterSendsTheFieldsText)
{
    world.setGuardsReady(true);
    world.fake->messages = {chatMessage(world.peer, QStringLiteral("m1"), 1),
                            chatMessage(world.peer, QStringLiteral("m2"), 2)};
    ConversationPage *page = show(peerArgs(QStringLiteral("林间晚风")));
    EXPECT_EQ(page->timeline()->count(), 2);
    EXPECT_EQ(page->appBar()->title(), QStringLiteral("林间晚风"));

    // Chinese arrives as an input method's commit.
    QInputMethodEvent typed;
    typed.setCommitString(QStringLiteral("你好"));
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack.
    QCoreApplication::sendEvent(page->composer()->textField(), &typed);
    drainEvents();
    // The text has to have reached the state before Enter is pressed, or there would be nothing to
    // send.
    ASSERT_TRUE(page->state()->hasText());
    QTest::keyClick(page->composer()->textField(), Qt::Key_Return);
    world.settle(*page->state());
    // Both conditions are needed, since the new row alone does not show that sending has ended.
    ASSERT_TRUE(waitUntil([&] {
        drainEvents();
        return page->timeline()->count() == 3 && !page->state()->sending();
    })) << page->timeline()->count()
        << " rows, field " << page->textController()->text().toStdString();
    EXPECT_EQ(page->state()->messages().last()->text, QStringLiteral("你好"));
    EXPECT_TRUE(page->textController()->text().isEmpty());

    // A picture to look at, when the run asks for them.
    const QString pictures = qEnvironmentVariable("SORVANE_TEST_OUTPUT_DIR");
    if (!pictures.isEmpty())
        window->grab().save(pictures + QStringLiteral("/conversation_page.png"));
}

TEST(ConversationTitle, RemarksComeBeforeThePageTitleAndTheKindNamesTheRest)
{
    ConversationTitleSources c2c;
    c2c.conversationId = QStringLiteral("u7");
    c2c.pageTitle = QStringLiteral("小林");
    EXPECT_EQ(conversationTitle(c2c), QStringLiteral("小林"));
    // The remark is looked up by conversation id, wins over the page title and is shown without
    // its surrounding spaces.
    c2c.friendRemarks.insert(QStringLiteral("u7"), QStringLiteral(" 林老师 "));
    EXPECT_EQ(conversationTitle(c2c), QStringLiteral("林老师"));
    c2c.friendRemarks.clear();
    // A title of spaces only counts as none, so the name of the kind is used.
    c2c.pageTitle = QStringLiteral("  ");
    EXPECT_EQ(conversationTitle(c2c), QStringLiteral("私信"));

    ConversationTitleSources group;
    group.isGroup = true;
    group.conversationId = QStringLiteral("@TGS#g1");
    group.chatGroupId = 7;
    EXPECT_EQ(conversationTitle(group), QStringLiteral("群聊"));
    // Earlier entries stay in place from here on, so each step shows that the new source outranks
    // those before it: the kind's name, then the override by local id, then the one by provider
    // id, then the remark. The override keys carry a prefix, "local:7" or "provider:@TGS#g1",
    // while the remark uses the bare conversation id.
    group.groupTitleOverrides.insert(QStringLiteral("local:7"), QStringLiteral("徒步"));
    EXPECT_EQ(conversationTitle(group), QStringLiteral("徒步"));
    group.groupTitleOverrides.insert(QStringLiteral("provider:@TGS#g1"), QStringLiteral("徒步队"));
    EXPECT_EQ(conversationTitle(group), QStringLiteral("徒步队"));
    group.groupRemarks.insert(QStringLiteral("@TGS#g1"), QStringLiteral("周末"));
    EXPECT_EQ(conversationTitle(group), QStringLiteral("周末"));
}

TEST(ConversationSubtitle, PresenceWhileConnectedElseWhatTheConnectionDoes)
{
    struct Case
    {
        ImConnectionState connection;
        ImUserPresence presence;
        QString shown;
    };
    // Presence counts only while connected: reconnecting with an online peer still shows the
    // connection's text. An unknown presence while connected gives an empty subtitle, not a
    // fallback.
    const Case cases[] = {
        {ImConnectionState::connected, ImUserPresence::online, QStringLiteral("在线")},
        {ImConnectionState::connected, ImUserPresence::unloggedIn, QStringLiteral("离线")},
        {ImConnectionState::connected, ImUserPresence::unknown, QString()},
        {ImConnectionState::reconnecting, ImUserPresence::online, QStringLiteral("连接中…")},
        {ImConnectionState::kickedOut, ImUserPresence::unknown,
         QStringLiteral("您的账号已在其他设备登录，请重新登录")},
        {ImConnectionState::failed, ImUserPresence::unknown, QStringLiteral("连接已断开")},
        {ImConnectionState::idle, ImUserPresence::unknown, QStringLiteral("私聊")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(conversationSubtitle(c.connection, c.presence), c.shown) << c.shown.toStdString();
    }
}

} // namespace
