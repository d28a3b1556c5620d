// A group chat through the real window and the real stand-in: the complete
// account opens the group it owns and sees its notice, a manager's badge on
// what an administrator says, pins two messages (the banner and the list
// sheet show them) and sees the members "@" offers; then, in a group
// where it is an ordinary member, it is muted through the stand-in's control
// (the chat, opened again, gives the reason instead of the composer) and
// unmuted, and a screen-capture
// notice from the service's own account shows as a line of its own. Runs
// after the friend-request road, in its home and world.
#include "tests/e2e/im/chat_screen.h"
#include "tests/e2e/road_test.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QJsonObject>
#include <QLabel>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::e2e;

namespace {

const QString kMaple = QStringLiteral("13800000004"); // 林间晚风
// The seeded world's first two groups: the complete account owns the hike
// (林间晚风 administers it) and is a member of the coffee map.
const QString kHike = QStringLiteral("周末徒步小分队");
constexpr int kHikeId = 101;
const QString kCoffee = QStringLiteral("城市咖啡地图");
constexpr int kCoffeeId = 102;

class GroupChatRoad : public ImRoadTest
{
protected:
    ChatScreen screen() const { return ChatScreen(window.get()); }

    // Back on the Messages page and into the chat titled `title`.
    void openGroup(const QString &title)
    {
        QWidget *page = reachOnTab(3, [&] { return driver->named("messages-page"); });
        ASSERT_NE(page, nullptr) << standin->output().toStdString();
        ASSERT_TRUE(driver->waitUntil([&] { return screen().chatRow(title).isValid(); }) &&
                    screen().openChat(title))
            << "the group's chat is listed\n"
            << screen().chatsListed();
        const bool opened = driver->waitUntil([&] { return screen().timeline() != nullptr; });
        ASSERT_TRUE(opened) << "the group's chat opens";
    }

    void goBack()
    {
        QWidget *back = driver->waitFor([&] { return driver->named("orvat_app_bar_back"); });
        ASSERT_NE(back, nullptr);
        driver->click(back);
        ASSERT_TRUE(driver->waitUntil([&] { return screen().timeline() == nullptr; }));
    }

    QString visibleText(const char *name) const
    {
        auto *label = qobject_cast<QLabel *>(driver->named(QString::fromLatin1(name)));
        return label ? label->text() : QString();
    }

    // 林间晚风 says `text` in the group.
    void say(int groupId, const QString &text)
    {
        const auto [status, body] = control(
            QStringLiteral("/control/messages"),
            QJsonObject{{"from_phone", kMaple}, {"chat_group_id", groupId}, {"text", text}});
        ASSERT_EQ(status, 200) << body.toStdString();
    }

    QString accessibleNameOf(const char *name) const
    {
        QWidget *widget = driver->named(QString::fromLatin1(name));
        return widget ? widget->accessibleName() : QString();
    }

    static QWidget *anywhere(const char *name)
    {
        return WindowDriver::anywhere(QString::fromLatin1(name));
    }

    // Opens the menu of the newest row that says `text` and picks "置顶".
    void pinRow(const QString &text)
    {
        QAbstractItemView *view = screen().timeline();
        ASSERT_NE(view, nullptr);
        const QStringList rows = screen().rows();
        int row = int(rows.size()) - 1;
        while (row >= 0 && !rows.at(row).contains(text))
            --row;
        ASSERT_GE(row, 0) << screen().tail();
        QAbstractButton *pin = nullptr;
        const auto menuOffersPin = [&] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                for (QAbstractButton *cell : top->findChildren<QAbstractButton *>()) {
                    if (cell->isVisible() && cell->accessibleName() == QStringLiteral("置顶"))
                        pin = cell;
                }
            }
            return pin != nullptr;
        };
        // A friend's bubble starts after the avatar, at the row's bottom.
        const QRect rect = view->visualRect(view->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          QPoint(rect.left() + 90, rect.bottom() - 20));
        ASSERT_TRUE(driver->waitUntil(menuOffersPin))
            << "the message's menu offers pinning to the owner";
        driver->click(pin);
    }

    QTextEdit *field() const
    {
        return window->findChild<QTextEdit *>(QStringLiteral("im_text_input"));
    }
};

TEST_F(GroupChatRoad, AGroupShowsItsNoticeRolesMentionsAndTheViewersMute)
{
    // A group is listed once something was said in it.
    say(kHikeId, QStringLiteral("周六天气不错"));
    openGroup(kHike);
    EXPECT_TRUE(driver->waitUntil([&] {
        return visibleText("im_group_notice_text").contains(QStringLiteral("地铁站集合"));
    })) << "the group's notice shows above the chat";

    EXPECT_TRUE(driver->waitUntil([&] {
        return screen().lastRowContains(QStringLiteral("林间晚风，管理员，周六天气不错"));
    })) << "an administrator's message carries the badge\n"
        << screen().tail();
    say(kHikeId, QStringLiteral("我带了相机"));
    EXPECT_TRUE(driver->waitUntil([&] {
        return screen().lastRowContains(QStringLiteral("林间晚风，管理员，我带了相机"));
    })) << "what is said while the chat is open shows at once\n"
        << screen().tail();
    driver->snapshot(QStringLiteral("group_chat_owned"));

    // The owner pins two messages from their menus; the banner shows the
    // newest pin and the sheet lists both.
    pinRow(QStringLiteral("周六天气不错"));
    EXPECT_TRUE(driver->waitUntil([&] {
        return accessibleNameOf("im_group_message_pin").contains(QStringLiteral("周六天气不错"));
    })) << "the banner shows the pin: "
        << accessibleNameOf("im_group_message_pin").toStdString();
    pinRow(QStringLiteral("我带了相机"));
    EXPECT_TRUE(driver->waitUntil([&] {
        return accessibleNameOf("im_group_message_pin").contains(QStringLiteral("我带了相机"));
    })) << accessibleNameOf("im_group_message_pin").toStdString();
    QWidget *list =
        driver->waitFor([&] { return driver->named("im_group_message_pin_list_button"); });
    ASSERT_NE(list, nullptr) << "two pins offer their list";
    driver->click(list);
    EXPECT_NE(driver->waitFor([&] { return anywhere("im_group_message_pin_list_header"); }),
              nullptr);
    if (auto *header = qobject_cast<QLabel *>(anywhere("im_group_message_pin_list_header"))) {
        EXPECT_EQ(header->text(), QStringLiteral("置顶消息 (2)"));
    }
    driver->snapshot(QStringLiteral("group_chat_pins"));
    if (QWidget *sheet = anywhere("im_group_message_pin_list"))
        QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_TRUE(driver->waitUntil([&] { return !anywhere("im_group_message_pin_list"); }))
        << "Escape closes the sheet";

    // "@" offers the members, the latest speaker first.
    QTextEdit *input = field();
    ASSERT_NE(input, nullptr);
    driver->click(input);
    QInputMethodEvent typed;
    typed.setCommitString(QStringLiteral("@"));
    QCoreApplication::sendEvent(input, &typed);
    QWidget *panel = driver->waitFor([&] { return driver->named("im_mention_panel"); });
    ASSERT_NE(panel, nullptr) << "typing @ opens the member panel";
    EXPECT_TRUE(driver->waitUntil([&] {
        const QList<QWidget *> candidates = panel->findChildren<QWidget *>();
        return std::any_of(candidates.cbegin(), candidates.cend(), [](QWidget *w) {
            return w->isVisible() &&
                   w->objectName().startsWith(QStringLiteral("im_mention_candidate_")) &&
                   w->accessibleName().contains(QStringLiteral("林间晚风"));
        });
    })) << "the panel lists the members";
    driver->snapshot(QStringLiteral("group_chat_mention"));
    input->clear();
    goBack();

    // Muted where it is an ordinary member: the reason replaces the composer.
    say(kCoffeeId, QStringLiteral("新店开张，周末去尝尝"));
    openGroup(kCoffee);
    EXPECT_TRUE(driver->waitUntil([&] {
        return screen().lastRowContains(QStringLiteral("林间晚风，群主，新店开张"));
    })) << "the owner's message carries the owner's badge\n"
        << screen().tail();
    const QString mutes =
        QStringLiteral("/control/chat-groups/%1/mutes/%2").arg(kCoffeeId).arg(kCompleteAccount);
    const auto [muted, mutedBody] = control(mutes, QJsonObject{{"minutes", 60}}, "PUT");
    ASSERT_EQ(muted, 200) << mutedBody.toStdString();
    // The chat reads the group again when it opens.
    goBack();
    openGroup(kCoffee);
    EXPECT_TRUE(driver->waitUntil([&] {
        return visibleText("im_group_input_restriction").startsWith(QStringLiteral("你已被禁言至"));
    })) << "the mute's end shows: "
        << visibleText("im_group_input_restriction").toStdString();
    EXPECT_TRUE(driver->waitUntil([&] {
        return !field() || !field()->isVisible() || !field()->isEnabled();
    })) << "a muted member cannot write";
    driver->snapshot(QStringLiteral("group_chat_muted"));

    const auto [unmuted, unmutedBody] = control(mutes, QJsonObject{{"minutes", 0}}, "PUT");
    ASSERT_EQ(unmuted, 200) << unmutedBody.toStdString();
    goBack();
    openGroup(kCoffee);
    EXPECT_TRUE(driver->waitUntil([&] {
        return visibleText("im_group_input_restriction").isEmpty() && field() &&
               field()->isVisible() && field()->isEnabled();
    })) << "the composer is back once the mute is lifted";

    // A capture notice from the service's own account is a line of its own.
    const auto [noticed, noticedBody] =
        control(QStringLiteral("/control/chat-groups/%1/capture-notices").arg(kCoffeeId),
                QJsonObject{{"phone", kMaple}});
    ASSERT_EQ(noticed, 200) << noticedBody.toStdString();
    EXPECT_TRUE(driver->waitUntil([&] {
        return screen().lastRowContains(QStringLiteral("林间晚风")) &&
               screen().lastRowContains(QStringLiteral("截"));
    })) << screen().tail();
    driver->snapshot(QStringLiteral("group_chat_capture_notice"));
}

} // namespace
