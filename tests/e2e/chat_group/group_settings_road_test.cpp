// A group's settings as its owner reaches them from the chat's header: the
// owner renames the group, the chat's title follows, and a plain member's
// view is the member's.

#include "tests/e2e/im/chat_screen.h"
#include "tests/e2e/road_test.h"

#include <QAbstractButton>
#include <QApplication>
#include <QInputMethodEvent>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace orvat::e2e {
namespace {

// openChat looks the chat row up by this exact title, so each title has to go with the id of the
// same group.
const QString kHike = QStringLiteral("周末徒步小分队");
const QString kCoffee = QStringLiteral("城市咖啡地图");
const QString kMaple = QStringLiteral("13800000004"); // 林间晚风, in both groups
constexpr int kHikeId = 101;
constexpr int kCoffeeId = 102;

class GroupSettingsRoad : public ImRoadTest
{
protected:
    ChatScreen screen() const { return ChatScreen(window.get()); }

    // A group is listed among the chats once something was said in it.
    void openChat(const QString &title, int groupId)
    {
        // The group's own title doubles as the message text. kMaple can be the sender for either
        // test because that account belongs to both groups.
        const auto [said, body] = control(
            QStringLiteral("/control/messages"),
            QJsonObject{{"from_phone", kMaple}, {"chat_group_id", groupId}, {"text", title}});
        // A failed ASSERT here only leaves this helper, not the test that called it, which is why
        // the tests wrap the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(said, 200) << body.toStdString();
        QWidget *page = reachOnTab(3, [&] { return driver->named("messages-page"); });
        ASSERT_NE(page, nullptr) << standin->output().toStdString();
        // The row is waited for first; the && keeps openChat from being tried on a row that never
        // appeared.
        ASSERT_TRUE(driver->waitUntil([&] { return screen().chatRow(title).isValid(); }) &&
                    screen().openChat(title))
            << screen().chatsListed();
        ASSERT_TRUE(driver->waitUntil([&] { return screen().timeline() != nullptr; }));
    }

    QString title() const
    {
        // The label is looked up anew on every call, so polling title() never holds a pointer to a
        // replaced app bar. A missing label reads as an empty title.
        auto *label = qobject_cast<QLabel *>(driver->named(QStringLiteral("orvat_app_bar_title")));
        return label ? label->text() : QString();
    }

    // Types Chinese as an input method commits it.
    static void commit(QLineEdit *edit, const QString &text)
    {
        // Selecting everything and pressing Backspace empties the field, so the committed text
        // becomes the whole name instead of joining the old one.
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QInputMethodEvent event;
        event.setCommitString(text);
        // sendEvent delivers the event before it returns, so an event on the stack is enough.
        QApplication::sendEvent(edit, &event);
    }
};

TEST_F(GroupSettingsRoad, TheOwnerRenamesTheGroupAndTheChatTitleFollows)
{
    ASSERT_NO_FATAL_FAILURE(openChat(kHike, kHikeId));
    QWidget *settings =
        driver->waitFor([&] { return driver->named("conversation-settings-button"); });
    ASSERT_NE(settings, nullptr);
    driver->click(settings);
    QWidget *nameRow = driver->waitFor([&] { return driver->buttonWithText("群名称"); });
    ASSERT_NE(nameRow, nullptr) << "the header opens the group's settings, where the owner may "
                                   "rename the group";
    EXPECT_NE(driver->waitFor([&] { return driver->buttonWithText("解散群聊"); }, 5000), nullptr)
        << "the owner dissolves rather than leaves";
    driver->snapshot(QStringLiteral("group_settings_owner"));
    driver->click(nameRow);

    // The cast passes null through, so a sheet that never opens and a widget of another type both
    // end at the ASSERT below.
    auto *edit = qobject_cast<QLineEdit *>(
        driver->waitFor([] { return WindowDriver::anywhere("edit_chat_group_name_input"); }));
    ASSERT_NE(edit, nullptr) << "the name sheet opens";
    // The old and new names share their first four characters and part at the fifth, 小 against 大.
    // The old title therefore can't satisfy the contains and startsWith checks further down.
    const QString renamed = QStringLiteral("周末徒步大队");
    commit(edit, renamed);
    QWidget *confirm = WindowDriver::anywhere("edit_chat_group_name_confirm");
    ASSERT_NE(confirm, nullptr);
    // A click on a disabled button does nothing, so the test waits until the sheet accepts the new
    // text.
    ASSERT_TRUE(driver->waitUntil([&] { return confirm->isEnabled(); }));
    driver->click(confirm);
    EXPECT_TRUE(driver->waitUntil([&] {
        return WindowDriver::anywhere("edit_chat_group_name_input") == nullptr;
    })) << "the sheet closes";

    // The row is found again on each poll, since the settings may rebuild it with the new name.
    EXPECT_TRUE(driver->waitUntil([&] {
        QWidget *row = driver->buttonWithText("群名称");
        return row && row->accessibleDescription().contains(renamed);
    })) << "the settings show the new name: "
        << (driver->buttonWithText("群名称")
                ? driver->buttonWithText("群名称")->accessibleDescription().toStdString()
                : std::string("no row"));
    QWidget *back = driver->waitFor([&] { return driver->named("orvat_app_bar_back"); });
    ASSERT_NE(back, nullptr);
    driver->click(back);
    ASSERT_TRUE(driver->waitUntil([&] { return screen().timeline() != nullptr; }));
    // Only the start is compared, so the title may carry something after the group's name.
    EXPECT_TRUE(driver->waitUntil([&] { return title().startsWith(renamed); }))
        << "the chat's title follows the new name: " << title().toStdString();
    driver->snapshot(QStringLiteral("group_settings_renamed"));
}

TEST_F(GroupSettingsRoad, AMemberSeesTheMemberViewAndMayLeave)
{
    // The complete account is a plain member of this group.
    ASSERT_NO_FATAL_FAILURE(openChat(kCoffee, kCoffeeId));
    QWidget *settings =
        driver->waitFor([&] { return driver->named("conversation-settings-button"); });
    ASSERT_NE(settings, nullptr);
    driver->click(settings);
    // This wait has to come before the two null checks below: they would also pass on a page that
    // hasn't built its buttons yet.
    ASSERT_NE(driver->waitFor([&] { return driver->buttonWithText("退出群聊"); }), nullptr)
        << "a member leaves rather than dissolves";
    EXPECT_EQ(driver->buttonWithText("解散群聊"), nullptr);
    EXPECT_EQ(driver->buttonWithText("转让群主"), nullptr);
    driver->snapshot(QStringLiteral("group_settings_member"));
}

} // namespace
} // namespace orvat::e2e
