/*
 * Decodes small JSON envelopes into a CursorPage of integers and checks the list, the cursor, the
 * more flag and the comment count. pageOf hands itemOf to the page as its item decoder, so the
 * tests control which items succeed. The envelope fields are read leniently and fall back to empty
 * values, while an exception from the item decoder ends the whole page.
 */
#include "app/core/errors/format_exception.h"
#include "app/models/feed/cursor_page.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

// Items are their `n`; an item without one fails the page.
int itemOf(const Json &object)
{
    if (!object.contains("n"))
        throw FormatException(QStringLiteral("item without n"));
    return object.at("n").get<int>();
}

CursorPage<int> pageOf(const Json &data)
{
    return CursorPage<int>::fromJson(data, &itemOf);
}

// The choice between the two keys looks at null, not at the type. A null "items" gives way to
// "list", but an object or a text under "items" is still chosen and then yields no items, even
// with a good "list" beside it.
TEST(CursorPage, ItemsComeFromTheFirstListKeyThatHoldsAValue)
{
    struct Case
    {
        const char *what;
        Json data;
        QList<int> items;
    };
    const Json one = Json::array({{{"n", 1}}});
    const Json two = Json::array({{{"n", 2}}});
    for (const Case &c : {
             Case{"items", {{"items", one}, {"list", two}}, {1}},
             Case{"list alone", {{"list", two}}, {2}},
             Case{"items null falls back to list", {{"items", nullptr}, {"list", two}}, {2}},
             Case{"items of the wrong type wins and is empty",
                  {{"items", {{"n", 1}}}, {"list", two}},
                  {}},
             Case{"a text is no list", {{"items", "1,2"}}, {}},
             Case{"neither", Json::object(), {}},
             Case{
                 "elements that are no objects are skipped",
                 {{"items", Json::array({1, {{"n", 3}}, "x", nullptr, Json::array(), {{"n", 4}}})}},
                 {3, 4}},
         }) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(pageOf(c.data).items, c.items);
    }
}

// Both spellings of a key are accepted, and a null under the first one lets the second speak. An
// empty cursor counts as none, yet one made of blanks is passed on unchanged, since trimming would
// alter the value.
TEST(CursorPage, ReadsCursorMoreAndCommentCountLeniently)
{
    struct Case
    {
        const char *what;
        Json data;
        std::optional<QString> cursor;
        bool hasMore;
        std::optional<qint64> commentCount;
    };
    // The more flag is true for true, 1, 1.0 and "1", but not for the text "true". The count is
    // stricter about floats: 2.0 gives none. Its text form may be padded or hexadecimal, so " 0x1F
    // " is 1 * 16 + 15 = 31.
    for (const Case &c : {
             Case{"snake case",
                  {{"next_cursor", "c2"}, {"has_more", true}, {"comment_count", 7}},
                  QStringLiteral("c2"),
                  true,
                  7},
             Case{"camel case",
                  {{"nextCursor", "c3"}, {"hasMore", 1}, {"commentCount", "8"}},
                  QStringLiteral("c3"),
                  true,
                  8},
             Case{"has_more text 1", {{"has_more", "1"}}, std::nullopt, true, std::nullopt},
             Case{"has_more 1.0", {{"has_more", 1.0}}, std::nullopt, true, std::nullopt},
             Case{"has_more text true", {{"has_more", "true"}}, std::nullopt, false, std::nullopt},
             Case{"has_more 0", {{"has_more", 0}}, std::nullopt, false, std::nullopt},
             Case{"empty cursor", {{"next_cursor", ""}}, std::nullopt, false, std::nullopt},
             Case{"blank cursor stays",
                  {{"next_cursor", "  "}},
                  QStringLiteral("  "),
                  false,
                  std::nullopt},
             Case{"numeric cursor as its text",
                  {{"next_cursor", 12}},
                  QStringLiteral("12"),
                  false,
                  std::nullopt},
             Case{"null first key falls back",
                  {{"next_cursor", nullptr}, {"nextCursor", "c4"}},
                  QStringLiteral("c4"),
                  false,
                  std::nullopt},
             Case{"comment count 2.0", {{"comment_count", 2.0}}, std::nullopt, false, std::nullopt},
             Case{"comment count in hexadecimal text",
                  {{"comment_count", " 0x1F "}},
                  std::nullopt,
                  false,
                  31},
         }) {
        SCOPED_TRACE(c.what);
        const CursorPage<int> page = pageOf(c.data);
        EXPECT_EQ(page.nextCursor, c.cursor);
        EXPECT_EQ(page.hasMore, c.hasMore);
        EXPECT_EQ(page.commentCount, c.commentCount);
    }
}

// The second item is an object without "n", so itemOf throws and the good first item is not
// returned as a partial page. This differs from elements that are no objects, which are skipped
// before the decoder sees them. An envelope that is a list throws even when empty, whereas an
// empty object is a valid empty page.
TEST(CursorPage, AFailingItemOrANonObjectEnvelopeFailsThePage)
{
    EXPECT_THROW(pageOf({{"items", Json::array({{{"n", 1}}, {{"m", 2}}})}}), FormatException);
    EXPECT_THROW(pageOf(Json::array()), FormatException);
}

} // namespace
