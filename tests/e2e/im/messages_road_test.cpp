// The Messages tab of the real app against a real stand-in: other accounts
// write to the complete account of the sign-in road through the stand-in's
// control, the chats list shows those conversations, and a newer message
// brings its conversation to the top with an unread badge. Runs after the
// sign-in road, in its home and world; it takes the consent, the guide and
// the sign-in itself when it meets them.
#include "app/components/messages/conversation_list_model.h"
#include "tests/e2e/road_test.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

using namespace orvat;
using namespace orvat::e2e;

namespace {

const QString kAccount = QStringLiteral("13800000001");
const QString kMaple = QStringLiteral("13800000004"); // 林间晚风, a friend
const QString kMomo = QStringLiteral("13800000005");  // Momo, a friend
// "周末徒步小分队", the first group of the seeded world (its ids start at
// 101), with all three in it.
const int kHikeGroupId = 101;

// A conversation row of the chats list as a screen reader reads it.
struct ChatRow
{
    QString key;
    QString text;
};

class MessagesRoad : public ImRoadTest
{
protected:
    void say(const QString &from, const QString &text, std::optional<int> group = {})
    {
        QJsonObject body{{"from_phone", from}, {"text", text}};
        if (group)
            body.insert("chat_group_id", *group);
        else
            body.insert("to_phone", kAccount);
        const auto [status, answer] = control(QStringLiteral("/control/messages"), body);
        ASSERT_EQ(status, 200) << answer.toStdString();
    }

    // The Messages tab's page, through the consent gate and the guide of a
    // new home, or signing in again where the stored session is over.
    QWidget *messagesPage()
    {
        return reachOnTab(3, [&] { return driver->named("messages-page"); });
    }

    // Looked up by visibility alone: a scroll area's own visible region is
    // empty behind its opaque viewport, so the driver's lookup skips it.
    QAbstractItemView *chatsList() const
    {
        auto *list = window->findChild<QAbstractItemView *>(QStringLiteral("messages-chats-list"));
        return list && list->isVisible() ? list : nullptr;
    }

    // The conversation rows, top first (the message-centre entries above
    // them are left out).
    QList<ChatRow> chatRows() const
    {
        QList<ChatRow> rows;
        QAbstractItemView *list = chatsList();
        if (!list || !list->model())
            return rows;
        QAbstractItemModel *model = list->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            if (index.data(ConversationListModel::KindRole).toInt() !=
                int(ConversationListItem::Kind::conversation))
                continue;
            rows.append({index.data(ConversationListModel::KeyRole).toString(),
                         index.data(Qt::AccessibleTextRole).toString()});
        }
        return rows;
    }

    // Every row of the list, for a failure message.
    QString describe() const
    {
        QAbstractItemView *list = chatsList();
        if (!list || !list->model())
            return QStringLiteral("(no chats list shown)");
        QStringList lines;
        QAbstractItemModel *model = list->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            lines << QStringLiteral("%1 [%2] %3")
                         .arg(index.data(ConversationListModel::KindRole).toInt())
                         .arg(index.data(ConversationListModel::KeyRole).toString(),
                              index.data(Qt::AccessibleTextRole).toString());
        }
        return lines.join(QLatin1Char('\n'));
    }

    bool listShows(const QStringList &titles) const
    {
        const QList<ChatRow> rows = chatRows();
        for (const QString &title : titles) {
            const bool found = std::any_of(rows.begin(), rows.end(), [&](const ChatRow &row) {
                return row.text.startsWith(title);
            });
            if (!found)
                return false;
        }
        return true;
    }

    // Saves the window once the tab has slid into place and the list has
    // laid its rows out, so the picture shows what a user stops to look at.
    void snapshotSettled(QWidget *page, const QString &name)
    {
        EXPECT_TRUE(driver->waitUntil([&] {
            QCoreApplication::sendPostedEvents();
            return page->mapTo(window.get(), QPoint()).x() == driver->pageColumn().left();
        })) << "the Messages tab came to rest at the pages' left edge";
        // A list lays its rows out on a zero timer after a change; lay them
        // out now, or the picture shows the list between two layouts.
        for (QAbstractItemView *list : page->findChildren<QAbstractItemView *>())
            list->doItemsLayout();
        driver->snapshot(name);
    }
};

TEST_F(MessagesRoad, TheChatsListShowsTheConversationsAndANewMessageBringsItsRowUp)
{
    // Two friends and the hike group write, Momo last.
    say(kMaple, QStringLiteral("周六一起去爬山吗？"));
    say(kMaple, QStringLiteral("早上八点地铁站见"), kHikeGroupId);
    say(kMomo, QStringLiteral("咖啡地图更新了，记得看"));
    ASSERT_FALSE(HasFatalFailure());

    QWidget *page = messagesPage();
    ASSERT_NE(page, nullptr) << standin->output().toStdString();
    const QStringList titles{QStringLiteral("林间晚风"), QStringLiteral("Momo"),
                             QStringLiteral("周末徒步小分队")};
    const bool listed = driver->waitUntil([&] { return listShows(titles); });
    snapshotSettled(page, QStringLiteral("messages_chats"));
    ASSERT_TRUE(listed) << "the chats list shows the conversations of the IM service\n"
                        << describe().toStdString();

    // 林间晚风 is not on top; a newer message from there brings it up, unread.
    const auto before = chatRows();
    ASSERT_FALSE(before.first().text.startsWith(QStringLiteral("林间晚风")))
        << describe().toStdString();
    say(kMaple, QStringLiteral("天气预报说周六晴"));
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(driver->waitUntil([&] {
        const auto rows = chatRows();
        return !rows.isEmpty() && rows.first().text.startsWith(QStringLiteral("林间晚风")) &&
               rows.first().text.contains(QStringLiteral("天气预报说周六晴")) &&
               rows.first().text.endsWith(QStringLiteral("2条未读"));
    })) << describe().toStdString();
    EXPECT_EQ(chatRows().size(), before.size()) << "the row moved, it was not added";
    snapshotSettled(page, QStringLiteral("messages_chats_new_message"));

    // The friends tab, for a look.
    QWidget *friendsTab = page->findChild<QWidget *>(QStringLiteral("orvat_sliding_tab_1"));
    ASSERT_NE(friendsTab, nullptr);
    driver->click(friendsTab);
    auto *friends = window->findChild<QAbstractItemView *>(QStringLiteral("messages-friends-list"));
    ASSERT_NE(friends, nullptr);
    EXPECT_TRUE(driver->waitUntil([&] { return friends->isVisible(); }));
    snapshotSettled(page, QStringLiteral("messages_friends"));
}

} // namespace
