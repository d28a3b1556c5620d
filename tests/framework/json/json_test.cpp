#include "framework/json/json.h"

#include <gtest/gtest.h>

using namespace orvat;

TEST(Json, KeepsIntegersApartFromFloatsAndOrderWhereAsked)
{
    const auto v = parseJson(R"({"a":3,"b":3.0,"c":"3"})");
    EXPECT_TRUE(v["a"].is_number_integer());
    EXPECT_TRUE(v["b"].is_number_float());
    EXPECT_TRUE(v["c"].is_string());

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

TEST(Json, ValueTextRendersAnyValue)
{
    struct Case
    {
        const char *json;
        QString text;
    };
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
    EXPECT_EQ(m.value(QStringLiteral("i")).typeId(), QMetaType::LongLong);
    EXPECT_EQ(m.value(QStringLiteral("f")).typeId(), QMetaType::Double);
    EXPECT_EQ(variantToJson(v), original);
}

TEST(Json, InvalidUtf8IsReplacedWhenWriting)
{
    Json j = std::string("a\xff");
    EXPECT_NO_THROW(toJsonBytes(j));
}
