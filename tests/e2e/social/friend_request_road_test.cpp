// Adding a friend through the real window and the real stand-in: the
// complete account opens "添加好友" from the Messages page's create menu,
// finds a user by phone and then by the Sorv number the tile shows, sends a
// request with a message, the other account accepts it through the
// stand-in's control, and the new friend's chat opens from the friends tab.
// Runs after the chat road, in its home and world.
#include "app/components/messages/friend_list_model.h"
#include "tests/e2e/road_test.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextEdit>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::e2e;

namespace {

const QString kMomo = QStringLiteral("13800000005"); // "Momo"

class FriendRequestRoad : public RoadTest
{
protected:
    void SetUp() override
    {
        RoadTest::SetUp();
        if (IsSkipped())
            return;
        if (imPort == 0)
            GTEST_SKIP() << "this build's client has no local IM service";
        startStandin();
        startClient();
    }

    QWidget *results() const { return driver->named(QStringLiteral("add_friend_results")); }

    // The first search result's button and line under its name.
    QPushButton *resultButton() const
    {
        QWidget *box = results();
        auto *button =
            box ? box->findChild<QPushButton *>(QStringLiteral("friend_candidate_button"))
                : nullptr;
        return button && button->isVisible() ? button : nullptr;
    }
    QString resultSubtitle() const
    {
        QWidget *box = results();
        auto *label =
            box ? box->findChild<QLabel *>(QStringLiteral("friend_candidate_subtitle")) : nullptr;
        return label && label->isVisible() ? label->text() : QString();
    }

    void search(const QString &keyword)
    {
        QWidget *field = driver->named(QStringLiteral("add_friend_search_input"));
        ASSERT_NE(field, nullptr);
        driver->type(field, keyword);
        driver->click(driver->named(QStringLiteral("add_friend_search_submit")));
    }

    // Wheels down over the top of `list` until it pulls far enough to refresh.
    static void pullToRefresh(QAbstractItemView *list)
    {
        QWidget *viewport = list->viewport();
        const QPointF at = QRectF(viewport->rect()).center();
        for (int notch = 0; notch < 3; ++notch) {
            QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(viewport, &wheel);
        }
    }

    // The friends list's row whose spoken text starts with `name`.
    QModelIndex friendRow(const QString &name) const
    {
        auto *list =
            window->findChild<QAbstractItemView *>(QStringLiteral("messages-friends-list"));
        if (!list || !list->isVisible() || !list->model())
            return {};
        QAbstractItemModel *model = list->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            if (index.data(FriendListModel::KindRole).toInt() ==
                    int(FriendListItem::Kind::person) &&
                index.data(Qt::AccessibleTextRole).toString().startsWith(name))
                return index;
        }
        return {};
    }
};

TEST_F(FriendRequestRoad, AUserFoundBySorvNumberAcceptsAndTheirChatOpensFromTheFriendsTab)
{
    QWidget *page = reachOnTab(3, [&] { return driver->named("messages-page"); });
    ASSERT_NE(page, nullptr) << standin->output().toStdString();
    // Momo stops being a friend first, so there is someone to add.
    const auto [ended, endAnswer] =
        control(QStringLiteral("/control/friendships/end"),
                QJsonObject{{"phone", kCompleteAccount}, {"other_phone", kMomo}});
    ASSERT_TRUE(ended == 200 || ended == 404) << endAnswer.toStdString();

    QWidget *create =
        driver->waitFor([&] { return driver->named(QStringLiteral("message-create-button")); });
    ASSERT_NE(create, nullptr) << "the Messages page shows its create button";
    driver->click(create);
    QWidget *entry =
        driver->waitFor([&] { return driver->buttonWithText(QStringLiteral("添加朋友")); });
    ASSERT_NE(entry, nullptr) << "the create menu offers adding a friend";
    driver->click(entry);
    ASSERT_NE(
        driver->waitFor([&] { return driver->named(QStringLiteral("add_friend_search_input")); }),
        nullptr);

    // By phone first, to learn the Sorv number the tile shows.
    search(kMomo);
    ASSERT_TRUE(driver->waitUntil([&] {
        return resultSubtitle().startsWith(QStringLiteral("Sorv号 "));
    })) << "the phone number finds the account";
    const QString sorvNumber = resultSubtitle().mid(QStringLiteral("Sorv号 ").size());
    ASSERT_FALSE(sorvNumber.isEmpty());
    driver->click(driver->named(QStringLiteral("add_friend_search_clear")));
    ASSERT_TRUE(driver->waitUntil([&] { return resultButton() == nullptr; }));

    search(sorvNumber);
    ASSERT_TRUE(driver->waitUntil([&] {
        return resultButton() && resultButton()->text() == QStringLiteral("添加") &&
               resultSubtitle() == QStringLiteral("Sorv号 ") + sorvNumber;
    })) << "the Sorv number finds the same account, not a friend any more";
    driver->snapshot(QStringLiteral("friend_add_found"));

    driver->click(resultButton());
    auto *message = qobject_cast<QPlainTextEdit *>(
        driver->waitFor([&] { return driver->named(QStringLiteral("friend_request_message")); }));
    ASSERT_NE(message, nullptr) << "the request dialog opens";
    EXPECT_EQ(message->toPlainText(), QStringLiteral("你好，我想添加你为好友"));
    driver->click(message);
    QTest::keyClick(message, Qt::Key_A, Qt::ControlModifier);
    QInputMethodEvent typed;
    typed.setCommitString(QStringLiteral("我是星河旅人，周六一起徒步吧"));
    QCoreApplication::sendEvent(message, &typed);
    driver->snapshot(QStringLiteral("friend_add_dialog"));
    driver->click(driver->named(QStringLiteral("friend_request_send")));
    ASSERT_TRUE(driver->waitUntil([&] {
        return resultButton() && resultButton()->text() == QStringLiteral("已申请");
    })) << "the sent request shows at once";

    // Momo accepts.
    const auto [status, answer] = control(QStringLiteral("/control/friend-requests/decisions"),
                                          QJsonObject{{"phone", kMomo},
                                                      {"from_phone", kCompleteAccount},
                                                      {"decision", QStringLiteral("accept")}});
    ASSERT_EQ(status, 200) << answer.toStdString();
    EXPECT_TRUE(answer.contains("我是星河旅人")) << answer.toStdString();

    // Back on the Messages page, pulling the friends tab down lists Momo.
    driver->click(driver->named(QStringLiteral("orvat_app_bar_back")));
    QWidget *messages = driver->waitFor([&] { return driver->named("messages-page"); });
    ASSERT_NE(messages, nullptr);
    QWidget *friendsTab = driver->waitFor(
        [&] { return messages->findChild<QWidget *>(QStringLiteral("orvat_sliding_tab_1")); });
    ASSERT_NE(friendsTab, nullptr);
    driver->click(friendsTab);
    auto *list = qobject_cast<QAbstractItemView *>(driver->waitFor([&]() -> QWidget * {
        auto *friends =
            window->findChild<QAbstractItemView *>(QStringLiteral("messages-friends-list"));
        return friends && friends->isVisible() ? friends : nullptr;
    }));
    ASSERT_NE(list, nullptr);
    pullToRefresh(list);
    ASSERT_TRUE(driver->waitUntil([&] { return friendRow(QStringLiteral("Momo")).isValid(); }))
        << "the new friend is listed";
    // A list lays its rows out on a zero timer after a change: lay them out
    // now, or the picture shows the list between two layouts.
    list->doItemsLayout();
    driver->snapshot(QStringLiteral("friend_add_listed"));

    const QModelIndex row = friendRow(QStringLiteral("Momo"));
    list->scrollTo(row);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
    auto *field = qobject_cast<QTextEdit *>(driver->waitFor([&] {
        auto *edit = window->findChild<QTextEdit *>(QStringLiteral("im_text_input"));
        return edit && edit->isVisible() ? edit : nullptr;
    }));
    ASSERT_NE(field, nullptr) << "the chat with the new friend opens";
    driver->snapshot(QStringLiteral("friend_add_chat_opened"));
}

} // namespace
