/*
 * Holds JsonReader to the verdicts and values of parseJson, which serves as the reference. Each
 * compared text goes through the reader twice, once rebuilt value by value and once skipped whole,
 * and both must accept or refuse it as parseJson does. The texts come from a table of edge cases,
 * from NUL bytes, from nesting around the limit and from random changes to a valid reply.
 */
#include "framework/json/json_reader.h"
#include "tests/framework/json/json_reader_walk.h"

#include <gtest/gtest.h>

#include <random>

using namespace orvat;

namespace {

// Both ways through the reader agree with parseJson on whether the text is
// JSON and, when it is, on its value.
void expectAgreesWithParseJson(const QByteArray &text)
{
    SCOPED_TRACE(text.toStdString());
    const std::optional<Json> parsed = tryParseJson(text);
    const std::optional<Json> read = test::readWholeJson(text);
    EXPECT_EQ(read.has_value(), parsed.has_value());
    EXPECT_EQ(test::skipsWholeJson(text), parsed.has_value());
    if (read && parsed) {
        EXPECT_EQ(*read, *parsed);
    }
}

TEST(JsonReader, AcceptsAndReadsExactlyWhatParseJsonDoes)
{
    // Several numbers sit at an edge: 18446744073709551615 is the largest unsigned 64-bit value
    // and the next entry is one past it, -9223372036854775809 is one below the signed minimum, and
    // 1e400 is too large for a double and refused, while 1e-400 is merely too small and accepted.
    const char *const texts[] = {
        // well formed
        R"({"a":1,"b":[true,false,null],"c":{"d":"e"}})", " [ ] ", "{}", "0", "-0", "-12.5e+3",
        "1E-2", "\"\"", R"("\"\\\/\b\f\n\r\t")", R"("\u00e9\u4e2d\uD83D\uDE00\u0000")",
        "\"第1区 😀\"", "\xEF\xBB\xBF{\"bom\":1}", "18446744073709551615", "18446744073709551616",
        "-9223372036854775809", "1e-400", "0.0000001e-330", "1e308",
        R"({"a":1,"a":2})",
        // malformed
        "", " ", "{", "}", "[1,]", "[,1]", R"({"a":1,})", R"({,"a":1})", R"({"a" 1})", R"({a:1})",
        "01", "-", "1.", ".5", "1e", "1e+", "+1", "0x10", "tru", "nul", "True", "[1 2]", "[1}",
        "{\"a\":1]", "\"abc", "\"\\x\"", "\"\\u12\"", "\"\\uD83D\"", "\"\\uDE00\"",
        "\"\\uD83D\\u0041\"", "\"a\tb\"", "\"\x01\"", "\"\xC0\x80\"", "\"\xED\xA0\x80\"",
        "\"\xF4\x90\x80\x80\"", "\"\xE4\xB8\"", "\"\x80\"", "\"\xFF\"", "1e400", "-1e400",
        "1000000000000000000000000000000000e300", "[] []", "1 2", "{\"a\":1}x",
    };
    // QByteArray measures these by their first NUL, so texts with a NUL byte have a test of their
    // own.
    for (const char *text : texts)
        expectAgreesWithParseJson(QByteArray(text));
}

// nlohmann's parser alone would stop at a NUL byte and take what came before
// it for the whole text.
TEST(JsonReader, ANulByteIsMalformedWhereverItIs)
{
    // The explicit lengths keep the NUL and what follows it; without them the constructor would
    // stop there.
    const QByteArray texts[] = {
        QByteArray("1\0", 2),           QByteArray("{}\0{\"a\":1}", 10), QByteArray("[1]\0", 4),
        QByteArray("\0", 1),            QByteArray("\"a\0\"", 4),         QByteArray("[1,\0]", 5),
        QByteArray("\xEF\xBB\xBF\0", 4),
    };
    for (const QByteArray &text : texts) {
        expectAgreesWithParseJson(text);
        EXPECT_THROW(parseJson(text), JsonFormatError) << text.toHex().toStdString();
        EXPECT_FALSE(tryParseOrderedJson(text)) << text.toHex().toStdString();
    }
}

TEST(JsonReader, RefusesNestingPastTheLimitAsParseJsonDoes)
{
    for (const int depth : {kMaxJsonDepth, kMaxJsonDepth + 1}) {
        const QByteArray arrays = QByteArray(depth, '[') + QByteArray(depth, ']');
        // The depth - 1 wrappers and the inner {} make depth levels: for 3, {"a":{"a":{}}}.
        const QByteArray objects =
            QByteArray("{\"a\":").repeated(depth - 1) + "{}" + QByteArray(depth - 1, '}');
        expectAgreesWithParseJson(arrays);
        expectAgreesWithParseJson(objects);
    }
    // The reader must refuse this without exhausting the stack.
    EXPECT_FALSE(test::skipsWholeJson(QByteArray(100000, '[')));
}

// Single-byte changes to a reply of every kind of value find the corners a
// hand-made table misses.
TEST(JsonReader, AgreesWithParseJsonOnMutatedText)
{
    const QByteArray seed = R"({"code":0,"message":"好","data":{"n":[-1.5e3,0,12],"s":"a\"\u00e9\uD83D\uDE00","t":true,"f":false,"z":null,"o":{}}})";
    const char replacements[] = "{}[],:\"\\-+.eE0123456789 tfnu\x80\xC3\xE4\xFF";
    // The fixed seed makes mt19937 give the same numbers on each run, so a failure can be
    // repeated.
    std::mt19937 random(20261217);
    for (int round = 0; round < 3000; ++round) {
        QByteArray text = seed;
        const int changes = 1 + int(random() % 3);
        for (int c = 0; c < changes; ++c) {
            // At most three removals leave the long seed far from empty, so the modulus is never
            // zero.
            const auto at = qsizetype(random() % quint32(text.size()));
            switch (random() % 3) {
            case 0:
                // sizeof counts the terminating NUL, which the - 1 leaves out.
                text[at] = replacements[random() % (sizeof(replacements) - 1)];
                break;
            case 1:
                text.remove(at, 1);
                break;
            default:
                text.insert(at, replacements[random() % (sizeof(replacements) - 1)]);
                break;
            }
        }
        expectAgreesWithParseJson(text);
        // Stops at the first text that disagrees instead of reporting the same fault for many
        // more.
        if (HasFailure())
            return;
    }
}

TEST(JsonReader, SkippedValuesAreTheirTextAndErrorsNeverQuoteIt)
{
    const QByteArray text = R"({"keep":"s3cr3t","skip":[1,{"x":"y"}] , "n":-2.5})";
    JsonReader reader(text);
    reader.beginObject();
    std::string key;
    QStringList skipped;
    // A skipped value is its own text without the surroundings: the second one ends at its bracket
    // and drops the space before the comma.
    while (reader.nextMember(key))
        skipped.append(QString::fromUtf8(reader.skipValue().toByteArray()));
    reader.finish();
    EXPECT_EQ(skipped, (QStringList{QStringLiteral("\"s3cr3t\""),
                                    QStringLiteral("[1,{\"x\":\"y\"}]"), QStringLiteral("-2.5")}));

    JsonReader broken(QByteArray(R"({"token":"s3cr3t)"));
    try {
        broken.skipValue();
        ADD_FAILURE() << "an unterminated string is no JSON";
    } catch (const JsonFormatError &e) {
        EXPECT_EQ(std::string(e.what()).find("s3cr3t"), std::string::npos) << e.what();
    }
}

} // namespace
