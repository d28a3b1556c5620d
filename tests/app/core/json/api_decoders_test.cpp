/*
 * Checks the JSON decoders in two groups: numbers are read leniently, containers strictly. Each
 * integer case goes through both entry points, so tryInteger() giving nullopt and integer()
 * throwing have to agree on the same input.
 */
#include "app/core/json/api_decoders.h"

#include <gtest/gtest.h>

using namespace orvat;
using nlohmann::json;

TEST(ApiDecoders, ReadsIntegersLeniently)
{
    struct Case
    {
        json value;
        std::optional<qint64> expected;
    };
    // Fractions drop toward zero, so 3.99 gives 3 and -3.99 gives -3, but the string "4.5" is
    // refused. The string limits are the exact qint64 range: one above the maximum gives nullopt
    // instead of wrapping.
    const Case cases[] = {
        {7, 7},
        {-7, -7},
        {3.99, 3},
        {-3.99, -3},
        {0.0, 0},
        {"42", 42},
        {"-42", -42},
        {"+5", 5},
        {" 12 ", 12},
        {"9223372036854775807", 9223372036854775807LL},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775808", std::numeric_limits<qint64>::min()},
        {18446744073709551615ULL, std::nullopt},
        {1e300, std::nullopt},
        {"4.5", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"12a", std::nullopt},
        {"١٢", std::nullopt}, // only ASCII digits
        {true, std::nullopt},
        {nullptr, std::nullopt},
        {json::array({1}), std::nullopt},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ApiDecoders::tryInteger(c.value), c.expected) << c.value.dump();
        if (c.expected) {
            EXPECT_EQ(ApiDecoders::integer(c.value), *c.expected);
        } else {
            try {
                ApiDecoders::integer(c.value);
                ADD_FAILURE() << c.value.dump();
            } catch (const FormatException &e) {
                EXPECT_EQ(e.message(), QStringLiteral("响应 data 必须是整数"));
            }
        }
    }
}

TEST(ApiDecoders, ObjectAndListAreStrict)
{
    const json object = {{"a", 1}};
    // Comparing addresses shows that the argument itself comes back by reference, not a copy.
    EXPECT_EQ(&ApiDecoders::object(object), &object);
    // The string "{}" is refused too: text that looks like an object is not parsed a second time.
    for (const json &notObject : {json::array(), json(nullptr), json("{}")}) {
        try {
            ApiDecoders::object(notObject);
            ADD_FAILURE() << notObject.dump();
        } catch (const FormatException &e) {
            EXPECT_EQ(e.message(), QStringLiteral("响应 data 必须是 JSON 对象"));
        }
    }

    const auto doubled =
        ApiDecoders::list(json{1, 2, 3}, [](const json &v) { return v.get<int>() * 2; });
    EXPECT_EQ(doubled, QList<int>({2, 4, 6}));
    try {
        ApiDecoders::list(object, [](const json &v) { return v; });
        ADD_FAILURE();
    } catch (const FormatException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("响应 data 必须是 JSON 数组"));
    }
}
