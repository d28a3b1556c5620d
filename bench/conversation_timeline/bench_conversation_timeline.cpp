// Figures of the conversation timeline with 10 000 messages listed, measured
// offscreen: the frames painted while scrolling from the newest to the oldest
// at scale 1 and 2 (95th percentile), a page of 30 older messages put in
// front (time, and how far the top row in view moved), one new message, and
// the memory the listed messages and their rows take.
#include "app/components/conversation/timeline/conversation_message_timeline.h"
#include "app/components/conversation/timeline/conversation_timeline_model.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace orvat;

namespace {

// A fixed UTC base keeps the data the same on every run and in every time zone. Message i is sent
// i * 47 seconds later, so message 9999 falls 469 953 seconds, or about five and a half days,
// after it.
const QDateTime kStart(QDate(2026, 1, 2), QTime(8, 0), Qt::UTC);

// Builds message i from its index alone, so the same index gives the same id, sender, time and
// content. The image test comes before the file test: 55 satisfies both (55 % 17 == 4 and 55 % 23
// == 9) and becomes an image.
ImMessagePtr message(int i)
{
    ImMessage m;
    m.providerMessageId = QStringLiteral("m%1").arg(i);
    m.conversationKey = {ImConversationKind::c2c, QStringLiteral("peer")};
    m.mine = i % 3 == 0;
    m.senderImUserId = m.mine ? QStringLiteral("me") : QStringLiteral("peer");
    m.sentAt = kStart.addSecs(qint64(i) * 47);
    // Starts at 1 and rises with sentAt, so both orders agree.
    m.sequence = i + 1;
    if (i % 17 == 4) {
        m.kind = ImMessageKind::image;
        m.text = QStringLiteral("[图片]");
        m.image = ImImageContent{
            QStringLiteral("https://cdn.example/%1.jpg").arg(i), {}, i % 2 ? 1200 : 800, 900};
    } else if (i % 23 == 9) {
        m.kind = ImMessageKind::file;
        m.text = QStringLiteral("[文件]");
        m.file =
            ImFileContent{QStringLiteral("季度报告-%1.pdf").arg(i), 1024 * (i % 900 + 1), {}, {}};
    } else {
        static const QString words[] = {
            QStringLiteral("好的"),
            QStringLiteral("明天下午三点在老地方见，记得带上那本书。"),
            QStringLiteral("我看了你发的链接 https://example.com/article/%1 写得很有意思，"
                           "特别是第二部分关于城市规划的讨论。"),
            QStringLiteral("哈哈哈哈"),
            QStringLiteral("周末一起去爬山吗？天气预报说是晴天，最高二十三度，"
                           "适合出门。我们可以早上七点在地铁站集合，然后坐公交过去，"
                           "中午在山顶吃带的午饭，下午四点左右下山。"),
        };
        // Just one of the texts has a placeholder. The check keeps arg() off the others, where Qt
        // would print a warning about a missing argument.
        m.text = words[i % 5].contains(QLatin1String("%1")) ? words[i % 5].arg(i) : words[i % 5];
    }
    return makeImMessage(std::move(m));
}

// Takes the values by copy, so sorting leaves the caller's order alone. The index is p times the
// count, cut to a whole number and capped at the last entry: 200 values at 0.95 give index 190,
// the 191st smallest. The vector must not be empty, because an element is read in any case.
double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[size_t(std::min<double>(double(values.size() - 1), p * double(values.size())))];
}

// A target of 0 means the figure has no limit and is printed without a verdict. The comparison is
// strict, so a value equal to its target counts as OVER.
void report(const char *name, double value, double target, const char *unit = "ms")
{
    if (target > 0)
        std::printf("%-58s %10.3f %s  (target < %.1f %s) %s\n", name, value, unit, target, unit,
                    value < target ? "ok" : "OVER");
    else
        std::printf("%-58s %10.3f %s\n", name, value, unit);
}

// Returns the milliseconds taken to render the viewport alone. The image is allocated before the
// timer starts and so is not counted. At ratio 2 it has twice the pixels each way, while the
// device pixel ratio keeps the widget drawing in the same logical coordinates.
double paintOnce(ConversationMessageTimeline &view, qreal ratio)
{
    QImage frame(view.viewport()->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(ratio);
    QElapsedTimer timer;
    timer.start();
    view.viewport()->render(&frame);
    return double(timer.nsecsElapsed()) / 1e6;
}

// Reads the resident size Linux reports for this process, and returns 0 where that file can't be
// opened or has no such line. The value is in kB: "VmRSS: 204800 kB" loses its six-character
// label, then yields 204800 / 1024 = 200.
double residentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

// Writes one PNG per scale into the directory, which must already exist because QImage::save does
// not create it.
void snapshot(const QString &directory)
{
    const ImConversationKey group{ImConversationKind::group, QStringLiteral("@g1")};
    QList<ImMessagePtr> list;
    // Takes the message by value, so callers can go on copying from theirs with its id and time
    // still blank. Blanks are filled from the list position: the third message gets id s2 and a
    // time 80 seconds after the start.
    const auto add = [&](ImMessage m) {
        m.conversationKey = group;
        if (m.providerMessageId.isEmpty())
            m.providerMessageId = QStringLiteral("s%1").arg(list.size());
        if (!m.sentAt.isValid())
            m.sentAt = kStart.addSecs(qint64(list.size()) * 40);
        list.append(makeImMessage(std::move(m)));
    };
    ImMessage owner;
    owner.senderImUserId = QStringLiteral("u1");
    owner.senderName = QStringLiteral("林老师");
    owner.text =
        QStringLiteral("大家好，@小周 这周的读书会改到周六下午，地点见 https://example.com/map");
    owner.mentions = {{2, QStringLiteral("u2"), QStringLiteral("小周"), 5, 3}};
    add(owner);
    ImMessage second = owner;
    second.providerMessageId.clear();
    second.text = QStringLiteral("记得带书");
    second.mentions.clear();
    add(second);
    ImMessage mine;
    mine.mine = true;
    mine.senderImUserId = QStringLiteral("me");
    mine.text = QStringLiteral("收到！");
    // s0 is the id that add gave the first message, so this reply points at a row in the list.
    mine.replyTo = ImReplyReference{QStringLiteral("s0"),
                                    {},
                                    {},
                                    QStringLiteral("u1"),
                                    QStringLiteral("林老师"),
                                    ImMessageKind::text,
                                    kStart,
                                    QStringLiteral("大家好，这周的读书会改到周六下午")};
    add(mine);
    ImMessage file = mine;
    file.replyTo.reset();
    file.kind = ImMessageKind::file;
    file.text = QStringLiteral("[文件]");
    file.file = ImFileContent{QStringLiteral("第三章笔记.pdf"), 356 * 1024, {}, {}};
    file.delivery = ImMessageDeliveryState::failed;
    add(file);
    ImMessage recalled;
    recalled.senderImUserId = QStringLiteral("u2");
    recalled.senderName = QStringLiteral("小周");
    recalled.visibility = ImMessageVisibility::recalled;
    add(recalled);
    ImMessage voice;
    voice.senderImUserId = QStringLiteral("u2");
    voice.senderName = QStringLiteral("小周");
    voice.kind = ImMessageKind::voice;
    voice.text = QStringLiteral("[语音]");
    voice.voice = ImVoiceContent{14, {}, {}, {}};
    voice.sentAt = kStart.addSecs(3600);
    add(voice);
    ImMessage notice;
    notice.kind = ImMessageKind::system;
    notice.text = QStringLiteral("小周 已成为管理员");
    add(notice);
    ImMessage picture = mine;
    picture.replyTo.reset();
    picture.kind = ImMessageKind::image;
    picture.text = QStringLiteral("[图片]");
    picture.image = ImImageContent{{}, {}, 800, 600};
    add(picture);
    ImMessage last = mine;
    last.replyTo.reset();
    last.text = QStringLiteral("好的，周六见");
    add(last);

    ConversationMessageTimeline view;
    view.resize(420, 760);
    ConversationTimelineContext context;
    context.isGroup = true;
    context.memberRoles = {{QStringLiteral("u1"), GroupMessageRole::owner},
                           {QStringLiteral("u2"), GroupMessageRole::admin}};
    context.footerLabel = [](const ImMessage &) {
        return std::optional<TimelineFooterLabel>(
            TimelineFooterLabel{QStringLiteral("2人已读"), false, true, QStringLiteral("read")});
    };
    view.setContext(context);
    view.show();
    view.setMessages(list);
    view.scrollToEnd(false);
    QCoreApplication::processEvents();
    for (const qreal ratio : {1.0, 2.0}) {
        QImage frame(view.viewport()->size() * ratio, QImage::Format_ARGB32_Premultiplied);
        frame.setDevicePixelRatio(ratio);
        view.viewport()->render(&frame);
        frame.save(QStringLiteral("%1/timeline@%2x.png").arg(directory).arg(ratio));
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Must run before QApplication is constructed, since that is when Qt chooses its platform
    // plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    constexpr int kCount = 10000;

    // Memory: the messages themselves, then the list showing them.
    const double before = residentMiB();
    QList<ImMessagePtr> all;
    all.reserve(kCount);
    for (int i = 0; i < kCount; ++i)
        all.append(message(i));
    // Read before the view exists, so that the two memory differences separate the messages from
    // the timeline.
    const double withMessages = residentMiB();

    ConversationMessageTimeline view;
    view.resize(420, 720);
    view.show();
    QCoreApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    // Leaves out the 30 oldest, which are put in front later. Message 30 is therefore row 0 for
    // now.
    view.setMessages(all.mid(30));
    view.scrollToEnd(false);
    report("listing 9 970 messages at once (every row measured)",
           double(timer.nsecsElapsed()) / 1e6, 0);
    QCoreApplication::processEvents();
    const double withView = residentMiB();
    report("memory of 10 000 messages (the page's list)", withMessages - before, 0, "MiB");
    report("memory of the timeline showing them", withView - withMessages, 0, "MiB");

    // `--snapshot DIR`: a group chat with every kind of row, painted at scale 1
    // and 2, to look at.
    if (argc > 2 && QByteArray(argv[1]) == "--snapshot")
        snapshot(QString::fromLocal8Bit(argv[2]));

    // A page of 30 older messages at the top, where the page loads them.
    view.verticalScrollBar()->setValue(0);
    paintOnce(view, 1);
    // Row 0 is message 30 here and becomes row 30 once the older page is in, so the later
    // comparison follows the same message.
    const int topBefore = view.rowRect(0).bottom();
    timer.restart();
    view.setMessages(all);
    // The timer is read before painting; the frame is timed by paintOnce and added below.
    const double prepended = double(timer.nsecsElapsed()) / 1e6;
    const double painted = paintOnce(view, 1);
    report("30 older messages put in front (list, heights, anchor)", prepended, 8);
    report("... and the next frame painted", prepended + painted, 16.7);
    report("shift of the top row in view", std::abs(view.rowRect(30).bottom() - topBefore), 0.5,
           "px");

    // One new message at the end, the view at the end.
    view.scrollToEnd(false);
    QList<ImMessagePtr> more = all;
    more.append(message(kCount));
    paintOnce(view, 1);
    // Unlike the figure for older messages, this one spans the whole paintOnce call, including the
    // allocation of its image.
    timer.restart();
    view.setMessages(more);
    view.scrollToEnd(false);
    paintOnce(view, 1);
    report("one new message shown with 10 000 listed", double(timer.nsecsElapsed()) / 1e6, 4);

    // Scrolling from the newest to the oldest.
    for (const qreal ratio : {1.0, 2.0}) {
        view.scrollToEnd(false);
        std::vector<double> frames;
        QScrollBar *bar = view.verticalScrollBar();
        // Limits a pass to about 3000 frames however long the list is. A range of 600 000 gives
        // steps of 200 pixels, while one of 60 000 would give 20 and is raised to 37.
        const int step = std::max(37, bar->maximum() / 3000);
        // The scroll bar clamps values below its minimum, so a last step that overshoots lands on
        // the top and ends the loop.
        while (bar->value() > 0) {
            bar->setValue(bar->value() - step);
            frames.push_back(paintOnce(view, ratio));
        }
        report(ratio == 1 ? "scrolling frame p95, end to start, scale 1"
                          : "scrolling frame p95, end to start, scale 2",
               percentile(frames, 0.95), 16.7);
        report(ratio == 1 ? "scrolling frame worst, scale 1" : "scrolling frame worst, scale 2",
               *std::max_element(frames.begin(), frames.end()), 0);
    }
    return 0;
}
