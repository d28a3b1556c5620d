/*
 * Drives a ConversationMessageTimeline through its public calls, simulated input and accessibility
 * interface, then checks scroll positions, signals and spoken text. Rows are built from numbers,
 * so a wider range with the same numbers stands for the same chat with older or newer messages
 * added. TimelineView shows the widget at a fixed size on a virtual clock that tests move with
 * advance, and TimelineText puts a single message with two links in it. Tests usually set the
 * messages, scroll or send input, then compare row rectangles, which are in viewport coordinates
 * and so shift as the view scrolls.
 */
#include "app/components/conversation/timeline/conversation_message_timeline.h"
#include "app/components/conversation/timeline/conversation_timeline_model.h"
#include "framework/async/virtual_clock.h"
#include "tests/support/virtual_clock_fixture.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvat;
using namespace std::chrono_literals;

namespace {

const ImConversationKey kPeer{ImConversationKind::c2c, "peer"};
// A fixed UTC start lets tests spell out times such as "3月5日 上午 8:01" whatever the machine's date
// and zone.
const QDateTime kStart = QDateTime(QDate(2026, 3, 5), QTime(8, 0), Qt::UTC);

// Lengths that wrap to one to five lines, images of two shapes, files.
ImMessagePtr varied(int i)
{
    ImMessage m;
    m.providerMessageId = QStringLiteral("m%1").arg(i);
    m.conversationKey = kPeer;
    m.mine = i % 3 == 0;
    m.senderImUserId = m.mine ? "me" : "peer";
    // Messages are 90 seconds apart: number 1 is sent at 8:01:30 and number 3 at 8:04:30, which
    // the accessible texts below show as 8:01 and 8:04.
    m.sentAt = kStart.addSecs(qint64(i) * 90);
    // Numbers 5, 16 and 27 become images and 7, 20 and 33 files. The image test comes first, so a
    // number that fits both, such as 137, is an image. Odd images are 300 by 600, even ones 900 by
    // 600. Tests pick messages by these numbers, so changing the rules changes what they act on.
    if (i % 11 == 5) {
        m.kind = ImMessageKind::image;
        m.text = QStringLiteral("[图片]");
        m.image = ImImageContent{{}, {}, i % 2 ? 300 : 900, 600};
    } else if (i % 13 == 7) {
        m.kind = ImMessageKind::file;
        m.text = QStringLiteral("[文件]");
        m.file = ImFileContent{QStringLiteral("报告%1.pdf").arg(i), 2048, {}, {}};
    } else {
        // The sentence is repeated i % 5 times: message 10 has just its label, message 9 has four
        // sentences after it.
        m.text = QStringLiteral("消息%1 ").arg(i) +
                 QString(QStringLiteral("今天天气不错，一起去公园散步吧。")).repeated(i % 5);
    }
    return makeImMessage(std::move(m));
}

// The range leaves out its end: messages(0, 60) gives m0 to m59.
QList<ImMessagePtr> messages(int from, int to)
{
    QList<ImMessagePtr> list;
    for (int i = from; i < to; ++i)
        list.append(varied(i));
    return list;
}

class TimelineView : public test::VirtualClockTest
{
protected:
    void SetUp() override
    {
        // The clock counts microseconds, hence the factor of 1000. It stands one day after the
        // first message.
        clock.setWallMicros(kStart.addDays(1).toMSecsSinceEpoch() * 1000);
        view.setClock(&clock);
        view.setTimeZone(QTimeZone::utc());
        view.resize(420, 600);
        view.show();
        QCoreApplication::processEvents();
    }

    // The first row whose bottom is below the top edge, and that bottom.
    std::pair<QString, int> topRow() const
    {
        const int row = view.indexAt(QPoint(10, 0)).row();
        return {view.timelineModel()->identityAt(row), view.rowRect(row).bottom()};
    }

    int rowOf(const QString &identity) const { return view.timelineModel()->rowOf(identity); }

    // Unlike update, repaint paints before it returns, so each call counts as one frame.
    void paint() { view.viewport()->repaint(); }

    ConversationMessageTimeline view;
};

TEST_F(TimelineView, PrependingAPageKeepsTheTopRowInPlace)
{
    view.setMessages(messages(200, 300));
    view.scrollToEnd(false);
    // Makes sure there is room to scroll: with a content height above three viewports, the scroll
    // range is over two viewports long, so offset 700 lies inside it rather than at its end.
    ASSERT_GT(view.contentHeight(), 3 * view.viewport()->height());
    for (const int offset : {0, 700}) {
        // At the very top (the page being loaded) and in the middle.
        view.verticalScrollBar()->setValue(offset);
        // Read after scrolling and before the new page. The identity is kept rather than the row
        // number, because prepending shifts the row numbers.
        const auto [identity, bottom] = topRow();
        const int oldHeight = view.contentHeight();
        // Each pass adds 30 older messages: the first goes from 200 back to 170, the second from
        // 170 back to 140.
        view.setMessages(messages(offset == 0 ? 170 : 140, offset == 0 ? 300 : 300));
        ASSERT_GT(view.contentHeight(), oldHeight);
        EXPECT_NEAR(view.rowRect(rowOf(identity)).bottom(), bottom, 1) << offset;
        paint();
        // Checked again after painting, so that nothing done during a paint may shift the row
        // either.
        EXPECT_NEAR(view.rowRect(rowOf(identity)).bottom(), bottom, 1) << offset;
    }
}

TEST_F(TimelineView, TheScrollBarShowsOnceTheRowsOutgrowTheViewAndGoesWithThem)
{
    view.setMessages(messages(0, 2));
    // The bar's visibility is read after pending events have run, here and after each change of
    // the list below.
    QCoreApplication::processEvents();
    EXPECT_FALSE(view.verticalScrollBar()->isVisible());
    view.setMessages(messages(0, 60));
    QCoreApplication::processEvents();
    EXPECT_TRUE(view.verticalScrollBar()->isVisible()) << "a long chat opens with its bar";
    view.setMessages(messages(0, 1));
    QCoreApplication::processEvents();
    EXPECT_FALSE(view.verticalScrollBar()->isVisible());
}

TEST_F(TimelineView, ANewerMessageKeepsThePreviousNewestWhereItWas)
{
    view.setMessages(messages(0, 60));
    view.scrollToEnd(false);
    // 30 px lies within the 48 px in which a resize holds on to the end, yet new messages must not
    // pull the view down.
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() - 30);
    const int newest = view.count() - 1;
    const int bottom = view.rowRect(newest).bottom();
    // Messages 60 and 61 are added below row 59. An unchanged bottom for that row means the view
    // did not scroll.
    view.setMessages(messages(0, 62));
    EXPECT_EQ(view.rowRect(newest).bottom(), bottom);
    EXPECT_FALSE(view.isNearEnd() && view.distanceToEnd() == 0);
}

TEST_F(TimelineView, ViewportHeightChangesKeepTheEndOrTheContent)
{
    view.setMessages(messages(0, 80));
    view.scrollToEnd(false);
    // The composer grows and shrinks: a view at the end stays there.
    for (const int height : {520, 460, 600}) {
        view.resize(420, height);
        QCoreApplication::processEvents();
        EXPECT_EQ(view.distanceToEnd(), 0) << height;
    }
    // 100 px from the end: what is in view stays put.
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() - 100);
    ASSERT_FALSE(view.isNearEnd());
    const auto [identity, bottom] = topRow();
    view.resize(420, 540);
    QCoreApplication::processEvents();
    EXPECT_EQ(view.rowRect(rowOf(identity)).bottom(), bottom);
    // The viewport loses 60 px at its bottom, from 600 to 540, while the top row stays, so the
    // distance to the end grows from 100 to 160.
    EXPECT_EQ(view.distanceToEnd(), 100 + 60);
    // Within 48 px the end wins.
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() - 40);
    view.resize(420, 480);
    QCoreApplication::processEvents();
    EXPECT_EQ(view.distanceToEnd(), 0);
}

TEST_F(TimelineView, AfterOpeningTheEndIsFollowedWhileRowsGrowThenLetGo)
{
    QList<ImMessagePtr> list = messages(0, 40);
    // The message is copied, changed and wrapped again, here and in later tests, to get a state
    // that varied does not produce. Number 39 is a text, turned here into an own picture without
    // image content.
    ImMessage last = *list.last();
    last.mine = true;
    last.kind = ImMessageKind::image;
    last.image.reset();
    list.last() = makeImMessage(last);
    view.setMessages(list);
    view.jumpToEndAfterLayout();
    // The upload's status line appears under the picture: the row grows.
    ConversationTimelineContext context;
    ImMediaDraft draft(ImMessageKind::image, ImBinarySource{"a.jpg", 10, ""});
    draft.update({QString(last.providerMessageId), 45});
    // Drafts are keyed by message id, which is how the status line finds the row of this picture.
    context.mediaDrafts.insert(last.providerMessageId, draft);
    const int before = view.contentHeight();
    view.setContext(context);
    ASSERT_GT(view.contentHeight(), before);
    EXPECT_EQ(view.distanceToEnd(), 0);
    // Uses up the frames during which the view follows the end after opening; from then on a
    // growing row must not move it.
    for (int frame = 0; frame < ConversationMessageTimeline::followFrames; ++frame)
        paint();
    // Takes the status line away first, so that setting the same context again makes the row grow
    // a second time, now with the view at the top.
    view.setContext({});
    view.verticalScrollBar()->setValue(0);
    view.setContext(context);
    EXPECT_EQ(view.verticalScrollBar()->value(), 0);
}

TEST_F(TimelineView, ScrollingNearTheOldestAsksForMoreAndTheEndIsAnnounced)
{
    view.setMessages(messages(0, 80));
    view.scrollToEnd(false);
    // The spies are made after the opening scroll, so its signals are not counted.
    QSignalSpy older(&view, &ConversationMessageTimeline::olderMessagesWanted);
    QSignalSpy end(&view, &ConversationMessageTimeline::reachedEnd);
    QSignalSpy dragged(&view, &ConversationMessageTimeline::userDragged);
    view.verticalScrollBar()->setValue(200);
    EXPECT_EQ(older.count(), 0);
    view.verticalScrollBar()->setValue(60);
    // Going from 200 to 60 crosses the point at which older messages are asked for.
    EXPECT_EQ(older.count(), 1);
    view.verticalScrollBar()->setValue(70); // toward the newest: no
    EXPECT_EQ(older.count(), 1);
    EXPECT_EQ(end.count(), 0);
    QTest::keyClick(&view, Qt::Key_End);
    EXPECT_EQ(end.count(), 1);
    // The scroll bar was moved by code three times before this without counting as a drag; the End
    // key is what the user did.
    EXPECT_EQ(dragged.count(), 1);
}

TEST_F(TimelineView, AnimatedScrollToTheEndTakesTheClocksTime)
{
    view.setMessages(messages(0, 80));
    view.verticalScrollBar()->setValue(0);
    view.scrollToEnd(true);
    // Halfway check: 90 ms in, the view has left the top but not arrived. After 190 ms in total it
    // must be at the end.
    advance(90ms);
    EXPECT_GT(view.verticalScrollBar()->value(), 0);
    EXPECT_GT(view.distanceToEnd(), 0);
    advance(100ms);
    EXPECT_EQ(view.distanceToEnd(), 0);
    view.verticalScrollBar()->setValue(0);
    // No time is advanced after this call, so the view must jump to the end at once instead of
    // animating.
    view.scrollToEnd(true, /*metricsChangedRecently=*/true);
    EXPECT_EQ(view.distanceToEnd(), 0);
}

TEST_F(TimelineView, ARowScrolledIntoViewEndsCentredWhateverTheHeightsAbove)
{
    // Heights of one to five lines, pictures and files: a row's place is not
    // its index's share of the length.
    view.setMessages(messages(0, 80));
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    // Starting from the end, the targets lie above, then below, then above the current place, so
    // both directions are covered. Row 27 is a picture.
    for (const int row : {12, 41, 27}) {
        const int from = view.verticalScrollBar()->value();
        view.scrollRowIntoView(row);
        // By 120 ms the view must have moved; at 250 ms in total it must have settled.
        advance(120ms);
        EXPECT_NE(view.verticalScrollBar()->value(), from) << row;
        advance(130ms);
        const QRect shown = view.rowRect(row);
        const QRect viewport = view.viewport()->rect();
        EXPECT_TRUE(viewport.contains(shown)) << row;
        // One pixel is allowed for rounding, as a row and the viewport may differ in whether their
        // height is odd or even.
        EXPECT_LE(std::abs(shown.center().y() - viewport.center().y()), 1) << row;
    }

    // The newest row cannot be centred: the list stops at its end.
    view.scrollRowIntoView(79);
    advance(250ms);
    EXPECT_EQ(view.distanceToEnd(), 0);
    EXPECT_TRUE(view.viewport()->rect().contains(view.rowRect(79)));
}

TEST_F(TimelineView, RowsReadAsTheirMessageAndTheEmptyListInvites)
{
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    // With no messages the list itself carries the invitation as its name.
    EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("还没有消息，发一条问候吧"));

    QList<ImMessagePtr> shown = messages(0, 3);
    ImMessage voice = *varied(3);
    voice.kind = ImMessageKind::voice;
    // 65 seconds must read as 1:05. Message 3 is an own one, so the text starts with "我".
    voice.voice = ImVoiceContent{65, {}, {}, {}};
    voice.delivery = ImMessageDeliveryState::failed;
    shown.append(makeImMessage(voice));
    ImMessage recalled = *varied(4);
    recalled.visibility = ImMessageVisibility::recalled;
    recalled.senderName = QStringLiteral("小林");
    shown.append(makeImMessage(recalled));
    view.setMessages(shown);
    // Three plain messages, the voice message and the recalled one.
    ASSERT_EQ(list->childCount(), 5);
    QAccessibleInterface *row = list->child(1);
    EXPECT_EQ(row->role(), QAccessible::ListItem);
    EXPECT_TRUE(row->text(QAccessible::Name).startsWith(QStringLiteral("对方，消息1 今天")));
    EXPECT_TRUE(row->text(QAccessible::Name).endsWith(QStringLiteral("3月5日 上午 8:01")));
    EXPECT_EQ(list->child(3)->text(QAccessible::Name),
              QStringLiteral("我，[语音] 1:05，3月5日 上午 8:04，发送失败"));
    // A recalled message reads as the notice alone, without its text or time.
    EXPECT_EQ(list->child(4)->text(QAccessible::Name), QStringLiteral("小林 撤回了一条消息"));
    // The model's text role and the accessible child must give the same words.
    EXPECT_EQ(view.timelineModel()->index(3).data(Qt::AccessibleTextRole).toString(),
              list->child(3)->text(QAccessible::Name));
}

TEST_F(TimelineView, SendingReadsAsSuchOnlyAfterHalfASecond)
{
    ImMessage own = *varied(0);
    own.delivery = ImMessageDeliveryState::sending;
    view.setMessages({makeImMessage(own)});
    // Asks the model afresh on each call, since the text changes as time passes without a new
    // setMessages.
    const auto text = [&] {
        return view.timelineModel()->index(0).data(Qt::AccessibleTextRole).toString();
    };
    // 499 ms is the last moment without the label, and one more millisecond makes the half second.
    advance(499ms);
    EXPECT_FALSE(text().contains(QStringLiteral("发送中…")));
    advance(1ms);
    EXPECT_TRUE(text().endsWith(QStringLiteral("发送中…")));
    own.delivery = ImMessageDeliveryState::sent;
    view.setMessages({makeImMessage(own)});
    // Searched without the ellipsis, so no form of the label may remain once the message is sent.
    EXPECT_FALSE(text().contains(QStringLiteral("发送中")));
}

class TimelineText : public TimelineView
{
protected:
    // The base setup must run first: it gives the view its clock, size and visibility. The focus
    // is needed by the key tests.
    void SetUp() override
    {
        TimelineView::SetUp();
        ImMessage m = *varied(1);
        // The comma after the first address must stay out of the link, and the second address has
        // no scheme, so it is expected to open with https.
        m.text = QStringLiteral("看 https://a.example/one, 和 www.b.example 吧");
        view.setMessages({makeImMessage(m)});
        view.setFocus();
    }
};

TEST_F(TimelineText, TabMovesBetweenLinksAndKeysOpenThem)
{
    QSignalSpy open(&view, &ConversationMessageTimeline::linkOpenRequested);
    QSignalSpy menu(&view, &ConversationMessageTimeline::linkMenuRequested);
    // Tab reaches the first link, then the second, and Shift+Tab goes back. Return and Space each
    // open the focused link; Shift+F10 and the Menu key each ask for its menu. That gives two
    // signals of each sort, and the second menu belongs to the first link.
    QTest::keyClick(&view, Qt::Key_Tab);
    EXPECT_EQ(view.focusedLink(), QUrl("https://a.example/one"));
    QTest::keyClick(&view, Qt::Key_Return);
    QTest::keyClick(&view, Qt::Key_Tab);
    EXPECT_EQ(view.focusedLink(), QUrl("https://www.b.example"));
    QTest::keyClick(&view, Qt::Key_Space);
    QTest::keyClick(&view, Qt::Key_F10, Qt::ShiftModifier);
    QTest::keyClick(&view, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(view.focusedLink(), QUrl("https://a.example/one"));
    QTest::keyClick(&view, Qt::Key_Menu);

    ASSERT_EQ(open.count(), 2);
    EXPECT_EQ(open.at(0).at(0).toUrl(), QUrl("https://a.example/one"));
    EXPECT_EQ(open.at(1).at(0).toUrl(), QUrl("https://www.b.example"));
    ASSERT_EQ(menu.count(), 2);
    EXPECT_EQ(menu.at(1).at(0).toUrl(), QUrl("https://a.example/one"));
    // The menu opens at the link's centre, inside the bubble.
    const QPoint centre = view.viewport()->mapFromGlobal(menu.at(1).at(1).toPoint());
    EXPECT_TRUE(view.bubbleRect(0).contains(centre));
}

TEST_F(TimelineText, ClicksOpenLinksAndDragSelectsTextToCopy)
{
    QSignalSpy open(&view, &ConversationMessageTimeline::linkOpenRequested);
    QSignalSpy actions(&view, &ConversationMessageTimeline::messageActionsRequested);
    QSignalSpy menu(&view, &ConversationMessageTimeline::linkMenuRequested);
    QTest::keyClick(&view, Qt::Key_Tab);
    const QPoint link = view.viewport()->mapFromGlobal(menu.isEmpty() ? QPoint() : QPoint());
    Q_UNUSED(link);
    // Find the first link's box through the keyboard's menu point.
    QTest::keyClick(&view, Qt::Key_Menu);
    ASSERT_EQ(menu.count(), 1);
    const QPoint onLink = view.viewport()->mapFromGlobal(menu.at(0).at(1).toPoint());
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, onLink);
    ASSERT_EQ(open.count(), 1);
    EXPECT_EQ(open.at(0).at(0).toUrl(), QUrl("https://a.example/one"));

    const QRect bubble = view.bubbleRect(0);
    // A right click opens the menu at the pointer, while the keyboard opens it at the link's
    // centre. Both points are in screen coordinates.
    QContextMenuEvent right(QContextMenuEvent::Mouse, onLink, view.viewport()->mapToGlobal(onLink));
    QApplication::sendEvent(view.viewport(), &right);
    ASSERT_EQ(menu.count(), 2);
    EXPECT_EQ(menu.at(1).at(1).toPoint(), view.viewport()->mapToGlobal(onLink));

    // Press on the first character, drag over the first two, copy.
    const QPoint start(bubble.left() + 12, onLink.y());
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, start);
    // Built by hand so that the left button is marked as held, which makes the move a drag. The
    // button argument is NoButton because a move changes none.
    QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(40, 0)),
                     view.viewport()->mapToGlobal(QPointF(start + QPoint(40, 0))), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(view.viewport(), &move);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, start + QPoint(40, 0));
    EXPECT_TRUE(view.selectedText().startsWith(QStringLiteral("看 ")));
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), view.selectedText());
    // Neither the click on the link, its right click nor the drag may also count as a click on the
    // message.
    EXPECT_EQ(actions.count(), 0);

    // A plain click on the bubble's text asks for the message's actions.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, start);
    ASSERT_EQ(actions.count(), 1);
    EXPECT_EQ(actions.at(0).at(1).toRect().size(), bubble.size());
}

TEST_F(TimelineView, AvatarFileAndFailureTapsReachThePage)
{
    QList<ImMessagePtr> list;
    ImMessage file = *varied(7); // a file from the peer
    ASSERT_EQ(file.kind, ImMessageKind::file);
    list.append(makeImMessage(file));
    // Number 9 is an own text, so its bubble can carry a failed delivery.
    ImMessage failed = *varied(9);
    failed.delivery = ImMessageDeliveryState::failed;
    list.append(makeImMessage(failed));
    view.setMessages(list);
    QSignalSpy profile(&view, &ConversationMessageTimeline::profileRequested);
    QSignalSpy openFile(&view, &ConversationMessageTimeline::openFileRequested);
    QSignalSpy menu(&view, &ConversationMessageTimeline::messageActionsRequested);
    QSignalSpy failure(&view, &ConversationMessageTimeline::sendFailureRequested);

    const QRect fileBubble = view.bubbleRect(0);
    // 30 px from the left edge is beside the peer's bubble, on the avatar.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(30, fileBubble.top() + 20));
    EXPECT_EQ(profile.count(), 1);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, fileBubble.center());
    EXPECT_EQ(openFile.count(), 1);
    QContextMenuEvent right(QContextMenuEvent::Mouse, fileBubble.center(),
                            view.viewport()->mapToGlobal(fileBubble.center()));
    QApplication::sendEvent(view.viewport(), &right);
    // Its menu offers saving among the rest.
    EXPECT_EQ(menu.count(), 1);

    // "发送失败" sits under the failed bubble, at its right.
    const QRect failedBubble = view.bubbleRect(1);
    const QRect row = view.rowRect(1);
    bool tapped = false;
    // The label's exact width is not known here, so clicks are tried every 6 px from the bubble's
    // right edge leftwards, 14 px below the bubble, until one is reported.
    for (int x = failedBubble.right(); x > failedBubble.left() - 100 && !tapped; x -= 6) {
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {},
                          QPoint(x, failedBubble.bottom() + 4 + 10));
        tapped = failure.count() > 0;
    }
    EXPECT_TRUE(tapped);
    // The row must reach below the bubble, which is where the label has its room.
    EXPECT_LT(failedBubble.bottom(), row.bottom());
}

// One message of each kind the keyboard and assistive technology act on: what
// Enter (and the accessible press) asks of the page, and whether the Menu key
// (and the accessible menu) opens its actions.
using SpyOn = std::function<std::unique_ptr<QSignalSpy>(ConversationMessageTimeline &)>;

// Returns a function that makes the spy later, so a case can name its signal before there is a
// view and a test can start a new count for each press. The spy is held by pointer so that it can
// be handed on without copying it.
template <typename Signal> SpyOn spyOn(Signal signal)
{
    return [signal](ConversationMessageTimeline &view) {
        return std::make_unique<QSignalSpy>(&view, signal);
    };
}

struct KeyCase
{
    const char *what;
    ImMessagePtr message;
    SpyOn pressAsks; // what a press asks of the page; none: nothing
    bool hasActions;
};

// The order here is the row order in the test, oldest first. The recalled notice has an empty
// pressAsks, which means that a press asks for nothing.
std::vector<KeyCase> keyCases()
{
    using T = ConversationMessageTimeline;
    ImMessage voice = *varied(2);
    voice.kind = ImMessageKind::voice;
    voice.voice = ImVoiceContent{12, {}, {}, {}};
    ImMessage recalled = *varied(4);
    recalled.visibility = ImMessageVisibility::recalled;
    return {
        {"a text", varied(1), spyOn(&T::messageActionsRequested), true},
        {"a picture", varied(5), spyOn(&T::showMessageRequested), true},
        {"a voice message", makeImMessage(voice), spyOn(&T::playVoiceRequested), true},
        {"a file", varied(7), spyOn(&T::openFileRequested), true},
        {"a recalled message's notice", makeImMessage(recalled), {}, false},
    };
}

TEST_F(TimelineView, ArrowsMoveBetweenMessagesThatEnterAndTheMenuKeyActOn)
{
    const std::vector<KeyCase> cases = keyCases();
    QList<ImMessagePtr> list;
    for (const KeyCase &c : cases)
        list.append(c.message);
    view.setMessages(list);
    view.scrollToEnd(false);
    QApplication::setActiveWindow(&view);
    // Setting focus on a widget that already has it sends no focus event, so it is cleared first.
    view.clearFocus();
    view.setFocus(Qt::TabFocusReason);
    ASSERT_EQ(view.keyboardRow(), int(cases.size()) - 1) << "focus starts at the newest message";
    // Five presses from row 4: four reach row 0 and the fifth must leave it there.
    for (std::size_t i = 0; i < cases.size(); ++i)
        QTest::keyClick(&view, Qt::Key_Up);
    ASSERT_EQ(view.keyboardRow(), 0) << "the oldest stops it";

    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&view);
    for (int row = 0; row < int(cases.size()); ++row) {
        const KeyCase &c = cases[std::size_t(row)];
        SCOPED_TRACE(c.what);
        if (row > 0)
            QTest::keyClick(&view, Qt::Key_Down);
        ASSERT_EQ(view.keyboardRow(), row);
        QAccessibleInterface *item = accessible->child(row);
        EXPECT_TRUE(item->state().focused);
        EXPECT_EQ(accessible->focusChild(), item);
        const QStringList names = item->actionInterface()->actionNames();
        EXPECT_EQ(names.contains(QAccessibleActionInterface::showMenuAction()), c.hasActions);
        // An empty function converts to false, so the recalled notice must offer no press action.
        EXPECT_EQ(names.contains(QAccessibleActionInterface::pressAction()), bool(c.pressAsks));

        // The Menu key, Shift+F10 and the accessible menu.
        QSignalSpy actions(&view, &ConversationMessageTimeline::messageActionsRequested);
        QTest::keyClick(&view, Qt::Key_Menu);
        QTest::keyClick(&view, Qt::Key_F10, Qt::ShiftModifier);
        item->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
        // Checked before the presses below, because pressing the text message sends this same
        // signal and would raise the count. Three ways of asking give three signals, or none for
        // the recalled notice.
        ASSERT_EQ(actions.count(), c.hasActions ? 3 : 0);
        // The signal carries the bubble's rectangle in screen coordinates, so it is mapped back
        // before comparing.
        for (const QList<QVariant> &asked : actions)
            EXPECT_EQ(view.viewport()->mapFromGlobal(asked.at(1).toRect().topLeft()),
                      view.bubbleRect(row).topLeft());

        // Enter and the accessible press.
        for (const bool accessiblePress : {false, true}) {
            // A new spy for each way of pressing, so both the key and the accessible press must
            // give exactly one signal.
            const std::unique_ptr<QSignalSpy> asked = c.pressAsks ? c.pressAsks(view) : nullptr;
            if (accessiblePress)
                item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            else
                QTest::keyClick(&view, Qt::Key_Return);
            if (asked) {
                EXPECT_EQ(asked->count(), 1) << (accessiblePress ? "press" : "Return");
            }
        }
    }
    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_EQ(view.keyboardRow(), int(cases.size()) - 1) << "the newest stops it";
}

TEST_F(TimelineView, ArrowsBringTheMessageTheyReachIntoView)
{
    view.setMessages(messages(0, 80));
    view.scrollToEnd(false);
    QApplication::setActiveWindow(&view);
    view.clearFocus();
    view.setFocus(Qt::TabFocusReason);
    ASSERT_EQ(view.keyboardRow(), 79);
    for (int i = 0; i < 30; ++i)
        QTest::keyClick(&view, Qt::Key_Up);
    // 30 steps up from row 79. Row 49 is a picture and must show in full.
    EXPECT_EQ(view.keyboardRow(), 49);
    EXPECT_TRUE(view.viewport()->rect().contains(view.rowRect(49)));
    // Scrolled away, the keys come back in at the edge of what shows.
    view.verticalScrollBar()->setValue(0);
    QTest::keyClick(&view, Qt::Key_Down);
    // Row 49 is out of sight now, so Down does not go on to row 50 but takes the row at the top
    // edge.
    EXPECT_EQ(view.keyboardRow(), view.indexAt(QPoint(10, 0)).row());
}

TEST_F(TimelineView, PartsThatTakeTapsAreButtonsUnderTheirMessage)
{
    ImMessage file = *varied(7); // a file from the peer: its avatar opens the profile
    ImMessage failed = *varied(9);
    failed.delivery = ImMessageDeliveryState::failed;
    view.setMessages({makeImMessage(file), makeImMessage(failed)});
    QSignalSpy profile(&view, &ConversationMessageTimeline::profileRequested);
    QSignalSpy failure(&view, &ConversationMessageTimeline::sendFailureRequested);
    const struct
    {
        int row;
        QString name;
        // A reference, so the loop reads the live counts of the spies declared above.
        QSignalSpy &asked;
    } cases[] = {
        {0, QStringLiteral("查看对方的个人资料"), profile},
        {1, QStringLiteral("发送失败"), failure},
    };
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(&view);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        QAccessibleInterface *row = list->child(c.row);
        QAccessibleInterface *part = nullptr;
        QStringList names;
        // Names are gathered in child order, so a name's place in the list equals its child index,
        // which indexOfChild is compared with below. They are also printed if the part is not
        // found.
        for (int i = 0; i < row->childCount(); ++i) {
            names << row->child(i)->text(QAccessible::Name);
            if (row->child(i)->text(QAccessible::Name) == c.name)
                part = row->child(i);
        }
        ASSERT_NE(part, nullptr) << names.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(part->role(), QAccessible::Button);
        EXPECT_EQ(part->parent(), row);
        EXPECT_EQ(row->indexOfChild(part), names.indexOf(c.name));
        // An accessible rectangle is in screen coordinates; it is mapped to the viewport to show
        // that the part lies at least partly in view.
        EXPECT_TRUE(view.viewport()->rect().intersects(
            QRect(view.viewport()->mapFromGlobal(part->rect().topLeft()), part->rect().size())));
        const int before = int(c.asked.count());
        part->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_EQ(c.asked.count(), before + 1);
    }
}

} // namespace
