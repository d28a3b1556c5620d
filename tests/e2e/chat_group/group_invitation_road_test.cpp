// A group invitation answered through the real window: another member of
// "桌游夜" invites the complete account through the stand-in's control; the
// account goes from the Messages page's "群通知" through "历史邀请" to the
// received invitations, accepts, waits on the progress card until the chat is
// usable, and enters the group's chat from there.
#include "tests/e2e/im/chat_screen.h"
#include "tests/e2e/road_test.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTest>

namespace orvat::e2e {
namespace {

constexpr int kBoardGameId = 104;                    // "桌游夜", the account is not in it
const QString kQing = QStringLiteral("13800000008"); // "阿青", its administrator

class GroupInvitationRoad : public ImRoadTest
{
protected:
    // The visible received card whose inviter line is `line`.
    QWidget *cardSaying(const QString &line) const
    {
        for (QWidget *card :
             window->findChildren<QWidget *>(QStringLiteral("chat_group_invitation_card"))) {
            if (!card->isVisible())
                continue;
            auto *inviter =
                card->findChild<QLabel *>(QStringLiteral("chat_group_invitation_inviter"));
            if (inviter && inviter->text() == line)
                return card;
        }
        return nullptr;
    }

    QString cardLines() const
    {
        QStringList lines;
        for (QLabel *label :
             window->findChildren<QLabel *>(QStringLiteral("chat_group_invitation_inviter"))) {
            if (label->isVisible())
                lines << label->text();
        }
        return lines.join(QLatin1Char('|'));
    }
};

TEST_F(GroupInvitationRoad, AnInvitationIsAcceptedAndItsChatEnteredOnceReady)
{
    const auto [status, answer] = control(QStringLiteral("/control/chat-group-invitations"),
                                          QJsonObject{{"from_phone", kQing},
                                                      {"to_phone", kCompleteAccount},
                                                      {"chat_group_id", kBoardGameId}});
    ASSERT_EQ(status, 200) << answer.toStdString();
    EXPECT_TRUE(QJsonDocument::fromJson(answer)["data"]["application_id"].isNull());

    // Through the Messages page's "群通知": the notice page's "更多" →
    // "历史邀请" opens the sent invitations.
    QWidget *messages = reachOnTab(3, [&] { return driver->named("messages-page"); });
    ASSERT_NE(messages, nullptr) << standin->output().toStdString();
    QWidget *friendsTab = driver->waitFor(
        [&] { return messages->findChild<QWidget *>(QStringLiteral("orvat_sliding_tab_1")); });
    ASSERT_NE(friendsTab, nullptr);
    driver->click(friendsTab);
    auto *friends = qobject_cast<QAbstractItemView *>(driver->waitFor([&]() -> QWidget * {
        auto *list =
            window->findChild<QAbstractItemView *>(QStringLiteral("messages-friends-list"));
        return list && list->isVisible() ? list : nullptr;
    }));
    ASSERT_NE(friends, nullptr);
    QModelIndex notices;
    ASSERT_TRUE(driver->waitUntil([&] {
        for (int row = 0; row < friends->model()->rowCount(); ++row) {
            const QModelIndex index = friends->model()->index(row, 0);
            if (index.data(Qt::AccessibleTextRole).toString().startsWith(QStringLiteral("群通知")))
                notices = index;
        }
        return notices.isValid();
    }));
    const QRect noticesRect = friends->visualRect(notices);
    QTest::mouseClick(friends->viewport(), Qt::LeftButton, {},
                      QPoint(noticesRect.left() + 80, noticesRect.center().y()));
    QWidget *more =
        driver->waitFor([&] { return driver->named(QStringLiteral("group_notice_more")); });
    ASSERT_NE(more, nullptr) << "群通知 opens the group notice page";
    // Listed, and laid out at the height the card asks for.
    EXPECT_TRUE(driver->waitUntil([&] {
        for (QWidget *card : window->findChildren<QWidget *>()) {
            if (card->objectName().startsWith(QStringLiteral("group_notice_application_")) &&
                card->isVisible())
                return card->height() >= card->sizeHint().height();
        }
        return false;
    })) << "the applications to the groups the account manages are listed";
    driver->snapshot(QStringLiteral("group_notice_page"));
    driver->click(more);
    QWidget *history =
        driver->waitFor([] { return WindowDriver::buttonAnywhere(QStringLiteral("历史邀请")); });
    ASSERT_NE(history, nullptr) << "更多 offers 历史邀请";
    driver->click(history);
    ASSERT_NE(driver->waitFor(
                  [&] { return driver->named(QStringLiteral("chat_group_invitations_page")); }),
              nullptr);
    driver->snapshot(QStringLiteral("group_invitation_sent"));

    QWidget *receivedTab =
        driver->waitFor([&] { return driver->buttonWithText(QStringLiteral("待处理")); });
    ASSERT_NE(receivedTab, nullptr);
    driver->click(receivedTab);
    const QString line = QStringLiteral("阿青 邀请你加入群聊");
    QWidget *card = driver->waitFor([&] { return cardSaying(line); });
    ASSERT_NE(card, nullptr) << "received: " << cardLines().toStdString();
    // The pages slide to the received tab before the picture is taken.
    EXPECT_TRUE(driver->waitUntil([&] { return card->mapTo(window.get(), QPoint()).x() >= 0; }))
        << card->mapTo(window.get(), QPoint()).x();
    driver->snapshot(QStringLiteral("group_invitation_received"));
    QAbstractButton *accept = nullptr;
    for (QAbstractButton *button : card->findChildren<QAbstractButton *>()) {
        if (button->objectName().startsWith(QStringLiteral("accept_chat_group_invitation_")))
            accept = button;
    }
    ASSERT_NE(accept, nullptr);
    EXPECT_EQ(accept->text(), QStringLiteral("接受"));
    driver->click(accept);

    // The progress card waits for the membership, then offers the chat.
    QWidget *enter = driver->waitFor(
        [&] { return driver->named(QStringLiteral("chat_group_invitation_enter_chat")); }, 70000);
    auto *text = qobject_cast<QLabel *>(
        driver->named(QStringLiteral("chat_group_invitation_join_progress_text")));
    ASSERT_NE(enter, nullptr) << (text ? text->text().toStdString() : std::string("no progress"));
    EXPECT_EQ(text->text(), QStringLiteral("成员身份已同步，可以进入群聊"));
    EXPECT_TRUE(driver->waitUntil([&] { return cardSaying(line) == nullptr; }))
        << "the answered invitation leaves the list: " << cardLines().toStdString();
    EXPECT_GE(enter->mapTo(window.get(), QPoint()).x(), 0);
    driver->snapshot(QStringLiteral("group_invitation_ready"));
    // A tap within half a second of the last navigation counts as a double
    // tap and opens nothing; the road is quicker than any hand, so it taps
    // again as a user would.
    ChatScreen chat(window.get());
    bool opened = false;
    for (int tap = 0; tap < 5 && !opened; ++tap) {
        // Only while the button still shows: a chat on its way covers it.
        if (driver->named(QStringLiteral("chat_group_invitation_enter_chat")))
            driver->click(enter);
        opened = driver->waitUntil([&] { return chat.timeline() != nullptr; }, 1000);
    }
    opened = opened || driver->waitUntil([&] { return chat.timeline() != nullptr; });
    driver->snapshot(QStringLiteral("group_invitation_chat"));
    ASSERT_TRUE(opened) << "the group's chat opens";
    auto *title = qobject_cast<QLabel *>(driver->named(QStringLiteral("orvat_app_bar_title")));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("桌游夜"));
}

} // namespace
} // namespace orvat::e2e
