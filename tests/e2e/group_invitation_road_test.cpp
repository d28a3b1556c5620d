// A group invitation answered through the real window: another member of
// "桌游夜" invites the complete account through the stand-in's control; the
// account goes from its own group's "历史邀请" to the received invitations,
// accepts, waits on the progress card until the chat is usable, and enters
// the group's chat from there.
#include "chat_screen.h"
#include "road_test.h"

#include <QAbstractButton>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QScrollArea>
#include <QTest>

namespace orvat::e2e {
namespace {

constexpr int kBoardGameId = 104;                    // "桌游夜", the account is not in it
const QString kQing = QStringLiteral("13800000008"); // "阿青", its administrator
// managedRow matches this as a prefix, so whatever the row's spoken text adds after the name does
// not matter.
const QString kOwnGroup = QStringLiteral("周末徒步小分队");

// The lookups below start from the window on each call and skip hidden widgets. They report "not
// there" as null or an invalid index instead of failing, so the test can poll them inside a wait.
class GroupInvitationRoad : public ImRoadTest
{
protected:
    // The visible received card whose inviter line is `line`.
    QWidget *cardSaying(const QString &line) const
    {
        // Cards share one object name, so the inviter's line tells them apart. The match is exact,
        // spaces included, and a card without that label is passed over.
        for (QWidget *card :
             window->findChildren<QWidget *>(QStringLiteral("chat_group_invitation_card"))) {
            if (!card->isVisible())
                continue;
            auto *inviter =
                card->findChild<QLabel *>(QStringLiteral("chat_group_invitation_inviter"));
            if (inviter && inviter->text() == line)
                return card;
        }
        // Null serves two waits: before accepting it means the card has not shown yet, afterwards
        // that it has gone.
        return nullptr;
    }

    // Text for failure messages: the visible inviter lines joined by '|', empty when no card is
    // shown. It tells a missing card from one with another wording.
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

    // The visible list of the groups the account manages.
    QAbstractItemView *managedList() const
    {
        for (QWidget *body :
             window->findChildren<QWidget *>(QStringLiteral("chat-group-collection-managed"))) {
            if (!body->isVisible())
                continue;
            // The object name belongs to a container, so the list itself is found by its class
            // among the descendants.
            for (QAbstractItemView *list : body->findChildren<QAbstractItemView *>()) {
                if (list->isVisible())
                    return list;
            }
        }
        return nullptr;
    }

    // Scans column 0 for the first row whose spoken text starts with `name`. No visible list, no
    // model and no match all give an invalid index.
    QModelIndex managedRow(const QString &name) const
    {
        QAbstractItemView *list = managedList();
        if (!list || !list->model())
            return {};
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            const QModelIndex index = list->model()->index(row, 0);
            if (index.data(Qt::AccessibleTextRole).toString().startsWith(name))
                return index;
        }
        return {};
    }

    // Climbs from the widget to its nearest enclosing scroll area and scrolls that one only,
    // keeping a 60 pixel margin above and below. Without a scroll area around it nothing happens.
    static void bringIntoView(QWidget *widget)
    {
        for (QWidget *up = widget->parentWidget(); up; up = up->parentWidget()) {
            if (auto *scroll = qobject_cast<QScrollArea *>(up)) {
                scroll->ensureWidgetVisible(widget, 0, 60);
                return;
            }
        }
    }
};

TEST_F(GroupInvitationRoad, AnInvitationIsAcceptedAndItsChatEnteredOnceReady)
{
    // The invitation is made before the window is driven to any list, so it already exists when
    // the account looks for it.
    const auto [status, answer] = control(QStringLiteral("/control/chat-group-invitations"),
                                          QJsonObject{{"from_phone", kQing},
                                                      {"to_phone", kCompleteAccount},
                                                      {"chat_group_id", kBoardGameId}});
    ASSERT_EQ(status, 200) << answer.toStdString();
    // A missing key would read as undefined, which isNull() does not accept, so the answer has to
    // carry application_id with an explicit null.
    EXPECT_TRUE(QJsonDocument::fromJson(answer)["data"]["application_id"].isNull());

    // Through the account's own group: "历史邀请" opens the sent invitations.
    ASSERT_NE(reachOnTab(2, [&] { return driver->named("groups-page"); }), nullptr)
        << standin->output().toStdString();
    QWidget *managed =
        driver->waitFor([&] { return driver->buttonWithText(QStringLiteral("我管理")); });
    ASSERT_NE(managed, nullptr);
    driver->click(managed);
    ASSERT_TRUE(driver->waitUntil([&] { return managedRow(kOwnGroup).isValid(); }))
        << "the managed groups list the account's own group";
    QAbstractItemView *list = managedList();
    // Looked up again after the wait, since a model index is only good until the model changes.
    const QModelIndex row = managedRow(kOwnGroup);
    // Scrolling comes first because visualRect answers in viewport coordinates, which shift with
    // the scroll position.
    list->scrollTo(row);
    const QRect rect = list->visualRect(row);
    // Item views take mouse input on their viewport. The click lands 80 pixels in from the row's
    // left edge at half its height: a row at left 0, top 120 and 60 high is clicked at (80, 149).
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      QPoint(rect.left() + 80, rect.center().y()));
    QWidget *history = driver->waitFor(
        [&] { return driver->named(QStringLiteral("chat_group_invitation_history")); });
    ASSERT_NE(history, nullptr) << "the owner's detail offers 历史邀请";
    // The button may lie below the visible part of the detail, where a click at its position would
    // miss it.
    bringIntoView(history);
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
    // The button's object name has a varying ending, so it is matched by its prefix. Searching
    // inside this card keeps another invitation's button from being taken.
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
    // Read before the assertion on the button, so that when the wait runs out the failure can
    // quote what the progress card said last.
    auto *text = qobject_cast<QLabel *>(
        driver->named(QStringLiteral("chat_group_invitation_join_progress_text")));
    ASSERT_NE(enter, nullptr) << (text ? text->text().toStdString() : std::string("no progress"));
    EXPECT_EQ(text->text(), QStringLiteral("成员身份已同步，可以进入群聊"));
    // Hidden counts as gone here, because cardSaying passes over invisible cards.
    EXPECT_TRUE(driver->waitUntil([&] { return cardSaying(line) == nullptr; }))
        << "the answered invitation leaves the list: " << cardLines().toStdString();
    // A page slid off to the left would give the button a negative x, -200 for instance, although
    // it still counts as visible to Qt.
    EXPECT_GE(enter->mapTo(window.get(), QPoint()).x(), 0);
    driver->snapshot(QStringLiteral("group_invitation_ready"));
    driver->click(enter);

    // Holds only the window pointer and searches on each call, so it can be made before the chat
    // is on screen.
    ChatScreen chat(window.get());
    ASSERT_TRUE(driver->waitUntil([&] { return chat.timeline() != nullptr; }))
        << "the group's chat opens";
    // A timeline alone does not tell whose chat opened; the bar's title does.
    auto *title = qobject_cast<QLabel *>(driver->named(QStringLiteral("orvat_app_bar_title")));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("桌游夜"));
    driver->snapshot(QStringLiteral("group_invitation_chat"));
}

} // namespace
} // namespace orvat::e2e
