/*
 * Checks the rules behind searching a conversation's messages: time labels, highlight positions,
 * filters and previews by message kind, merging of history pages, and grouping by day. Functions
 * that depend on a calendar day take the zone as an argument, so the tests name real zones and
 * never rely on the machine's own. Small helpers build messages and cut out highlighted pieces,
 * which lets the tables compare readable text. History is kept newest first, and the day groups
 * follow the order of the messages they are given.
 */
#include "app/viewmodels/messages/message_search_rules.h"

#include <gtest/gtest.h>

namespace orvat {
namespace {

const ImConversationKey kPeer{ImConversationKind::c2c, QStringLiteral("peer")};

// Sets just the fields that merging and grouping depend on; the kind keeps its default. An empty
// id is allowed and stands for a message that cannot be recognised as a duplicate.
ImMessagePtr message(const QString &id, const QDateTime &sentAt, const QString &text = {},
                     const ImConversationKey &key = kPeer)
{
    ImMessage m;
    m.providerMessageId = id;
    m.conversationKey = key;
    m.text = text;
    m.sentAt = sentAt;
    return makeImMessage(std::move(m));
}

// The pieces of `text` that would be drawn highlighted.
QStringList highlighted(const QString &text, const QString &keyword)
{
    // Cuts the pieces out of the original text, so an offset that was counted in a changed copy
    // shows up as a wrong piece.
    QStringList pieces;
    for (const MessageSearchMatch &match : messageSearchMatches(text, keyword))
        pieces.append(text.mid(match.start, match.length));
    return pieces;
}

TEST(MessageSearchTime, LabelsCountCalendarDaysInTheShownZone)
{
    const QTimeZone shanghai("Asia/Shanghai");
    // The zone comes from the system's time zone data. Without it every date below would be
    // invalid, so the test stops here rather than fail case by case.
    ASSERT_TRUE(shanghai.isValid());
    const QDateTime now(QDate(2026, 12, 16), QTime(9, 30), shanghai);
    auto at = [&](int daysBack, int hour, int minute) {
        return QDateTime(now.date().addDays(-daysBack), QTime(hour, minute), shanghai);
    };
    struct Case
    {
        QDateTime sentAt;
        const char *expected;
    };
    // Today shows the time alone, the two days before it get a word, and from the third day back
    // the month and day appear. The year is left out even for 2025. An invalid time gives an empty
    // label.
    const Case cases[] = {
        {at(0, 0, 0), "00:00"},
        {at(0, 9, 5), "09:05"},
        {at(0, 23, 59), "23:59"}, // later today still reads as today
        {at(1, 23, 59), "昨天 23:59"},
        {at(1, 0, 1), "昨天 00:01"},
        {at(2, 18, 4), "前天 18:04"},
        {at(3, 8, 0), "12-13 08:00"},
        {at(7, 21, 15), "12-09 21:15"},
        {QDateTime(QDate(2025, 12, 16), QTime(10, 0), shanghai), "12-16 10:00"},
        {at(-1, 8, 0), "12-17 08:00"}, // a clock set back
        {QDateTime(), ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(messageSearchTimeLabel(c.sentAt, now, shanghai), QString::fromUtf8(c.expected))
            << c.sentAt.toString(Qt::ISODate).toStdString();
    }

    // The same instants read in the zone they are shown in, not the one they came in.
    const QDateTime utcYesterday = at(1, 23, 59).toUTC();
    // 23:59 in Shanghai is 15:59 UTC on the same date, so a label made without converting would
    // show the wrong hour.
    EXPECT_EQ(messageSearchTimeLabel(utcYesterday, now.toUTC(), shanghai),
              QStringLiteral("昨天 23:59"));
}

TEST(MessageSearchTime, ADayShortenedByDaylightSavingIsStillAWholeDay)
{
    const QTimeZone berlin("Europe/Berlin");
    ASSERT_TRUE(berlin.isValid());
    // 29 March 2026 has 23 hours in Berlin.
    const QDateTime now(QDate(2026, 3, 30), QTime(10, 0), berlin);
    EXPECT_EQ(
        messageSearchTimeLabel(QDateTime(QDate(2026, 3, 29), QTime(9, 0), berlin), now, berlin),
        QStringLiteral("昨天 09:00"));
    // From midnight on the 28th to midnight on the 30th is 47 hours. Dividing by 24 would give one
    // whole day and the label for yesterday, so the days must be counted by date.
    EXPECT_EQ(
        messageSearchTimeLabel(QDateTime(QDate(2026, 3, 28), QTime(23, 30), berlin), now, berlin),
        QStringLiteral("前天 23:30"));
}

TEST(MessageSearchHighlight, PositionsComeFromTheOriginalTextIgnoringCase)
{
    struct Case
    {
        const char *what;
        QString text;
        QString keyword;
        QStringList pieces;
    };
    // Matching resumes after the end of the last match: "aa" in "aaaa" is found at 0 and 2, not
    // also at 1.
    const Case cases[] = {
        {"no keyword", QStringLiteral("Hello"), QString(), {}},
        {"no occurrence", QStringLiteral("Hello"), QStringLiteral("xyz"), {}},
        {"case ignored both ways",
         QStringLiteral("Hello HELLO hello"),
         QStringLiteral("hElLo"),
         {QStringLiteral("Hello"), QStringLiteral("HELLO"), QStringLiteral("hello")}},
        {"no overlaps",
         QStringLiteral("aaaa"),
         QStringLiteral("aa"),
         {QStringLiteral("aa"), QStringLiteral("aa")}},
        {"Chinese",
         QStringLiteral("明天一起去爬山吗，爬山"),
         QStringLiteral("爬山"),
         {QStringLiteral("爬山"), QStringLiteral("爬山")}},
        // "İ" lowers to two units; positions from a lowered copy would be one off.
        {"a text that grows when lowered",
         QStringLiteral("İstanbul Trip trip"),
         QStringLiteral("trip"),
         {QStringLiteral("Trip"), QStringLiteral("trip")}},
        {"several growing letters before",
         QStringLiteral("İİİ ok OK"),
         QStringLiteral("ok"),
         {QStringLiteral("ok"), QStringLiteral("OK")}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(highlighted(c.text, c.keyword), c.pieces) << c.what;
    }
    // Guards the premise of the table: if "İ" kept its length when lowered, those cases would pass
    // without testing anything.
    ASSERT_GT(QStringLiteral("İ").toLower().size(), 1) << "the case above needs a growing letter";
    // "İstanbul" takes units 0 to 7 and the space is 8, so the match starts at 9. In a lowered
    // copy it would start at 10.
    EXPECT_EQ(messageSearchMatches(QStringLiteral("İstanbul Trip"), QStringLiteral("trip")),
              (QList<MessageSearchMatch>{{9, 4}}));
}

TEST(MessageSearchContent, KindsDecideTheFilterThePreviewAndTheSearchedText)
{
    // The variants below are copies that differ in their content alone, so a changed result can be
    // traced to the missing or blank part. The text of images, files and voice messages is a
    // bracketed placeholder.
    ImMessage image;
    image.kind = ImMessageKind::image;
    image.text = QStringLiteral("[图片]");
    image.image = ImImageContent{QStringLiteral("https://img/p.png"), std::nullopt, 10, 10};
    ImMessage blankImage = image;
    blankImage.image = ImImageContent{QStringLiteral("  "), std::nullopt, 10, 10};
    ImMessage noContentImage = image;
    noContentImage.image.reset();
    ImMessage file;
    file.kind = ImMessageKind::file;
    file.text = QStringLiteral("[文件]");
    // The padding in the name is deliberate: the preview keeps it as it is, while the searchable
    // text trims it.
    file.file = ImFileContent{QStringLiteral("  年终总结.pdf "), 1024, std::nullopt, std::nullopt};
    ImMessage bareFile = file;
    bareFile.file.reset();
    ImMessage voice;
    voice.kind = ImMessageKind::voice;
    voice.text = QStringLiteral("[语音]");
    ImMessage text;
    // No kind is set, so this also relies on a new ImMessage being treated as plain text.
    text.text = QStringLiteral("晚上见");

    struct Case
    {
        const char *what;
        // A reference to one of the locals above, which outlive the table.
        const ImMessage &message;
        bool image;
        bool file;
        QString preview;
        QString searchable;
    };
    // The image filter needs an address that is not blank, while the file filter goes by kind and
    // accepts a file without content. An image's preview is the same with or without an address. A
    // file's searchable text is its placeholder, a space and the trimmed name, or the placeholder
    // alone when there is no name.
    const Case cases[] = {
        {"image", image, true, false, QStringLiteral("图片消息"), QStringLiteral("[图片]")},
        {"image with a blank address", blankImage, false, false, QStringLiteral("图片消息"),
         QStringLiteral("[图片]")},
        {"image without content", noContentImage, false, false, QStringLiteral("图片消息"),
         QStringLiteral("[图片]")},
        {"file", file, false, true, QStringLiteral("  年终总结.pdf "),
         QStringLiteral("[文件] 年终总结.pdf")},
        {"file without content", bareFile, false, true, QStringLiteral("文件"),
         QStringLiteral("[文件]")},
        {"voice", voice, false, false, QStringLiteral("语音消息"), QStringLiteral("[语音]")},
        {"text", text, false, false, QStringLiteral("晚上见"), QStringLiteral("晚上见")},
    };
    for (const Case &c : cases) {
        EXPECT_TRUE(matchesMessageSearchFilter(c.message, MessageSearchFilter::all)) << c.what;
        EXPECT_EQ(matchesMessageSearchFilter(c.message, MessageSearchFilter::image), c.image)
            << c.what;
        EXPECT_EQ(matchesMessageSearchFilter(c.message, MessageSearchFilter::file), c.file)
            << c.what;
        EXPECT_EQ(messageSearchPreview(c.message), c.preview) << c.what;
        EXPECT_EQ(messageSearchableText(c.message), c.searchable) << c.what;
    }
    // The keyword differs in case from the stored name and is absent from the placeholder, so the
    // match has to come from the file name.
    EXPECT_TRUE(messageMatchesKeyword(file, QStringLiteral("总结.PDF")));
}

TEST(MessageSearchHistory, PagesMergeByIdNewestFirstAndKeepOnlyTheirConversation)
{
    const QDateTime base(QDate(2026, 5, 1), QTime(8, 0), QTimeZone::utc());
    // Has the same id as kPeer but another kind, so comparing ids alone would let its message
    // through.
    const ImConversationKey other{ImConversationKind::group, QStringLiteral("peer")};
    const QList<ImMessagePtr> loaded = {
        message(QStringLiteral("m3"), base.addSecs(300)),
        message(QStringLiteral("m2"), base.addSecs(200), QStringLiteral("old"))};
    // Overlaps the loaded list at m2, as neighbouring pages can, and adds a message of another
    // conversation and two without an id.
    const QList<ImMessagePtr> page = {
        message(QStringLiteral("m1"), base.addSecs(100)),
        message(QStringLiteral("m2"), base.addSecs(200), QStringLiteral("new")),
        message(QStringLiteral("x"), base.addSecs(400), {}, other),
        message(QString(), base.addSecs(150)),
        message(QString(), base.addSecs(150)),
    };
    const QList<ImMessagePtr> merged = mergeSearchHistory(loaded, page, kPeer);
    QStringList order;
    // Writes each message as its id, "@" and its seconds after base, so one comparison covers
    // identity and order.
    for (const ImMessagePtr &m : merged)
        order.append(m->providerMessageId + QLatin1Char('@') +
                     QString::number(m->sentAt.toSecsSinceEpoch() - base.toSecsSinceEpoch()));
    // Both messages without an id survive although their times are equal: an empty id must not
    // count as a shared one, or real messages would vanish. The foreign message x, the newest of
    // all, is gone.
    EXPECT_EQ(order, (QStringList{QStringLiteral("m3@300"), QStringLiteral("m2@200"),
                                  QStringLiteral("@150"), QStringLiteral("@150"),
                                  QStringLiteral("m1@100")}));
    EXPECT_EQ(merged[1]->text, QStringLiteral("new")) << "the later copy wins";
}

TEST(MessageSearchHistory, ImagesGroupByTheirDayInTheShownZone)
{
    const QTimeZone shanghai("Asia/Shanghai");
    // 16:30 UTC is already the next day in Shanghai.
    const QList<ImMessagePtr> messages = {
        message(QStringLiteral("a"), QDateTime(QDate(2026, 5, 2), QTime(16, 30), QTimeZone::utc())),
        message(QStringLiteral("b"), QDateTime(QDate(2026, 5, 2), QTime(9, 0), QTimeZone::utc())),
        message(QStringLiteral("c"), QDateTime(QDate(2026, 5, 2), QTime(1, 0), QTimeZone::utc())),
        message(QStringLiteral("d"), QDateTime(QDate(2026, 5, 1), QTime(1, 0), QTimeZone::utc())),
    };
    // In Shanghai, eight hours ahead, a falls at 00:30 on 3 May, b at 17:00 and c at 09:00 on 2
    // May, and d at 09:00 on 1 May. Grouped by UTC date, a would join b and c and leave two days.
    const QList<MessageSearchDay> days = groupMessagesByDay(messages, shanghai);
    // Must hold before the groups are indexed below, so it is an ASSERT.
    ASSERT_EQ(days.size(), 3);
    EXPECT_EQ(days[0].date, QStringLiteral("2026-05-03"));
    EXPECT_EQ(days[0].messages, (QList<ImMessagePtr>{messages[0]}));
    EXPECT_EQ(days[1].date, QStringLiteral("2026-05-02"));
    // Within a day the messages keep the order they came in, here newest first.
    EXPECT_EQ(days[1].messages, (QList<ImMessagePtr>{messages[1], messages[2]}));
    EXPECT_EQ(days[2].date, QStringLiteral("2026-05-01"));
}

} // namespace
} // namespace orvat
