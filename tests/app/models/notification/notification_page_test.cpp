/*
 * Checks how pages of notifications, read-state results and announcements are built from JSON with
 * missing, mistyped or doubly spelled members. Each table row pairs a body with the values
 * expected from it, and a loop parses the body and compares field by field. The rule behind most
 * rows is that a bad member costs only its own value, which turns into a default, while a list in
 * place of the page object throws.
 */
#include "app/core/errors/format_exception.h"
#include "app/models/notification/announcement.h"
#include "app/models/notification/notification_page.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

TEST(NotificationPage, ReadsSnakeCaseFirstAndCamelCaseWhenItIsMissing)
{
    // The first row also shows the conversions: the number 2 becomes the cursor "2", "1" means
    // there is more and "4" counts as 4. Further down, the text "true" is no true flag and 2.5
    // unread counts as 0.
    const struct
    {
        const char *what;
        Json data;
        // Counts the entries that survive. Of 1, "x", null and an object with id 3, only the
        // object is kept, giving 1; an object in place of the list gives 0.
        int items;
        // A missing cursor and an empty one both read as none, so callers need not tell them
        // apart. A null next_cursor gives way to nextCursor, whereas has_more set to false is a
        // real value and stands against hasMore set to true.
        std::optional<QString> next;
        bool hasMore;
        // There is no "unknown" here: a count that is missing reads as 0.
        qint64 unread;
        std::optional<QString> readThrough;
    } cases[] = {
        {"snake case",
         {{"items", Json::array({{{"id", 1}}, {{"id", 2}}})},
          {"next_cursor", 2},
          {"has_more", "1"},
          {"unread_count", "4"},
          {"read_through_cursor", 9}},
         2,
         QStringLiteral("2"),
         true,
         4,
         QStringLiteral("9")},
        {"camel case",
         {{"items", Json::array()},
          {"nextCursor", "c2"},
          {"hasMore", true},
          {"readThroughCursor", "r"}},
         0,
         QStringLiteral("c2"),
         true,
         0,
         QStringLiteral("r")},
        {"snake case wins over camel case",
         {{"next_cursor", "a"},
          {"nextCursor", "b"},
          {"has_more", false},
          {"hasMore", true},
          {"read_through_cursor", "x"},
          {"readThroughCursor", "y"}},
         0,
         QStringLiteral("a"),
         false,
         0,
         QStringLiteral("x")},
        {"a null snake key falls back",
         {{"next_cursor", nullptr}, {"nextCursor", "b"}},
         0,
         QStringLiteral("b"),
         false,
         0,
         std::nullopt},
        {"items that are no list",
         {{"items", {{"id", 1}}}, {"unread_count", 2.5}},
         0,
         std::nullopt,
         false,
         0,
         std::nullopt},
        {"entries that are no objects are skipped",
         {{"items", Json::array({1, "x", nullptr, {{"id", 3}}})}, {"has_more", "true"}},
         1,
         std::nullopt,
         false,
         0,
         std::nullopt},
        {"empty cursors are none",
         {{"next_cursor", ""}, {"read_through_cursor", ""}},
         0,
         std::nullopt,
         false,
         0,
         std::nullopt},
    };
    for (const auto &c : cases) {
        // Puts the row's label into the failure output, since the checks below are the same for
        // the whole table.
        SCOPED_TRACE(c.what);
        const NotificationPage page = NotificationPage::fromJson(c.data);
        EXPECT_EQ(page.items.size(), c.items);
        EXPECT_EQ(page.nextCursor, c.next);
        EXPECT_EQ(page.hasMore, c.hasMore);
        EXPECT_EQ(page.unreadCount, c.unread);
        EXPECT_EQ(page.readThroughCursor, c.readThrough);
    }
    EXPECT_THROW(NotificationPage::fromJson(Json::array()), FormatException);
    // The two counts are read apart: "3" becomes 3, and "x" becomes 0 without spoiling it.
    EXPECT_EQ(ReadStateResult::fromJson({{"marked_count", "3"}, {"unread_count", "x"}}),
              (ReadStateResult{3, 0}));
}

TEST(Announcement, RowsAndDetailsFallBackFieldByField)
{
    const AnnouncementSummary bare = AnnouncementSummary::fromJson(Json::object());
    // An empty object still gives a complete row, with id 0, the standard title and the type
    // "platform".
    EXPECT_EQ(bare, (AnnouncementSummary{0, QStringLiteral("官方公告"), QString(), QString(), false,
                                         QStringLiteral("platform")}));
    // Numbers and texts are converted both ways: the id "12" becomes 12 and the summary 5 becomes
    // "5".
    const AnnouncementSummary row = AnnouncementSummary::fromJson({{"id", "12"},
                                                                   {"title", ""},
                                                                   {"summary", 5},
                                                                   {"cover_url", "https://c/1.png"},
                                                                   {"is_read", "true"},
                                                                   {"announcement_type", "event"}});
    EXPECT_EQ(row, (AnnouncementSummary{12, QString(), QStringLiteral("5"),
                                        QStringLiteral("https://c/1.png"), false,
                                        QStringLiteral("event")}))
        << "an empty title stays empty; \"true\" as text is no read flag";

    // Availability starts from true, unlike the read flag, so a missing or null member leaves the
    // announcement available. A value that is present has to mean true: the text "1" does, while 0
    // and the text "true" do not. The lifecycle is read separately, so "withdrawn" alone leaves
    // isAvailable true.
    const struct
    {
        const char *what;
        Json data;
        bool available;
        QString lifecycle;
    } details[] = {
        {"nothing said", Json::object(), true, QStringLiteral("active")},
        {"available 0", {{"is_available", 0}}, false, QStringLiteral("active")},
        {"available as text", {{"is_available", "1"}}, true, QStringLiteral("active")},
        {"available \"true\"", {{"is_available", "true"}}, false, QStringLiteral("active")},
        {"available null", {{"is_available", nullptr}}, true, QStringLiteral("active")},
        {"withdrawn", {{"lifecycle_state", "withdrawn"}}, true, QStringLiteral("withdrawn")},
    };
    for (const auto &c : details) {
        SCOPED_TRACE(c.what);
        const AnnouncementDetail detail = AnnouncementDetail::fromJson(c.data);
        EXPECT_EQ(detail.isAvailable, c.available);
        EXPECT_EQ(detail.lifecycleState, c.lifecycle);
        // No body in the table has a title or a type, so the defaults must show up whatever else
        // the row says.
        EXPECT_EQ(detail.title, QStringLiteral("官方公告"));
        EXPECT_EQ(detail.announcementType, QStringLiteral("platform"));
    }
    const AnnouncementDetail full = AnnouncementDetail::fromJson(
        {{"content", "正文"}, {"is_read", true}, {"published_at", "2026-05-01T08:00:00Z"}});
    EXPECT_EQ(full.content, QStringLiteral("正文"));
    EXPECT_TRUE(full.isRead);
    EXPECT_EQ(full.publishedAt, QDateTime::fromString("2026-05-01T08:00:00Z", Qt::ISODate));
    // A time that cannot be parsed leaves publishedAt empty and does not throw.
    EXPECT_FALSE(AnnouncementDetail::fromJson({{"published_at", "soon"}}).publishedAt);
}

} // namespace
