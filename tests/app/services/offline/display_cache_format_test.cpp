/*
 * Pins the stored form of the display cache and the eviction rules of its memory layer. The name
 * tests fix the hashes and prefixes under which entries and scope keys are found again, and the
 * format tests cover the two steps of an entry, from data to dated plaintext and from plaintext to
 * a sealed string. A change that breaks the expected literals here also makes entries written
 * before it unreachable or unreadable.
 */
#include "app/services/offline/display_cache_names.h"
#include "app/services/offline/display_entry_format.h"
#include "app/services/offline/display_memory_layer.h"
#include "framework/crypto/aes_gcm.h"
#include "framework/crypto/crypto_exception.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

const QString environment = QStringLiteral("prod:https://api.example.test/api/v1");

TEST(DisplayCacheNamesTest, NamesMatchTheStoredFormat)
{
    EXPECT_EQ(
        DisplayCacheNames::environmentScope(QStringLiteral("https://api.example.test/api/v1")),
        environment);

    struct Case
    {
        QString account;
        QString scope; // SHA-256 of the compact JSON ["<environment>","<account>"]
    };
    // The second account is not ASCII, so its digest also fixes how text is encoded before
    // hashing.
    const Case cases[] = {
        {QStringLiteral("42"), "c5038105729138b6aa8b746cf3278c71953b920e42e1bcbe584d63f7a405ed15"},
        {QStringLiteral("用户"),
         "c905d2b9fe7604893953ddd02facfb1b0dcaa553394d4f80f75dbb736f66100a"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DisplayCacheNames::accountScope(environment, c.account), c.scope);

    const QString scope = cases[0].scope;
    // The view key is hashed as a JSON string, quotes and escapes included.
    EXPECT_EQ(DisplayCacheNames::entryKey(scope, QStringLiteral("[\"/groups/mine\",{}]")),
              "primary_display_v1." + scope +
                  ".1f492781a8ff58ab5795e40f6527e00e10f5c20aa41f08ccaff17c313a0c6994");
    EXPECT_EQ(DisplayCacheNames::scopeKeyName(scope), "primary_display_key_v1." + scope);
    EXPECT_EQ(DisplayCacheNames::associatedData(scope, QStringLiteral("k")),
              (scope + ":k").toUtf8());
}

TEST(DisplayEntryFormatTest, PlaintextHoldsSavingTimeAndData)
{
    // The 123 ms at the end must survive as ".123Z" and come back from parse(); a format with
    // whole seconds would fail both comparisons.
    const QDateTime saved = QDateTime::fromMSecsSinceEpoch(1'767'225'600'123, Qt::UTC);
    const QByteArray text = DisplayEntryFormat::plaintext(saved, R"({"a":[1,"二"]})");
    EXPECT_EQ(text, QByteArray(R"({"saved":"2026-01-01T00:00:00.123Z","data":{"a":[1,"二"]}})"));

    const auto contents = DisplayEntryFormat::parse(text);
    EXPECT_EQ(contents.saved, saved);
    EXPECT_EQ(contents.data, (Json{{"a", {1, "二"}}}));
}

TEST(DisplayEntryFormatTest, MalformedPlaintextsAreRejected)
{
    // In order: not an object, no saving time, a time that does not parse, no data, and JSON that
    // is cut off.
    const char *texts[] = {
        "[1]",
        R"({"data":1})",
        R"({"saved":"yesterday","data":1})",
        R"({"saved":"2026-01-01T00:00:00.000Z"})",
        "{",
    };
    for (const char *text : texts)
        EXPECT_THROW(DisplayEntryFormat::parse(text), JsonFormatError) << text;
}

TEST(DisplayEntryFormatTest, SealedEntriesOpenOnlyWithTheirKeyAndBinding)
{
    const QByteArray key = AesGcm::generateKey();
    // The saving time "x" would not pass parse(), which shows that seal() and open() treat the
    // plaintext as plain bytes.
    const QByteArray plaintext = "{\"saved\":\"x\",\"data\":1}";
    const QString sealed = DisplayEntryFormat::seal(key, plaintext, "scope:view");

    EXPECT_EQ(DisplayEntryFormat::open(key, sealed, "scope:view"), plaintext);
    EXPECT_NE(DisplayEntryFormat::seal(key, plaintext, "scope:view"), sealed) << "fresh nonce";
    // The associated data is authenticated but not stored in the result, so an entry read under
    // another name fails even with the right key.
    EXPECT_THROW(DisplayEntryFormat::open(key, sealed, "scope:other"), CryptoException);
    EXPECT_THROW(DisplayEntryFormat::open(AesGcm::generateKey(), sealed, "scope:view"),
                 CryptoException);
    // This text fails at decoding, before any decryption, and so raises a format error rather than
    // a crypto one.
    EXPECT_THROW(DisplayEntryFormat::open(key, QStringLiteral("%%"), "scope:view"),
                 JsonFormatError);
}

TEST(DisplayMemoryLayerTest, DropsTheOldestValuesBeyondItsLimits)
{
    struct Put
    {
        const char *key;
        qsizetype bytes;
    };
    struct Case
    {
        const char *name;
        std::vector<Put> puts;
        QStringList kept;
    };
    // With room for 3 values and 100 bytes, 60 + 30 + 20 = 110 is too much, and dropping "a"
    // leaves 50. A value of 101 bytes can never fit, and storing it empties the layer of "a" as
    // well.
    const Case cases[] = {
        {"within limits", {{"a", 10}, {"b", 10}, {"c", 10}}, {"a", "b", "c"}},
        {"too many values", {{"a", 1}, {"b", 1}, {"c", 1}, {"d", 1}}, {"b", "c", "d"}},
        {"too many bytes", {{"a", 60}, {"b", 30}, {"c", 20}}, {"b", "c"}},
        {"a stored again is newest",
         {{"a", 1}, {"b", 1}, {"c", 1}, {"a", 1}, {"d", 1}},
         {"c", "a", "d"}},
        {"one value above the byte limit", {{"a", 10}, {"huge", 101}}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DisplayMemoryLayer memory(3, 100);
        for (const Put &put : c.puts)
            memory.put(put.key, Json(put.key), put.bytes);
        QStringList kept;
        for (const char *key : {"a", "b", "c", "d", "huge"}) {
            if (memory.find(key))
                kept.append(key);
        }
        QStringList expected = c.kept;
        // Both lists are sorted because the lookup goes through a fixed key order; only membership
        // is compared, and age shows in which key is gone.
        std::sort(expected.begin(), expected.end());
        std::sort(kept.begin(), kept.end());
        EXPECT_EQ(kept, expected);
        EXPECT_EQ(memory.count(), c.kept.size());
    }
}

} // namespace
