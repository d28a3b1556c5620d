/*
 * Checks JSON parsing and writing and the conversions to Qt types. Parsing comes in two forms, one
 * that throws JsonFormatError and a try form that returns nothing, and both must refuse the same
 * texts. Error messages must not repeat the input, since it may hold tokens. Nesting beyond
 * kMaxJsonDepth counts as malformed, however well the brackets match.
 */
#include "framework/json/json.h"

#include <gtest/gtest.h>

using namespace orvat;

TEST(Json, KeepsIntegersApartFromFloatsAndOrderWhereAsked)
{
    const auto v = parseJson(R"({"a":3,"b":3.0,"c":"3"})");
    EXPECT_TRUE(v["a"].is_number_integer());
    EXPECT_TRUE(v["b"].is_number_float());
    EXPECT_TRUE(v["c"].is_string());

    // z comes before a here, so an object type that sorts its keys would write them the other way
    // round.
    const auto ordered = parseOrderedJson(R"({"z":1,"a":2})");
    EXPECT_EQ(toJsonBytes(ordered), QByteArray(R"({"z":1,"a":2})"));
}

TEST(Json, MalformedTextIsAFormatErrorOrNothing)
{
    for (const char *bad : {"", "{", "{\"a\":}", "nul", "[1,]"}) {
        EXPECT_THROW(parseJson(bad), JsonFormatError) << bad;
        EXPECT_FALSE(tryParseJson(bad)) << bad;
    }
}

TEST(Json, AFormatErrorNeverQuotesTheText)
{
    // The first text ends inside a string and the second has a bare word, so the parser stops
    // while the secret is the token at hand.
    for (const char *bad : {R"({"refresh_token":"s3cr3t)", R"({"code":s3cr3t})"}) {
        try {
            parseJson(bad);
            ADD_FAILURE() << bad;
        } catch (const JsonFormatError &e) {
            EXPECT_EQ(std::string(e.what()).find("s3cr3t"), std::string::npos) << e.what();
        }
    }
}

TEST(Json, ValueTextRendersAnyValue)
{
    struct Case
    {
        const char *json;
        QString text;
    };
    // A string gives its characters without quotes, null gives an empty text, and an object is
    // written as compact JSON.
    const Case cases[] = {
        {R"("好")", QStringLiteral("好")}, {"null", QString()},      {"12", QStringLiteral("12")},
        {"1.5", QStringLiteral("1.5")},    {"true", QStringLiteral("true")},
        {R"({"a":[1]})", QStringLiteral(R"({"a":[1]})")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(jsonValueText(parseJson(c.json)), c.text) << c.json;
}

TEST(Json, QtStringsConvertBothWays)
{
    Json j = QStringLiteral("北京");
    EXPECT_EQ(j.get<QString>(), QStringLiteral("北京"));
    Json list = QStringList{QStringLiteral("a"), QStringLiteral("é")};
    EXPECT_EQ(list.get<QStringList>(), (QStringList{QStringLiteral("a"), QStringLiteral("é")}));
}

TEST(Json, VariantRoundTripKeepsTypes)
{
    const auto original = parseJson(R"({"i":7,"f":2.5,"s":"x","b":false,"n":null,"l":[1,"2"]})");
    const QVariant v = jsonToVariant(original);
    const QVariantMap m = v.toMap();
    // nlohmann treats 7 and 7.0 as equal, so the comparison at the end would not notice an integer
    // turned into a double.
    EXPECT_EQ(m.value(QStringLiteral("i")).typeId(), QMetaType::LongLong);
    EXPECT_EQ(m.value(QStringLiteral("f")).typeId(), QMetaType::Double);
    EXPECT_EQ(variantToJson(v), original);
}

TEST(Json, InvalidUtf8IsReplacedWhenWriting)
{
    // 0xFF occurs nowhere in valid UTF-8, and nlohmann's dump throws on it by default.
    Json j = std::string("a\xff");
    EXPECT_NO_THROW(toJsonBytes(j));
}

TEST(Json, NestingPastTheBoundIsMalformedInput)
{
    const auto nested = [](int depth, char open, char close) {
        return QByteArray(depth, open) + QByteArray(depth, close);
    };
    QByteArray deepObject;
    for (int i = 0; i < 20000; ++i)
        deepObject += R"({"a":)";
    deepObject += "1" + QByteArray(20000, '}');
    struct Case
    {
        const char *name;
        QByteArray text;
        bool accepted;
    };
    // In the last row the brackets are text: the escaped quote keeps the string open, so {{ still
    // belongs to it and the real depth is 1.
    const Case cases[] = {
        // 200 KB of brackets: a reply or a stored file meant to overflow the stack.
        {"200 KB unclosed", QByteArray(200 * 1024, '['), false},
        {"200 KB closed", nested(100 * 1024, '[', ']'), false},
        {"deep objects", deepObject, false},
        {"at the bound", nested(kMaxJsonDepth, '[', ']'), true},
        {"one past", nested(kMaxJsonDepth + 1, '[', ']'), false},
        {"brackets in text", "[\"" + QByteArray(10000, '[') + "\\\"{{\"]", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tryParseJson(c.text).has_value(), c.accepted);
        EXPECT_EQ(tryParseOrderedJson(c.text).has_value(), c.accepted);
        if (c.accepted) {
            EXPECT_NO_THROW(parseJson(c.text));
        } else {
            EXPECT_THROW(parseJson(c.text), JsonFormatError);
            EXPECT_THROW(parseOrderedJson(c.text), JsonFormatError);
        }
    }
}
