/*
 * Pins down how the feed readers turn loosely typed JSON values into integers, flags, texts and
 * objects. Each reader takes a pointer to a value, found by member or either, so an absent key and
 * a wrong type can be told apart. Most tests run one table of inputs through related readers side
 * by side, which shows where their fallbacks differ.
 */
#include "app/models/feed/feed_json_readers.h"

#include <gtest/gtest.h>
#include <limits>

using namespace orvat;
using namespace orvat::feedjson;

namespace {

// Runs `read` on the value of `holder["v"]`, or on nothing when it is absent.
template <typename Read> auto readV(const Json &holder, Read read)
{
    // The result may point into `holder`, so the holder has to outlive it; the table rows do.
    return read(member(holder, "v"));
}

// The type of a number decides, not its value: 2.0 is refused although it is whole. Text may have
// outer blanks, a sign and a 0x prefix in either case, so "-0X10" is -16, but digits must follow
// and no blank may stand between them.
TEST(FeedJsonReaders, IntegersParseTheTextFormAndRefuseFractions)
{
    struct Case
    {
        const char *what;
        Json holder;
        std::optional<qint64> value;
    };
    // The limits catch wrapping. One past the largest value must give none, both as text and as an
    // unsigned number, where a plain cast would turn it negative. The smallest value has no
    // positive counterpart in qint64, so reading its digits first and negating afterwards would
    // overflow.
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    for (const Case &c : {
             Case{"number", {{"v", 12}}, 12},
             Case{"numeric text", {{"v", "12"}}, 12},
             Case{"blanks and a sign", {{"v", " -7 \n"}}, -7},
             Case{"plus sign", {{"v", "+3"}}, 3},
             Case{"hexadecimal", {{"v", "0x1F"}}, 31},
             Case{"negative hexadecimal", {{"v", "-0X10"}}, -16},
             Case{"a whole float", {{"v", 2.0}}, std::nullopt},
             Case{"a fraction", {{"v", 2.5}}, std::nullopt},
             Case{"a whole float as text", {{"v", "2.0"}}, std::nullopt},
             Case{"words", {{"v", "x"}}, std::nullopt},
             Case{"empty text", {{"v", ""}}, std::nullopt},
             Case{"blank inside", {{"v", "1 2"}}, std::nullopt},
             Case{"a prefix alone", {{"v", "0x"}}, std::nullopt},
             Case{"a sign alone", {{"v", "-"}}, std::nullopt},
             Case{"boolean", {{"v", true}}, std::nullopt},
             Case{"null", {{"v", nullptr}}, std::nullopt},
             Case{"absent", Json::object(), std::nullopt},
             Case{"largest", {{"v", "9223372036854775807"}}, max},
             Case{"past the largest", {{"v", "9223372036854775808"}}, std::nullopt},
             Case{"past the largest as a number", {{"v", 9223372036854775808ULL}}, std::nullopt},
             Case{"smallest", {{"v", "-9223372036854775808"}}, min},
         }) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(readV(c.holder, readNullableInt), c.value);
        // readInt turns each refusal into 0, so its callers cannot tell a real 0 from bad input;
        // readNullableInt can.
        EXPECT_EQ(readV(c.holder, readInt), c.value.value_or(0));
    }
}

// Texts are compared exactly, without trimming, so " 1" is false. Numbers must equal 1: a 2 is
// false, not true as it would be in C++.
TEST(FeedJsonReaders, OnlyTrueOneAndTheTextOneAreTrue)
{
    struct Case
    {
        Json value;
        bool expected;
    };
    for (const Case &c : {Case{true, true}, Case{1, true}, Case{1.0, true}, Case{"1", true},
                          Case{false, false}, Case{"true", false}, Case{0, false}, Case{2, false},
                          Case{" 1", false}, Case{nullptr, false}, Case{Json::object(), false}}) {
        SCOPED_TRACE(c.value.dump());
        EXPECT_EQ(readBool(&c.value), c.expected);
    }
    // A null pointer is how an absent key arrives, and it must not be dereferenced.
    EXPECT_FALSE(readBool(nullptr));
}

// Empty text separates the readers: readStringOrNull gives none, while readText keeps it, since
// its fallback is for null and absent values alone. readImage trims, so a blank address ends up
// empty. Numbers and booleans become their text in all three.
TEST(FeedJsonReaders, TextsKeepBlanksUnlessTheyAreImages)
{
    struct Case
    {
        const char *what;
        Json holder;
        std::optional<QString> orNull;
        QString text; // with the fallback "默认"
        QString image;
    };
    for (const Case &c : {
             Case{"text",
                  {{"v", "abc"}},
                  QStringLiteral("abc"),
                  QStringLiteral("abc"),
                  QStringLiteral("abc")},
             Case{"blanks", {{"v", "  "}}, QStringLiteral("  "), QStringLiteral("  "), QString()},
             Case{"padded",
                  {{"v", " a "}},
                  QStringLiteral(" a "),
                  QStringLiteral(" a "),
                  QStringLiteral("a")},
             Case{"empty", {{"v", ""}}, std::nullopt, QString(), QString()},
             Case{"number",
                  {{"v", 12}},
                  QStringLiteral("12"),
                  QStringLiteral("12"),
                  QStringLiteral("12")},
             Case{"boolean",
                  {{"v", true}},
                  QStringLiteral("true"),
                  QStringLiteral("true"),
                  QStringLiteral("true")},
             Case{"null", {{"v", nullptr}}, std::nullopt, QStringLiteral("默认"), QString()},
             Case{"absent", Json::object(), std::nullopt, QStringLiteral("默认"), QString()},
         }) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(readV(c.holder, readStringOrNull), c.orNull);
        // Called without readV because this reader needs the fallback as a second argument.
        EXPECT_EQ(readText(member(c.holder, "v"), QStringLiteral("默认")), c.text);
        EXPECT_EQ(readV(c.holder, readImage), c.image);
    }
}

// A value of the wrong type is treated as an object without fields, even by readObjectOrNull. Null
// and absent values are the ones it reports as a null pointer.
TEST(FeedJsonReaders, ObjectsFallBackToAnEmptyObjectAndOnlyNothingIsNull)
{
    const Json map = {{"a", 1}};
    struct Case
    {
        const char *what;
        Json holder;
        Json object;
        std::optional<Json> objectOrNull;
    };
    for (const Case &c : {
             Case{"object", {{"v", map}}, map, map},
             Case{"list", {{"v", Json::array({map})}}, Json::object(), Json::object()},
             Case{"text", {{"v", "a"}}, Json::object(), Json::object()},
             Case{"number", {{"v", 3}}, Json::object(), Json::object()},
             Case{"null", {{"v", nullptr}}, Json::object(), std::nullopt},
             Case{"absent", Json::object(), Json::object(), std::nullopt},
         }) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(readV(c.holder, readObject), c.object);
        const Json *orNull = readV(c.holder, readObjectOrNull);
        // The object is copied into an optional so that the comparison is by content and a null
        // pointer matches an empty expectation.
        EXPECT_EQ(orNull ? std::optional<Json>(*orNull) : std::nullopt, c.objectOrNull);
    }
}

// A caller expecting a list can therefore receive a text and has to check the type itself. Without
// a value under either key, or with a holder that is no object, the result is a null pointer.
TEST(FeedJsonReaders, AFirstKeyOfTheWrongTypeWinsOverTheSecond)
{
    const Json wrongType = {{"items", "x"}, {"list", Json::array()}};
    const Json nullFirst = {{"items", nullptr}, {"list", Json::array()}};
    EXPECT_EQ(*either(wrongType, "items", "list"), Json("x"));
    EXPECT_EQ(*either(nullFirst, "items", "list"), Json::array());
    EXPECT_EQ(either(Json::object(), "items", "list"), nullptr);
    EXPECT_EQ(either(Json::array(), "items", "list"), nullptr);
}

} // namespace
