// Figures of the Messages tab's lists on a large account, measured offscreen:
// one search keystroke over 1 000 conversations, the friend sections and rail
// for 5 000 friends, the first painted frame of the chats list, and the frames
// painted while scrolling it at scale 1 and 2 (95th percentile).
#include "app/components/messages/alphabet_rail.h"
#include "app/components/messages/conversation_list_view.h"
#include "app/components/messages/friend_list_view.h"
#include "app/viewmodels/messages/friend_sections.h"
#include "app/viewmodels/messages/messages_chat_rows.h"
#include "app/viewmodels/messages/messages_text.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace orvat;

namespace {

// A fixed time, so the rows' ages are the same in every run.
const QDateTime kNow(QDate(2026, 12, 16), QTime(15, 30));

// Derives every field from the index, so runs are repeatable. For example, 63 is a group with 63
// unread messages and an unread mention, last updated 31.5 hours before kNow.
QList<ImConversation> conversations(int count)
{
    QList<ImConversation> list;
    for (int i = 0; i < count; ++i) {
        ImConversation c;
        const bool group = i % 3 == 0;
        c.key = {group ? ImConversationKind::group : ImConversationKind::c2c,
                 QStringLiteral("%1%2").arg(group ? "g" : "u").arg(i)};
        c.title = group ? QStringLiteral("读书会第%1组").arg(i) : QStringLiteral("用户%1").arg(i);
        // Index 0 passes the test but still gets a count of 0.
        c.unreadCount = i % 7 == 0 ? i : 0;
        c.lastMessagePreview = QStringLiteral("明天下午三点在老地方见，记得带上第%1本书").arg(i);
        c.updatedAt = kNow.addSecs(-i * 1800);
        c.pinned = i % 50 == 0;
        c.hasUnreadMention = group && i % 9 == 0;
        list.append(c);
    }
    return list;
}

// Sort keys cycle through a to z and then one empty key: 0 gives "a0", 28 gives "b28" and 26 gives
// none. Of 5 000 friends, 185 have no key.
QList<FriendSummary> friends(int count)
{
    QList<FriendSummary> list;
    for (int i = 0; i < count; ++i) {
        FriendSummary f;
        f.friendUserId = i + 1;
        const QChar letter(u'a' + i % 27);
        f.nicknameSortKey = i % 27 == 26 ? QString() : QString(letter) + QString::number(i);
        f.nickname = QStringLiteral("好友%1").arg(i);
        f.imUserId = QStringLiteral("u%1").arg(i);
        list.append(f);
    }
    return list;
}

// Sorts its own copy, so the caller's order stays. The index is p times the count, cut to a whole
// number and capped at the last element: 10 values at 0.95 give index 9, the largest. Needs at
// least one value.
double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[size_t(std::min<double>(values.size() - 1, p * values.size()))];
}

// A time equal to the target counts as OVER. The verdict is only printed and does not change the
// exit code.
void report(const char *name, double ms, double target)
{
    std::printf("%-52s %8.3f ms  (target < %.0f ms) %s\n", name, ms, target,
                ms < target ? "ok" : "OVER");
}

// Returns the milliseconds of one synchronous paint; the image is allocated before the timer
// starts. At ratio 2 the image has twice the pixels each way, while the view keeps its logical
// size.
double paintOnce(ConversationListView &view, qreal ratio)
{
    QImage frame(view.viewport()->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(ratio);
    QElapsedTimer timer;
    timer.start();
    view.viewport()->render(&frame);
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before QApplication, whose constructor picks the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // Rows and search.
    const QList<ImConversation> list = conversations(1000);
    MessagesChatLookups lookups;
    QList<MessagesChatRow> rows;
    QElapsedTimer timer;
    timer.start();
    for (const ImConversation &c : list)
        rows.append(messagesChatRowOf(c, lookups, kNow));
    report("rows of 1 000 conversations", double(timer.nsecsElapsed()) / 1e6, 10);
    std::vector<double> keystrokes;
    const QString typed = QStringLiteral("读书会第9");
    // Types the query one character at a time, five prefixes in all. The first four occur in every
    // group title, the last only where the number starts with 9.
    for (int n = 1; n <= typed.size(); ++n) {
        timer.restart();
        // The filtered rows live until the end of the pass, so freeing them falls outside the
        // measured time.
        const auto shown = filterChatRows(rows, normalizedSearchQuery(typed.left(n)));
        keystrokes.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    report("one search keystroke over 1 000 rows (worst)",
           *std::max_element(keystrokes.begin(), keystrokes.end()), 5);

    // Friend sections and rail.
    const QList<FriendSummary> people = friends(5000);
    FriendListView friendView;
    AlphabetRail rail;
    timer.restart();
    const auto sections = buildFriendSections(people, {}, {});
    friendView.listModel()->setContent(0, 0, sections);
    // The letters come from the model, so its content has to be set first.
    rail.setPresentLetters(friendView.listModel()->letters());
    report("sections and rail of 5 000 friends", double(timer.nsecsElapsed()) / 1e6, 30);

    // Painting the chats list.
    for (const qreal ratio : {1.0, 2.0}) {
        // A new view for each scale, so both first-frame figures start from an unfilled list.
        ConversationListView view;
        view.resize(390, 700);
        view.show();
        QList<ConversationListItem> items;
        for (const MessagesChatRow &row : rows) {
            ConversationListItem item;
            item.chat = row;
            items.append(item);
        }
        timer.restart();
        view.listModel()->setItems(items);
        // Handles the events pending since show() within the timed span, before the first paint.
        QCoreApplication::processEvents();
        // The return value is ignored because the outer timer also covers filling the model and
        // handling events.
        paintOnce(view, ratio);
        const double first = double(timer.nsecsElapsed()) / 1e6;
        report(ratio == 1 ? "first painted frame of the chats list, scale 1"
                          : "first painted frame of the chats list, scale 2",
               first, 50);
        std::vector<double> frames;
        QScrollBar *bar = view.verticalScrollBar();
        // Stops after 300 steps or at the end of the list, whichever comes first.
        for (int step = 0; step < 300 && bar->value() < bar->maximum(); ++step) {
            // Moved before paintOnce starts its timer, so a frame's figure holds the paint alone.
            bar->setValue(bar->value() + 37);
            frames.push_back(paintOnce(view, ratio));
        }
        report(ratio == 1 ? "scrolling frame p95, scale 1" : "scrolling frame p95, scale 2",
               percentile(frames, 0.95), 8);
    }
    return 0;
}
