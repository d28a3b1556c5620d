/*
 * Drives a voice message through the whole conversation page with a fake player in place of real
 * playback. Mouse clicks on the bubble change the playback state held by the page, and the outcome
 * is read back from the player's load list, the timeline's context and the row's accessible text.
 * The steps build on one another: load two messages, click to play, click again to pause.
 */
#include "app/components/conversation/timeline/conversation_message_timeline.h"
#include "app/components/conversation/timeline/conversation_timeline_model.h"
#include "app/pages/conversation/conversation_page.h"
#include "framework/widgets/provider_scope.h"
#include "tests/app/viewmodels/conversation/conversation_page_world.h"
#include "tests/app/viewmodels/conversation/fake_voice_player.h"

#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

TEST(ConversationVoicePageTest, ClickingAVoiceBubblePlaysItPausesItAndTheRowSaysWhich)
{
    ConversationPageWorld world;
    const auto player = std::make_shared<FakeVoicePlayer>();
    // The override goes in before the first world.container() call below, so the page plays
    // through this fake and its loads can be inspected.
    world.extraOverrides.push_back(fakeVoiceControllerOverride(player));
    world.setGuardsReady(true);
    ImMessage voice = *chatMessage(world.peer, QStringLiteral("v1"), 2);
    voice.kind = ImMessageKind::voice;
    voice.text.clear();
    voice.voice =
        ImVoiceContent{4, QStringLiteral("https://cdn.example.test/v1.aac"), std::nullopt, 2048};
    world.fake->messages = {chatMessage(world.peer, QStringLiteral("m1"), 1),
                            makeImMessage(std::move(voice))};

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *scope = new ProviderScope(world.container());
    layout->addWidget(scope);
    auto *page = new ConversationPage(world.container(), [&] {
        ConversationPageArgs args;
        args.conversation = world.peer;
        return args;
    }());
    scope->setChild(page);
    window.resize(480, 720);
    window.show();
    world.settle(*page->state());
    drainEvents();

    ConversationMessageTimeline *timeline = page->timeline();
    ASSERT_EQ(timeline->count(), 2);
    const auto rowText = [&] {
        return timeline->timelineModel()->index(1).data(Qt::AccessibleTextRole).toString();
    };
    const auto click = [&] {
        QTest::mouseClick(timeline->viewport(), Qt::LeftButton, {},
                          timeline->bubbleRect(1).center());
    };
    // Events are drained on each poll because the status changes through the event loop, not
    // inside the click itself.
    const auto shows = [&](ImVoicePlaybackStatus status) {
        return waitUntil([&] {
            drainEvents();
            return page->state()->voicePlayback().status == status;
        });
    };
    EXPECT_TRUE(rowText().contains(QStringLiteral("[语音] 0:04"))) << rowText().toStdString();
    // 播放 is also part of 正在播放, so this one check rules out the playing label before the first
    // click.
    EXPECT_FALSE(rowText().contains(QStringLiteral("播放"))) << rowText().toStdString();

    click();
    ASSERT_TRUE(shows(ImVoicePlaybackStatus::playing));
    EXPECT_EQ(player->loads(), QStringList{QStringLiteral("https://cdn.example.test/v1.aac")});
    EXPECT_EQ(timeline->context().voicePlayback.messageKey, QStringLiteral("v1"));
    EXPECT_TRUE(rowText().contains(QStringLiteral("正在播放"))) << rowText().toStdString();

    click();
    ASSERT_TRUE(shows(ImVoicePlaybackStatus::paused));
    EXPECT_TRUE(rowText().contains(QStringLiteral("已暂停"))) << rowText().toStdString();
    // Still one load after the second click: pausing keeps the loaded clip instead of fetching the
    // address again.
    EXPECT_EQ(player->loads().size(), 1);
}

} // namespace
