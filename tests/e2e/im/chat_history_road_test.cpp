// The long chat of 13800000001 with 林间晚风 (ten thousand messages) scrolled
// back as a user does, dragging the timeline to its top again and again:
// first on a profile that never read it (its chat cache gone), then, in a
// second process, after the stand-in and the client restarted, when the
// client's cache holds what the first scroll read and the IM service has to
// take over below it. Every drag to the top must bring older rows.
#include "chat_screen.h"
#include "tests/e2e/road_test.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QDir>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::e2e;

namespace {

// How far each road reads back: several hundred messages on the fresh
// profile, and several hundred beyond what that left in the cache.
constexpr int kFirstReading = 450;
constexpr int kAfterRestart = 800;

class ChatHistoryRoad : public ImRoadTest
{
protected:
    // The fresh profile has never read a chat: its chat caches go.
    void prepareHome() override
    {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        if (name.rfind("AFreshProfile", 0) == 0)
            QDir(QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
                     .filePath(QStringLiteral("chat_read_v1")))
                .removeRecursively();
    }

    ChatScreen screen() const { return ChatScreen(window.get()); }
    int rowCount() const
    {
        QAbstractItemView *view = screen().timeline();
        return view && view->model() ? view->model()->rowCount() : 0;
    }
    QString header() const
    {
        auto *button =
            window->findChild<QPushButton *>(QStringLiteral("conversation-history-header"));
        return button && button->isVisible() ? button->text() : QStringLiteral("<hidden>");
    }

    // Opens 林间晚风's chat and waits for its first page.
    void openLongChat()
    {
        QWidget *page = reachOnTab(3, [&] { return driver->named("messages-page"); });
        ASSERT_NE(page, nullptr) << standin->output().toStdString();
        ASSERT_TRUE(driver->waitUntil([&] {
            return screen().chatRow(QStringLiteral("林间晚风")).isValid();
        }) && screen().openChat(QStringLiteral("林间晚风")))
            << screen().chatsListed();
        ASSERT_TRUE(driver->waitUntil(
            [&] { return rowCount() > 1 && header() == QStringLiteral("加载更早消息"); }, 60000))
            << rowCount() << " rows, history header " << header().toStdString();
    }

    // Drags the timeline to its top until `rows` rows are listed; each drag
    // must bring older rows within a while.
    void scrollBackTo(int rows)
    {
        QAbstractItemView *view = screen().timeline();
        ASSERT_NE(view, nullptr);
        QScrollBar *bar = view->verticalScrollBar();
        int drags = 0;
        while (rowCount() < rows) {
            const int before = rowCount();
            // From a little below the top to the top: a scroll towards older rows.
            bar->setValue(std::min(bar->maximum(), bar->minimum() + 200));
            QCoreApplication::sendPostedEvents();
            bar->setValue(bar->minimum());
            ++drags;
            const bool grew = driver->waitUntil(
                [&] {
                    return rowCount() > before || header() == QStringLiteral("加载失败，点击重试");
                },
                30000);
            ASSERT_TRUE(grew && rowCount() > before)
                << "drag " << drags << " at " << before << " rows brought nothing; history header "
                << header().toStdString() << "\n"
                << standin->output().right(2000).toStdString();
        }
    }
};

TEST_F(ChatHistoryRoad, AFreshProfileScrollsTheLongChatBackPastSeveralHundredMessages)
{
    ASSERT_NO_FATAL_FAILURE(openLongChat());
    EXPECT_LE(rowCount(), 60) << "nothing cached: the chat opens with its newest page only";
    ASSERT_NO_FATAL_FAILURE(scrollBackTo(kFirstReading));
    driver->snapshot(QStringLiteral("chat_history_fresh"));
    EXPECT_EQ(header(), QStringLiteral("加载更早消息")) << "ten thousand messages go further back";
}

TEST_F(ChatHistoryRoad, ARestartWithAWarmCacheScrollsOnPastWhatTheCacheHolds)
{
    ASSERT_NO_FATAL_FAILURE(openLongChat());
    ASSERT_NO_FATAL_FAILURE(scrollBackTo(kAfterRestart));
    driver->snapshot(QStringLiteral("chat_history_restarted"));
    EXPECT_EQ(header(), QStringLiteral("加载更早消息"));
}

} // namespace
