// Creating a group through the real window and the real stand-in: the
// complete account opens "发起群聊" from the Messages page's create menu,
// ticks two friends, completes, and lands in the new group's chat, where one
// of the friends then writes. Runs after the group-chat road, in its home and
// world.
#include "tests/e2e/im/chat_screen.h"
#include "tests/e2e/road_test.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QJsonObject>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::e2e;

namespace {

class GroupCreationRoad : public ImRoadTest
{
protected:
    ChatScreen screen() const { return ChatScreen(window.get()); }

    QAbstractItemView *friends() const
    {
        return screen().visibleList(QStringLiteral("create_chat_group_friends"));
    }

    // The friend row whose text starts with `name`.
    QModelIndex friendRow(const QString &name) const
    {
        QAbstractItemView *list = friends();
        if (!list || !list->model())
            return {};
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            const QModelIndex index = list->model()->index(row, 0);
            if (index.data(Qt::DisplayRole).toString().startsWith(name) &&
                index.data(Qt::CheckStateRole).isValid())
                return index;
        }
        return {};
    }

    void tick(const QString &name)
    {
        ASSERT_TRUE(driver->waitUntil([&] { return friendRow(name).isValid(); }))
            << "the friend is listed";
        QAbstractItemView *list = friends();
        const QModelIndex row = friendRow(name);
        list->scrollTo(row);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
        EXPECT_TRUE(driver->waitUntil([&] {
            return friendRow(name).data(Qt::CheckStateRole).toInt() == Qt::Checked;
        })) << "the tap ticks the friend";
    }
};

TEST_F(GroupCreationRoad, TwoFriendsTickedMakeAGroupWhoseChatOpens)
{
    QWidget *page = reachOnTab(3, [&] { return driver->named("messages-page"); });
    ASSERT_NE(page, nullptr) << standin->output().toStdString();
    QWidget *create =
        driver->waitFor([&] { return driver->named(QStringLiteral("message-create-button")); });
    ASSERT_NE(create, nullptr);
    driver->click(create);
    QWidget *entry =
        driver->waitFor([&] { return driver->buttonWithText(QStringLiteral("发起群聊")); });
    ASSERT_NE(entry, nullptr) << "the create menu offers a group";
    driver->click(entry);

    tick(QStringLiteral("林间晚风"));
    tick(QStringLiteral("山野来信"));
    auto *complete = qobject_cast<QAbstractButton *>(driver->waitFor(
        [&] { return driver->named(QStringLiteral("create_chat_group_complete")); }));
    ASSERT_NE(complete, nullptr);
    EXPECT_TRUE(driver->waitUntil([&] { return complete->isEnabled(); }))
        << complete->text().toStdString();
    EXPECT_EQ(complete->text(), QStringLiteral("完成(2)"));
    driver->snapshot(QStringLiteral("group_creation_picked"));
    driver->click(complete);

    const bool opened = driver->waitUntil([&] { return screen().timeline() != nullptr; }, 40000);
    driver->snapshot(QStringLiteral("group_creation_chat"));
    ASSERT_TRUE(opened) << "the new group's chat opens";
    auto *title = qobject_cast<QLabel *>(driver->named(QStringLiteral("orvat_app_bar_title")));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("群聊(3人)")) << "a new group is named by its size";

    // 林间晚风 is a member on both sides: the service takes what it says in the
    // new group (the seeded groups are 101 to 104), and the open chat shows it.
    const auto [said, body] = control(QStringLiteral("/control/messages"),
                                      QJsonObject{{"from_phone", QStringLiteral("13800000004")},
                                                  {"chat_group_id", 105},
                                                  {"text", QStringLiteral("谢谢拉我进群")}});
    ASSERT_EQ(said, 200) << body.toStdString();
    EXPECT_TRUE(driver->waitUntil([&] {
        return screen().lastRowContains(QStringLiteral("谢谢拉我进群"));
    })) << screen().tail();
    driver->snapshot(QStringLiteral("group_creation_first_message"));
}

} // namespace
