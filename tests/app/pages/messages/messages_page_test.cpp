/*
 * Drives the messages page, with its chats and friends tabs, on scripted chats, scripted friends
 * and a fake server. A test changes the data through `screen`, lets it settle and then reads the
 * rows as a screen reader would, or sends mouse, key and wheel events to the lists. Swipe and
 * scroll animations are jumped to their end, not waited for. The chats list starts with two fixed
 * entries, so conversations begin at row 2 and many checks skip the entries with mid(2). Layout is
 * checked through item rectangles and rendered pixels.
 */
#include "app/api/chat_group/chat_group_conversation_profiles.h"
#include "app/components/common/paged_list/orvat_refresh_indicator.h"
#include "app/components/common/tabs/orvat_secondary_tab_bar.h"
#include "app/components/messages/alphabet_rail.h"
#include "app/components/messages/conversation_delete_swipe.h"
#include "app/components/messages/conversation_list_view.h"
#include "app/components/messages/friend_list_view.h"
#include "app/components/messages/messages_status_panel.h"
#include "app/constants/orvat_colors.h"
#include "app/pages/messages/messages_chats_tab.h"
#include "app/pages/messages/messages_friends_tab.h"
#include "app/pages/messages/messages_page.h"
#include "app/stores/messages/chat_group_overrides.h"
#include "messages_screen.h"
#include "tests/support/run_task.h"
#include "tests/support/wait_until.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QVariantAnimation>
#include <gtest/gtest.h>

namespace orvat::test {
namespace {

using Removal = ScriptedChatsSource::Removal;

// Holds the screen by pointer so that a test can replace it with one built from other options. The
// helpers look the lists up anew on each call, so they follow such a replacement.
class MessagesPageTest : public ::testing::Test
{
protected:
    ConversationListView *chatsList() const { return screen->page()->chats()->listView(); }
    FriendListView *friendsList() const { return screen->page()->friends()->listView(); }

    // What a screen reader reads for every row of the chats list.
    QStringList chatRowTexts() const
    {
        QStringList texts;
        const auto *model = chatsList()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            texts.append(model->index(row, 0).data(Qt::AccessibleTextRole).toString());
        return texts;
    }

    int rowOf(const QString &target) const
    {
        // Row keys carry the kind of conversation: "u1" is looked up as "c2c:u1". Groups have
        // another kind, so this helper is for one-to-one chats.
        return chatsList()->listModel()->rowOfKey(QStringLiteral("c2c:") + target);
    }

    QRect rectOf(int row) const
    {
        // The rectangle is in viewport coordinates, the same ones the mouse helpers send, so its
        // points can be passed on as they are.
        return chatsList()->visualRect(chatsList()->model()->index(row, 0));
    }

    // Mouse events straight to `widget`, 16 ms apart, so no earlier click
    // of the run can make one a double click.
    void sendMouse(QWidget *widget, QEvent::Type type, const QPoint &pos, Qt::MouseButtons buttons)
    {
        m_timestamp += 16;
        // A move has no button that caused it, so it reports NoButton there; the buttons held down
        // meanwhile go in the next argument.
        QMouseEvent event(type, pos, widget->mapToGlobal(pos),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                          Qt::NoModifier);
        event.setTimestamp(m_timestamp);
        QCoreApplication::sendEvent(widget, &event);
    }

    // A mouse drag across the row, sideways, as a user does it.
    void dragRow(int row, int dx)
    {
        QWidget *viewport = chatsList()->viewport();
        // Forces a pending layout to happen now. visualRect() is read right below, and after new
        // data it could otherwise describe the old arrangement.
        chatsList()->doItemsLayout();
        // Starts 60 px right of the row's centre, which leaves room for a drag to the left.
        const QPoint start(rectOf(row).center().x() + 60, rectOf(row).center().y());
        sendMouse(viewport, QEvent::MouseButtonPress, start, Qt::LeftButton);
        const int steps = 4;
        // Moves in four equal steps, so the row sees a gradual drag: a dx of -80 arrives as -20,
        // -40, -60 and -80 from the start.
        for (int i = 1; i <= steps; ++i)
            sendMouse(viewport, QEvent::MouseMove, start + QPoint(dx * i / steps, 0),
                      Qt::LeftButton);
        // By the time of a release the button is no longer held, hence the empty set of buttons.
        sendMouse(viewport, QEvent::MouseButtonRelease, start + QPoint(dx, 0), Qt::NoButton);
        screen->settle();
    }

    void finishSwipe()
    {
        QVariantAnimation *animation = chatsList()->swipe()->animation();
        // Setting the time to the full duration finishes the animation at once. One that is not
        // running is left alone, so this may be called after a drag that started none.
        if (animation->state() == QAbstractAnimation::Running)
            animation->setCurrentTime(animation->duration());
        screen->settle();
    }

    void clickAt(QWidget *widget, const QPoint &pos)
    {
        sendMouse(widget, QEvent::MouseButtonPress, pos, Qt::LeftButton);
        sendMouse(widget, QEvent::MouseButtonRelease, pos, Qt::NoButton);
        screen->settle();
    }

    void showFriendsTab()
    {
        screen->page()->setCurrentTab(MessagesPage::friendsTab);
        screen->settle();
    }

    // With SORVANE_SHOTS_DIR set, keeps the page as PNGs at scale 1 and 2
    // to look at.
    void keepShot(const QString &name) const
    {
        const QString dir = qEnvironmentVariable("SORVANE_SHOTS_DIR");
        if (dir.isEmpty())
            return;
        for (const int ratio : {1, 2}) {
            // The pixel count grows with the ratio while the device pixel ratio keeps the page's
            // layout the same: at 2 the frame has twice the pixels each way.
            QImage frame(screen->page()->size() * ratio, QImage::Format_ARGB32_Premultiplied);
            frame.setDevicePixelRatio(ratio);
            frame.fill(Qt::transparent);
            screen->page()->render(&frame);
            frame.save(QStringLiteral("%1/messages-%2-x%3.png").arg(dir, name).arg(ratio));
        }
    }

    std::unique_ptr<MessagesScreen> screen = std::make_unique<MessagesScreen>();
    quint64 m_timestamp = 1'000'000;
};

TEST_F(MessagesPageTest, ConversationRowsReadTitlePreviewTimeAndABadgeCappedAt99)
{
    // The three counts sit on the edges of the badge: 0 shows none, 99 is written out, and 100 is
    // the first to become "99+".
    screen->chats->set({chat("u0", "零", 0), chat("u1", "九十九", 99), chat("u2", "一百", 100)});
    screen->settle();
    EXPECT_EQ(chatRowTexts(),
              (QStringList{"Sorvane 官方公告，查看平台公告、活动与创作者招募信息",
                           "系统消息，您有新的系统通知", "零，你好，15:20",
                           "九十九，你好，15:20，99条未读", "一百，你好，15:20，99+条未读"}));
}

// The unread pill sits on the avatar's corner; "99+" is wider than "3" and
// must grow away from the title, at either scale.
TEST_F(MessagesPageTest, AWideUnreadBadgeStaysClearOfTheTitle)
{
    screen->chats->set({chat("u1", "一百", 100), chat("u2", "三", 3)});
    screen->settle();
    chatsList()->doItemsLayout();
    QWidget *viewport = chatsList()->viewport();
    // Allows each channel to differ by less than 40 from the badge colour, so slightly blended
    // pixels count while the white background does not.
    const auto reddish = [](const QColor &c) {
        return std::abs(c.red() - OrvatColors::error.red()) < 40 &&
               std::abs(c.green() - OrvatColors::error.green()) < 40 &&
               std::abs(c.blue() - OrvatColors::error.blue()) < 40;
    };
    for (const qreal ratio : {1.0, 2.0}) {
        QImage frame(viewport->size() * ratio, QImage::Format_ARGB32_Premultiplied);
        frame.setDevicePixelRatio(ratio);
        frame.fill(Qt::white);
        viewport->render(&frame);
        // Takes layout coordinates and finds the device pixel: x = 10.5 is pixel 21 at scale 2 and
        // pixel 10 at scale 1.
        const auto at = [&](qreal x, qreal y) {
            return frame.pixelColor(int(x * ratio), int(y * ratio));
        };
        for (const char *target : {"u1", "u2"}) {
            const QRect avatar = chatsList()->avatarRect(rowOf(target));
            // The title starts 12 px after the avatar. The edge is computed as x + width because
            // QRect::right() lies one pixel short of it.
            const qreal textLeft = avatar.x() + avatar.width() + 12;
            const qreal badgeMiddle = avatar.top() + 4;
            // There is a badge here at all.
            bool painted = false;
            // Half-pixel steps reach every device pixel at scale 2. Finding red here first
            // matters, as the check below would also pass if no badge were painted.
            for (qreal x = avatar.x() + avatar.width() - 12; x < textLeft; x += 0.5) {
                painted = painted || reddish(at(x, badgeMiddle));
            }
            EXPECT_TRUE(painted) << target << " at scale " << ratio;
            // Searches a strip from 2 px before the title to 4 px into it, 9 px above and below
            // the badge's middle, and any red in it fails.
            for (qreal x = textLeft - 2; x < textLeft + 4; x += 0.5) {
                for (qreal y = badgeMiddle - 9; y <= badgeMiddle + 9; y += 0.5) {
                    ASSERT_FALSE(reddish(at(x, y)))
                        << target << " at scale " << ratio << ": (" << x << ", " << y << ")";
                }
            }
        }
    }
}

TEST_F(MessagesPageTest, MessageCentreCountersShowAsBadgesOnTheEntriesAndCards)
{
    screen->summary["announcement_unread_count"] = 100;
    screen->summary["system_message_unread_count"] = 3;
    screen->summary["incoming_friend_request_count"] = 2;
    // The counters come from the message centre summary. Changing the scripted values shows
    // nothing until a refresh asks for them again.
    runTask(screen->page()->chats()->refresh());
    screen->settle();
    EXPECT_EQ(chatRowTexts().mid(0, 2),
              (QStringList{"Sorvane 官方公告，查看平台公告、活动与创作者招募信息，99+条未读",
                           "系统消息，您有新的系统通知，3条未读"}));
    showFriendsTab();
    const auto *model = friendsList()->model();
    EXPECT_EQ(model->index(0, 0).data(Qt::AccessibleTextRole).toString(),
              QStringLiteral("新的朋友，2条"));
    // No group notification count was set, so this card reads its bare title, without a number.
    EXPECT_EQ(model->index(1, 0).data(Qt::AccessibleTextRole).toString(), QStringLiteral("群通知"));
}

TEST_F(MessagesPageTest, EachTabIsBadgedWithWhatWaitsInIt)
{
    const auto badgeOf = [&](int index) {
        // Returns from the first match. If there is no such tab, the text after the loop fails the
        // comparison and says which index was missing.
        for (auto *tab : screen->page()->tabBar()->findChildren<QAbstractButton *>(
                 QStringLiteral("orvat_sliding_tab_%1").arg(index)))
            return tab->accessibleDescription();
        return QStringLiteral("no tab %1").arg(index);
    };
    screen->summary["announcement_unread_count"] = 1;
    screen->summary["system_message_unread_count"] = 2;
    screen->summary["incoming_friend_request_count"] = 2;
    screen->summary["group_notification_count"] = 3;
    screen->chats->set({chat("u1", "甲", 4), chat("u2", "乙", 0)});
    runTask(screen->page()->chats()->refresh());
    screen->settle();
    // 4 unread in the chats, 2 system messages and 1 announcement make 7.
    EXPECT_EQ(badgeOf(MessagesPage::chatsTab), QStringLiteral("7条未读"))
        << "unread chats with the system messages and announcements";
    // 2 friend requests and 3 group notifications make 5; neither is part of the chats badge.
    EXPECT_EQ(badgeOf(MessagesPage::friendsTab), QStringLiteral("5条未读"))
        << "friend requests and group notifications";

    // The list the chats tab shows moves on; its badge follows.
    screen->chats->set({chat("u1", "甲", 100)});
    // No refresh is needed for this change: the new list gives 100 + 2 + 1 = 103, which is shown
    // as "99+".
    screen->settle();
    EXPECT_EQ(badgeOf(MessagesPage::chatsTab), QStringLiteral("99+条未读"));
    screen->chats->set({});
    screen->summary["announcement_unread_count"] = 0;
    screen->summary["system_message_unread_count"] = 0;
    // The announcement and system counters are cleared on the server side, so this time a refresh
    // has to fetch them. The friends counters were not touched and stay at 5.
    runTask(screen->page()->chats()->refresh());
    screen->settle();
    EXPECT_EQ(badgeOf(MessagesPage::chatsTab), QString());
    EXPECT_EQ(badgeOf(MessagesPage::friendsTab), QStringLiteral("5条未读"));
}

TEST_F(MessagesPageTest, OnboardingUnfinishedShowsNoBadgeAndAsksNothing)
{
    // Dropped before the next one is made. A plain assignment would build the new screen first and
    // destroy the old one only afterwards, so two would exist for a while.
    screen.reset();
    MessagesScreen::Options options;
    options.nextStep = QStringLiteral("complete_profile");
    screen = std::make_unique<MessagesScreen>(options);
    screen->summary["announcement_unread_count"] = 5;
    screen->summary["system_message_unread_count"] = 5;
    runTask(screen->page()->chats()->refresh());
    screen->settle();
    EXPECT_EQ(chatRowTexts().mid(0, 2),
              (QStringList{"Sorvane 官方公告，查看平台公告、活动与创作者招募信息",
                           "系统消息，您有新的系统通知"}));
    // The counters were set to 5, but the rows show none because the summary was not requested at
    // all, not because an answer was ignored.
    EXPECT_EQ(screen->server.count("GET", QStringLiteral("/api/v1/message-center/summary")), 0);
}

TEST_F(MessagesPageTest, TimesFollowTheLocalCalendar)
{
    auto yesterday = chat("u1", "昨天的", 0);
    // Ten minutes before midnight: the date decides that this reads "yesterday", not the number of
    // hours passed.
    yesterday.updatedAt = QDateTime(MessagesScreen::now().date().addDays(-1), QTime(23, 50));
    auto threeDays = chat("u2", "三天前", 0);
    // Three days back is still named by its weekday. The expected Sunday means the screen's
    // present day is a Wednesday.
    threeDays.updatedAt = MessagesScreen::now().addDays(-3);
    auto lastMonth = chat("u3", "上个月", 0);
    // Too old for a weekday, so this one shows month and day.
    lastMonth.updatedAt = QDateTime(QDate(2026, 11, 5), QTime(8, 0));
    screen->chats->set({yesterday, threeDays, lastMonth});
    screen->settle();
    EXPECT_EQ(chatRowTexts().mid(2),
              (QStringList{"昨天的，你好，昨天", "三天前，你好，星期日", "上个月，你好，11月5日"}));
}

TEST_F(MessagesPageTest, AGroupWhoseProfileHasNoPictureLooksItselfUp)
{
    const auto group = [](const char *avatar) {
        return nlohmann::json{{"id", 8},
                              {"name", "读书会"},
                              {"group_status", "active"},
                              {"my_status", "active"},
                              {"provider_group_id", "g1"},
                              {"avatar_url", avatar}};
    };
    screen->server.on(
        "GET", QStringLiteral("/api/v1/me/chat-groups"), [&](const RecordedRequest &request) {
            // The profiles list has the group without a picture; asked by
            // its IM id, the service has one.
            const bool byId = request.query.hasQueryItem(QStringLiteral("provider_group_id"));
            // One endpoint answers both questions; only a request that names the group by its IM
            // id gets the picture.
            return FakeReply::envelope({{"items", {group(byId ? "https://img.test/g1.png" : "")}},
                                        {"has_more", false},
                                        {"next_cursor", nullptr}});
        });
    // The profiles may have been read before this handler was registered, so they are dropped and
    // read again through it.
    screen->container().invalidate(chatGroupConversationProfilesProvider);
    screen->chats->set({chat("g1", "g1", 0, ImConversationKind::group)});
    ASSERT_TRUE(waitUntil([&] {
        screen->settle();
        // Row 2 is the first conversation after the two fixed entries. item() can give null while
        // the list is being filled, so the row is tested before its picture.
        const ConversationListItem *row = chatsList()->listModel()->item(2);
        return row && row->chat.avatarUrl == QStringLiteral("https://img.test/g1.png");
    })) << screen->server.requests().size()
        << " requests";
    const auto asked = screen->server.requestsTo("GET", QStringLiteral("/api/v1/me/chat-groups"));
    // Exactly one lookup by id is allowed, however many times the list settled while the test was
    // waiting.
    EXPECT_EQ(std::count_if(asked.cbegin(), asked.cend(),
                            [](const RecordedRequest &r) {
                                return r.query.queryItemValue(QStringLiteral(
                                           "provider_group_id")) == QStringLiteral("g1");
                            }),
              1);
}

TEST_F(MessagesPageTest, SearchMatchesAGroupByItsTitleOverride)
{
    ChatGroupDetail detail;
    detail.id = 8;
    detail.name = QStringLiteral("ABC 读书会");
    detail.providerGroupId = QStringLiteral("g1");
    // The conversation itself is titled "g1". The override supplies "ABC 读书会", so a search for
    // "abc" can match through it alone, and without regard to case.
    screen->container().read(chatGroupTitleOverridesProvider.notifier()).cache(detail);
    screen->chats->set({chat("g1", "g1", 0, ImConversationKind::group), chat("u2", "Bob")});
    screen->settle();

    QTest::keyClicks(screen->page()->chats()->searchEdit(), QStringLiteral("abc"));
    screen->settle();
    EXPECT_EQ(chatRowTexts().mid(2), (QStringList{"ABC 读书会，你好，15:20"}));

    // The keys are added to what the field already holds, so the search is now for "abczzz".
    QTest::keyClicks(screen->page()->chats()->searchEdit(), QStringLiteral("zzz"));
    screen->settle();
    // The two fixed entries are not filtered by the search; what remains is those and the panel.
    EXPECT_EQ(chatRowTexts().size(), 2);
    EXPECT_TRUE(screen->page()->chats()->statusPanel()->isVisible());
    EXPECT_EQ(screen->page()->chats()->statusPanel()->title(), QStringLiteral("未找到相关聊天"));
}

TEST_F(MessagesPageTest, EmptyListAndFailuresShowTheirLayouts)
{
    MessagesChatsSource &source = *screen->chats;
    screen->chats->set({});
    screen->settle();
    EXPECT_EQ(screen->page()->chats()->statusPanel()->title(), QStringLiteral("还没有聊天消息"));
    keepShot(QStringLiteral("chats-empty"));
    // The hint under the title is secondary text, lighter than the title.
    QLabel *hint = nullptr;
    for (QLabel *label : screen->page()->chats()->statusPanel()->findChildren<QLabel *>()) {
        // The label has no name to search by here, so it is recognised by carrying the panel's
        // subtitle.
        if (label->text() == screen->page()->chats()->statusPanel()->subtitle())
            hint = label;
    }
    ASSERT_NE(hint, nullptr);
    const QImage hintPixels = hint->grab().toImage();
    // Starts at 765, the sum for pure white, and falls to the darkest pixel found.
    int darkest = 255 * 3;
    for (int y = 0; y < hintPixels.height(); ++y) {
        for (int x = 0; x < hintPixels.width(); ++x) {
            const QColor c = hintPixels.pixelColor(x, y);
            darkest = std::min(darkest, c.red() + c.green() + c.blue());
        }
    }
    const QColor secondary = OrvatColors::secondaryText;
    // Text edges blend into the background, so the darkest pixel is the one nearest the text
    // colour. It may be at most 30 darker, summed over three channels, than the secondary colour.
    EXPECT_GE(darkest, secondary.red() + secondary.green() + secondary.blue() - 30);

    // A fresh state has no data, so the error added next has the panel to itself and is not shown
    // beside a list.
    screen->chats->current = {};
    screen->chats->current.error = MessagesChatsError{QStringLiteral("网络不可用"), true};
    // The state was written directly into the source, which tells nobody; the signal has to be
    // sent by hand.
    emit source.changed();
    screen->settle();
    MessagesStatusPanel *status = screen->page()->chats()->statusPanel();
    EXPECT_EQ(status->title(), QStringLiteral("会话列表加载失败：网络不可用"));
    ASSERT_TRUE(status->actionButton()->isVisible());
    EXPECT_EQ(status->actionButton()->text(), QStringLiteral("重新连接"));
    keepShot(QStringLiteral("chats-offline"));
    QTest::mouseClick(status->actionButton(), Qt::LeftButton);
    screen->settle();
    EXPECT_EQ(screen->chats->refreshes, 1);

    // With the flag false the panel gives its general wording, and "boom" is not shown to the
    // user.
    screen->chats->current.error = MessagesChatsError{QStringLiteral("boom"), false};
    emit source.changed();
    screen->settle();
    EXPECT_EQ(status->title(), QStringLiteral("会话列表加载失败，请重试"));

    // A failure beside a list keeps the list.
    screen->chats->current.conversations = {chat("u1", "甲")};
    // The error from above is still set. Having data outranks it, so the panel goes and the row is
    // shown.
    screen->chats->current.hasData = true;
    emit source.changed();
    screen->settle();
    EXPECT_FALSE(status->isVisible());
    EXPECT_EQ(chatRowTexts().mid(2), (QStringList{"甲，你好，15:20"}));
}

TEST_F(MessagesPageTest, OpeningASecondRowsDeleteClosesTheFirst)
{
    screen->chats->set({chat("u1", "甲"), chat("u2", "乙")});
    screen->settle();
    ConversationDeleteSwipe *swipe = chatsList()->swipe();

    // Only the row's own drag is sent; nothing closes it before the second one is opened, so the
    // list has to do that itself.
    dragRow(rowOf("u1"), -80);
    finishSwipe();
    EXPECT_EQ(swipe->openKey(), QStringLiteral("c2c:u1"));
    // The drag went to -80, but an open row comes to rest at -76.
    EXPECT_EQ(swipe->offsetOf("c2c:u1"), -76);

    dragRow(rowOf("u2"), -80);
    finishSwipe();
    EXPECT_EQ(swipe->openKey(), QStringLiteral("c2c:u2"));
    EXPECT_EQ(swipe->offsetOf("c2c:u1"), 0);
    EXPECT_EQ(swipe->offsetOf("c2c:u2"), -76);

    // A drag that never leaves the row's right edge keeps nothing open.
    dragRow(rowOf("u2"), 60);
    // After a drag to the right the row settles at 0, and openKey() is empty even though this row
    // was open before.
    finishSwipe();
    EXPECT_FALSE(swipe->openKey());
    EXPECT_EQ(swipe->offsetOf("c2c:u2"), 0);
}

TEST_F(MessagesPageTest, TappingAnOpenRowClosesItInsteadOfOpeningTheChat)
{
    screen->chats->set({chat("u1", "甲")});
    screen->settle();
    dragRow(rowOf("u1"), -80);
    finishSwipe();
    // An open row is shifted left by 76 px. Clicking 60 px left of the centre hits the row itself
    // and stays clear of the delete action at its right.
    clickAt(chatsList()->viewport(), rectOf(rowOf("u1")).center() - QPoint(60, 0));
    finishSwipe();
    EXPECT_FALSE(chatsList()->swipe()->openKey());
    EXPECT_EQ(screen->location(), QStringLiteral("/messages"));

    // Now that the row is closed, the same kind of click opens the chat. The title travels
    // percent-encoded: %E7%94%B2 is 甲 in UTF-8.
    clickAt(chatsList()->viewport(), rectOf(rowOf("u1")).center());
    EXPECT_EQ(screen->location(), QStringLiteral("/conversations/c2c/u1?title=%E7%94%B2"));
}

TEST_F(MessagesPageTest, AFailedDeleteKeepsTheRowOpenWithItsLabelBack)
{
    screen->chats->set({chat("u1", "甲"), chat("u2", "乙")});
    screen->settle();
    // Held removals stay in flight until release(), which gives the test time to look at a running
    // delete. The two queued outcomes answer the two clicks in this order.
    screen->chats->holdRemovals = true;
    screen->chats->removals.enqueue(Removal::failsWithImError);
    screen->chats->removals.enqueue(Removal::failsOtherwise);

    dragRow(rowOf("u1"), -80);
    finishSwipe();
    // Taken while the row is open. It can be used again for the second attempt because a failed
    // delete leaves the row open in the same place.
    const QRect action = chatsList()->deleteActionRect(rowOf("u1"));
    ASSERT_FALSE(action.isEmpty());
    clickAt(chatsList()->viewport(), action.center());
    EXPECT_TRUE(chatsList()->isDeleteRunning("c2c:u1"));
    // Drags wait while the delete runs.
    dragRow(rowOf("u2"), -80);
    finishSwipe();
    EXPECT_EQ(chatsList()->swipe()->openKey(), QStringLiteral("c2c:u1"));

    screen->chats->release();
    screen->settle();
    EXPECT_FALSE(chatsList()->isDeleteRunning("c2c:u1"));
    EXPECT_EQ(chatsList()->swipe()->openKey(), QStringLiteral("c2c:u1"));
    // An IM error brings its own message to the toast; the other kind of failure, further down,
    // gets a general one.
    EXPECT_EQ(screen->toast(), QStringLiteral("会话删除被拒绝"));
    // Two fixed entries and two chats: the refused delete removed nothing.
    EXPECT_EQ(chatRowTexts().size(), 4);

    clickAt(chatsList()->viewport(), action.center());
    screen->chats->release();
    screen->settle();
    EXPECT_EQ(screen->toast(), QStringLiteral("删除会话失败，请稍后重试"));
    EXPECT_EQ(chatsList()->swipe()->openKey(), QStringLiteral("c2c:u1"));
}

TEST_F(MessagesPageTest, DeleteRemovesTheRowFromTheMouseOrTheKeyboard)
{
    screen->chats->set({chat("u1", "甲"), chat("u2", "乙")});
    screen->settle();
    dragRow(rowOf("u1"), -80);
    finishSwipe();
    clickAt(chatsList()->viewport(), chatsList()->deleteActionRect(rowOf("u1")).center());
    EXPECT_EQ(screen->chats->removedKeys, QStringList{"c2c:u1"});
    EXPECT_FALSE(chatsList()->swipe()->openKey());
    EXPECT_EQ(chatRowTexts().mid(2), QStringList{"乙，你好，15:20"});

    // The Delete key acts on the current row and needs no swipe, so focus and current index are
    // set first.
    chatsList()->setFocus();
    chatsList()->setCurrentIndex(chatsList()->model()->index(rowOf("u2"), 0));
    QTest::keyClick(chatsList(), Qt::Key_Delete);
    screen->settle();
    EXPECT_EQ(screen->chats->removedKeys, (QStringList{"c2c:u1", "c2c:u2"}));
}

TEST_F(MessagesPageTest, F5AndPullRefreshTheList)
{
    screen->chats->set({chat("u1", "甲")});
    screen->settle();
    // Qt gives keyboard focus only inside the active window, so the window is activated before the
    // list asks for focus.
    QApplication::setActiveWindow(&screen->window());
    chatsList()->setFocus();
    QTest::keyClick(chatsList(), Qt::Key_F5);
    screen->settle();
    EXPECT_EQ(screen->chats->refreshes, 1);
    // The first refresh has to be over, indicator included, so that the pull below starts from
    // rest and is counted as a second one.
    ASSERT_TRUE(waitUntil([this] { return !chatsList()->refreshIndicator()->isRefreshing(); },
                          std::chrono::seconds(5)));

    // An angle of 240 is two notches of a wheel turned upwards. The list is already at its top, so
    // this pulls instead of scrolling.
    QWheelEvent pull(QPointF(50, 50), chatsList()->viewport()->mapToGlobal(QPointF(50, 50)),
                     QPoint(0, 100), QPoint(0, 240), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(chatsList()->viewport(), &pull);
    screen->settle();
    EXPECT_EQ(screen->chats->refreshes, 2);
}

TEST_F(MessagesPageTest, FriendsSortUnderTheirLettersWithHashLast)
{
    // The friend with an emoji name and no reading has no letter and falls under "#". He is given
    // first here and still comes last.
    screen->setFriends({friendNamed(1, QStringLiteral("😀笑笑"), {}, "u1"),
                        friendNamed(2, QStringLiteral("周"), QStringLiteral("zhou"), "u2"),
                        friendNamed(3, QStringLiteral("安"), QStringLiteral("an"), "u3")});
    showFriendsTab();
    EXPECT_EQ(friendsList()->listModel()->letters(), (QStringList{"A", "Z", "#"}));
    AlphabetRail *rail = screen->page()->friends()->rail();
    EXPECT_EQ(rail->presentLetters(), (QStringList{"A", "Z", "#"}));
    // Letters without friends stay on the rail but cannot be used, while the search entry works
    // regardless of them.
    EXPECT_FALSE(rail->entry("B")->isEnabled());
    EXPECT_TRUE(rail->entry(QStringLiteral("搜索好友"))->isEnabled());
}

TEST_F(MessagesPageTest, TheFriendsTabLoadsBehindSkeletonRowsAndFailsWithARetry)
{
    ProviderContainer &world = screen->container();
    const auto friendsAre = [&](AsyncValue<CursorPage<FriendSummary>> value) {
        world.read(scriptedFriendsProvider.notifier()).setState(std::move(value));
        screen->settle();
    };
    const auto rowsOf = [&](FriendListItem::Kind kind) {
        int count = 0;
        for (int row = 0; row < friendsList()->listModel()->rowCount(); ++row)
            count += friendsList()->listModel()->item(row)->kind == kind ? 1 : 0;
        return count;
    };
    showFriendsTab();
    MessagesStatusPanel *status = screen->page()->friends()->statusPanel();

    friendsAre(AsyncValue<CursorPage<FriendSummary>>::loading());
    EXPECT_EQ(rowsOf(FriendListItem::Kind::skeleton), 5);
    EXPECT_FALSE(status->isVisible());
    // Rows 0 to 2 are the two cards and the divider, so row 3 is the first skeleton; it tells a
    // screen reader that it is loading.
    EXPECT_EQ(friendsList()->listModel()->index(3).data(Qt::AccessibleTextRole).toString(),
              QStringLiteral("加载中"));

    friendsAre(AsyncValue<CursorPage<FriendSummary>>::error(std::runtime_error("down")));
    EXPECT_EQ(rowsOf(FriendListItem::Kind::skeleton), 0);
    ASSERT_TRUE(status->isVisible());
    EXPECT_EQ(status->title(), QStringLiteral("好友列表暂时加载失败"));

    screen->setFriends({friendNamed(1, QStringLiteral("安"), QStringLiteral("an"), "u1")});
    EXPECT_EQ(rowsOf(FriendListItem::Kind::skeleton), 0);
    EXPECT_EQ(rowsOf(FriendListItem::Kind::person), 1);
    EXPECT_FALSE(status->isVisible());
}

TEST_F(MessagesPageTest, RefreshingTheFriendsTabReadsTheGuardsBeforeTheFriends)
{
    const FriendSummary an = friendNamed(1, QStringLiteral("安"), QStringLiteral("an"), "u1");
    const FriendSummary bo = friendNamed(2, QStringLiteral("博"), QStringLiteral("bo"), "u2");
    screen->setFriends({an});
    showFriendsTab();
    const auto people = [&] {
        int count = 0;
        for (int row = 0; row < friendsList()->listModel()->rowCount(); ++row)
            count += friendsList()->listModel()->item(row)->kind == FriendListItem::Kind::person;
        return count;
    };
    ASSERT_EQ(people(), 1);
    // 博 accepted a request meanwhile: the guard feed reopens the chat, and
    // only then does the list show him.
    screen->onRelationshipSync = [&] { screen->setFriends({an, bo}); };

    // The key goes to the search field, which shows that F5 also refreshes while the user is
    // typing there.
    QLineEdit *search = screen->page()->friends()->searchEdit();
    search->setFocus();
    QTest::keyClick(search, Qt::Key_F5);
    screen->settle();
    EXPECT_EQ(screen->relationshipSyncs, 1);
    // The second friend is added nowhere but in the sync hook, so counting two proves that the
    // hook ran as part of this refresh.
    EXPECT_EQ(people(), 2);
}

TEST_F(MessagesPageTest, OneFriendLightsItsLetterOnTheRail)
{
    screen->setFriends({friendNamed(1, QStringLiteral("迈克"), QStringLiteral("maike"), "u1")});
    showFriendsTab();
    EXPECT_EQ(screen->page()->friends()->rail()->highlightedLetter(), QStringLiteral("M"));
}

TEST_F(MessagesPageTest, AFriendWithoutImIdToastsAndStays)
{
    // An IM id of nothing but spaces counts as missing, so this friend cannot be chatted with.
    screen->setFriends({friendNamed(1, QStringLiteral("安"), QStringLiteral("an"), "  "),
                        friendNamed(2, QStringLiteral("博"), QStringLiteral("bo"), "u2")});
    showFriendsTab();
    const int row = 4; // cards, divider, header "A", then the friend
    clickAt(friendsList()->viewport(),
            friendsList()->visualRect(friendsList()->model()->index(row, 0)).center());
    EXPECT_EQ(screen->toast(), QStringLiteral("该好友的聊天账号尚未就绪，请稍后再试"));
    EXPECT_EQ(screen->location(), QStringLiteral("/messages"));

    screen->outlastToast();
    // Two rows further on: row 5 is the header "B" and row 6 the friend under it, who has a usable
    // id.
    clickAt(friendsList()->viewport(),
            friendsList()->visualRect(friendsList()->model()->index(row + 2, 0)).center());
    EXPECT_EQ(screen->location(), QStringLiteral("/conversations/c2c/u2?title=%E5%8D%9A"));
}

TEST_F(MessagesPageTest, ARailTapGlidesTheSectionNearTheTopAndLightsIt)
{
    QList<FriendSummary> friends;
    qint64 id = 1;
    // Iterating a QByteArray leaves out the terminating null that the bare literal would include.
    // 16 letters with 4 friends each give 64 rows, enough for the list to scroll.
    for (const char letter : QByteArray("ABCDEFGHIJKLMNOP")) {
        // The id runs on across the letters so that it stays unique: A has 1 to 4, and F has 21 to
        // 24.
        for (int i = 0; i < 4; ++i, ++id) {
            const QString key = QString(QLatin1Char(letter)).toLower() + QString::number(i);
            friends.append(friendNamed(id, key, key, QStringLiteral("u%1").arg(id)));
        }
    }
    screen->setFriends(friends);
    showFriendsTab();
    AlphabetRail *rail = screen->page()->friends()->rail();
    EXPECT_EQ(rail->highlightedLetter(), QStringLiteral("A"));

    QTest::mouseClick(rail->entry("F"), Qt::LeftButton);
    QVariantAnimation *glide = friendsList()->scrollAnimation();
    EXPECT_EQ(glide->duration(), 220);
    glide->setCurrentTime(glide->duration());
    screen->settle();
    const int header = friendsList()->listModel()->headerRow("F");
    const QRect rect = friendsList()->visualRect(friendsList()->model()->index(header, 0));
    const int viewportHeight = friendsList()->viewport()->height();
    // The header comes to rest at 4 % of the height left beside it. With a 600 px viewport and a
    // 30 px header that is 0.04 × 570 = 22.8 px, hence the tolerance of 1 for rounding.
    EXPECT_NEAR(rect.top(), 0.04 * (viewportHeight - rect.height()), 1.0);
    EXPECT_EQ(rail->highlightedLetter(), QStringLiteral("F"));

    // Scrolling by hand moves the lit letter with the list.
    friendsList()->verticalScrollBar()->setValue(0);
    screen->settle();
    EXPECT_EQ(rail->highlightedLetter(), QStringLiteral("A"));
}

TEST_F(MessagesPageTest, ThePageReopensOnTheTabShownLast)
{
    showFriendsTab();
    screen->router().go(QStringLiteral("/friends/add"));
    screen->settle();
    screen->router().go(QStringLiteral("/messages"));
    screen->settle();
    // The page is fetched again after the navigation, since the one from before need not exist any
    // more.
    ASSERT_TRUE(screen->page());
    EXPECT_EQ(screen->page()->currentTab(), MessagesPage::friendsTab);
}

// Both tabs paint at scale 1 and 2 with their text inside the rows; with
// SORVANE_SHOTS_DIR set the frames are kept there as PNGs to look at.
TEST_F(MessagesPageTest, BothTabsPaintAtScaleOneAndTwo)
{
    ChatGroupDetail detail;
    detail.id = 8;
    detail.name = QStringLiteral("周末徒步小分队（长名字会被省略号截断）");
    detail.providerGroupId = QStringLiteral("g1");
    screen->container().read(chatGroupTitleOverridesProvider.notifier()).cache(detail);
    // Puts the most decorated row into the picture: pinned, mentioned, unread and with a title too
    // long for its space.
    auto pinned = chat("g1", "g1", 3, ImConversationKind::group);
    pinned.pinned = true;
    pinned.hasUnreadMention = true;
    screen->chats->set({pinned, chat("u1", "小七", 120), chat("u2", "Bob")});
    screen->setFriends({friendNamed(1, QStringLiteral("安"), QStringLiteral("an"), "u1"),
                        friendNamed(2, QStringLiteral("😀笑笑"), {}, "u2")});
    // The row is left open so that the delete action is painted too. The chats tab comes first in
    // the loop below because leaving it closes the row.
    dragRow(rowOf("u2"), -80);
    finishSwipe();

    const QByteArray dir = qgetenv("SORVANE_SHOTS_DIR");
    for (const int tab : {MessagesPage::chatsTab, MessagesPage::friendsTab}) {
        screen->page()->setCurrentTab(tab);
        screen->settle();
        for (const qreal ratio : {1.0, 2.0}) {
            QImage frame(screen->page()->size() * ratio, QImage::Format_ARGB32_Premultiplied);
            frame.setDevicePixelRatio(ratio);
            // Starts out transparent, so a corner the page failed to paint would keep alpha 0 and
            // be noticed.
            frame.fill(Qt::transparent);
            screen->page()->render(&frame);
            // The page paints its own background everywhere.
            EXPECT_EQ(frame.pixelColor(frame.width() - 1, frame.height() - 1).alpha(), 255);
            if (!dir.isEmpty()) {
                frame.save(QStringLiteral("%1/messages-%2-x%3.png")
                               .arg(QString::fromLocal8Bit(dir))
                               .arg(tab == MessagesPage::chatsTab ? "chats" : "friends")
                               .arg(int(ratio)));
            }
        }
    }
}

// A touchpad scrolls sideways: over a row it moves the row, elsewhere it
// turns the inner tabs.
TEST_F(MessagesPageTest, ASidewaysTouchpadScrollOpensARowOrTurnsTheTab)
{
    screen->chats->set({chat("u1", "甲")});
    screen->settle();
    QWidget *viewport = chatsList()->viewport();
    const QPoint over = rectOf(rowOf("u1")).center();
    // Carries both deltas as a touchpad does: the pixels in dx and an angle of three times that,
    // with no vertical part.
    const auto scroll = [&](QWidget *target, const QPoint &pos, int dx, Qt::ScrollPhase phase) {
        QWheelEvent event(pos, target->mapToGlobal(pos), QPoint(dx, 0), QPoint(dx * 3, 0),
                          Qt::NoButton, Qt::NoModifier, phase, false);
        QCoreApplication::sendEvent(target, &event);
    };
    scroll(viewport, over, -30, Qt::ScrollBegin);
    scroll(viewport, over, -30, Qt::ScrollUpdate);
    // The two moves add up to -60, short of the -76 of an open row. The end phase lets go of the
    // row, and it then goes the rest of the way by itself.
    scroll(viewport, over, 0, Qt::ScrollEnd);
    finishSwipe();
    EXPECT_EQ(chatsList()->swipe()->openKey(), QStringLiteral("c2c:u1"));

    showFriendsTab();
    QWidget *friendsViewport = friendsList()->viewport();
    // Four scrolls of 30 add up to 120 px in the opposite direction, enough to turn from the
    // friends tab back to the chats tab.
    for (int i = 0; i < 4; ++i)
        scroll(friendsViewport, QPoint(100, 300), 30, Qt::ScrollUpdate);
    screen->settle();
    EXPECT_EQ(screen->page()->currentTab(), MessagesPage::chatsTab);
    // Leaving the chats tab closed its open row.
    EXPECT_FALSE(chatsList()->swipe()->openKey());
}

} // namespace
} // namespace orvat::test
