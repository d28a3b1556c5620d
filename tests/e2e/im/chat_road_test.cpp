// A chat through the real window and the real stand-in: the complete account
// opens its long conversation with a friend from the chats list, sees the
// newest messages at once, sends a text with Enter, and a reply the friend
// sends through the stand-in's control arrives while the chat is open. Runs
// after the Messages road, in its home and world.
#include "chat_screen.h"
#include "tests/e2e/road_test.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QJsonObject>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <algorithm>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::e2e;

namespace {

const QString kMaple = QStringLiteral("13800000004"); // 林间晚风, a friend

class ChatRoad : public ImRoadTest
{
protected:
    QAbstractItemView *timeline() const { return screen().timeline(); }
    QStringList rows() const { return screen().rows(); }
    ChatScreen screen() const { return ChatScreen(window.get()); }

    bool atNewestEnd() const
    {
        const QScrollBar *bar = timeline()->verticalScrollBar();
        return bar->maximum() - bar->value() <= 48;
    }

    void settleAndSnapshot(const QString &name)
    {
        QCoreApplication::sendPostedEvents();
        if (QAbstractItemView *view = timeline())
            view->viewport()->repaint();
        driver->snapshot(name);
    }
};

TEST_F(ChatRoad, AFriendsLongChatOpensAtItsNewestMessageAndCarriesTextsBothWays)
{
    QWidget *page = reachOnTab(3, [&] { return driver->named("messages-page"); });
    ASSERT_NE(page, nullptr) << standin->output().toStdString();
    ASSERT_TRUE(driver->waitUntil([&] {
        return screen().chatRow(QStringLiteral("林间晚风")).isValid();
    }) && screen().openChat(QStringLiteral("林间晚风")))
        << "the friend's chat is listed";

    const bool opened = driver->waitUntil([&] { return timeline() && !rows().isEmpty(); });
    driver->snapshot(QStringLiteral("chat_opening"));
    ASSERT_TRUE(opened) << "the chat opens with its history\n" << standin->output().toStdString();
    // The history header stops saying it loads once the newest page is in.
    EXPECT_TRUE(driver->waitUntil(
        [&] {
            auto *header =
                window->findChild<QPushButton *>(QStringLiteral("conversation-history-header"));
            return header && (!header->isVisible() || header->isEnabled()) && rows().size() > 1;
        },
        60000))
        << rows().size() << " rows";
    EXPECT_LE(rows().size(), 60) << "only the newest messages are loaded at first";
    EXPECT_TRUE(driver->waitUntil([&] { return atNewestEnd(); }))
        << "the chat opens at its newest message";
    settleAndSnapshot(QStringLiteral("chat_opened"));

    // Enter sends what the field holds.
    auto *field = window->findChild<QTextEdit *>(QStringLiteral("im_text_input"));
    ASSERT_NE(field, nullptr);
    driver->click(field);
    const QString hello = QStringLiteral("周六见 😊");
    // Chinese arrives as an input method's commit, as Pinyin gives it.
    QInputMethodEvent typed;
    typed.setCommitString(hello);
    QCoreApplication::sendEvent(field, &typed);
    ASSERT_NE(driver->waitFor([&] { return driver->named("im_send_text_button"); }), nullptr)
        << "the send button replaces the attachment menu once there is text";
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(driver->waitUntil([&] { return screen().anyRowContains(hello); }))
        << "the sent text is listed\n"
        << screen().tail();
    EXPECT_TRUE(field->toPlainText().isEmpty()) << "the field is cleared once the text is sent";
    // The service has it once its read state shows; a reply sent before that
    // would rightly be listed above it. Each road starts the IM world afresh
    // while the client keeps its cache, so a message of the road before, sent
    // in the same whole second, may sort after this one: find the row, do
    // not assume it is the last.
    ASSERT_TRUE(driver->waitUntil([&] {
        const QStringList all = rows();
        return std::any_of(all.cbegin(), all.cend(), [&](const QString &row) {
            return row.contains(hello) && row.contains(QStringLiteral("未读"));
        });
    })) << screen().tail();

    // The friend answers through the stand-in; the open chat shows it.
    const auto [status, answer] =
        control(QStringLiteral("/control/messages"),
                QJsonObject{{"from_phone", kMaple},
                            {"to_phone", kCompleteAccount},
                            {"text", QStringLiteral("好的，八点地铁站")}});
    ASSERT_EQ(status, 200) << answer.toStdString();
    EXPECT_TRUE(driver->waitUntil([&] {
        return screen().anyRowContains(QStringLiteral("好的，八点地铁站"));
    })) << screen().tail();
    settleAndSnapshot(QStringLiteral("chat_exchanged"));
}

} // namespace
