/*
 * Checks a reference to shared content, made of a type, an id and an origin with an optional
 * preview, both as a value and as JSON. A share that breaks the rules is not decoded at all, while
 * a bad preview costs only the preview. Texts and image addresses are cleaned when a public
 * preview is built, so those tests look at the finished preview. The two helpers fill in valid
 * defaults, and a test names only what it varies.
 */
#include "app/models/im/payload/im_content_share.h"
#include "app/models/im/payload/im_display_text.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

// The default origin and type are valid, so a case that passes only an id tests the id alone.
ImContentShare share(const QString &id, const QString &origin = QStringLiteral("https://a.example"),
                     const QString &type = QStringLiteral("post"))
{
    return ImContentShare{type, id, origin, std::nullopt};
}

// The count is in code points, not in QString units: two emoji give a string of size 4. The
// temporary string lives until the call has returned, so the pointer passed to fromUcs4 stays
// valid.
QString codePoints(int count, char32_t c = U'字')
{
    return QString::fromUcs4(std::u32string(std::size_t(count), c).data(), count);
}

TEST(ImContentShare, ValidityFollowsTypeIdAndOriginRules)
{
    struct Case
    {
        ImContentShare share;
        bool valid;
    };
    // An id is decimal text from 1 to 2^53 - 1, the last value before a double starts to skip
    // integers, without sign or leading zero. An origin is https and a lower-case host and nothing
    // more: a port, a user, a path, a query or a fragment makes it invalid, and so does a single
    // slash at the end.
    const Case cases[] = {
        {share(QStringLiteral("1")), true},
        {share(QStringLiteral("9007199254740991")), true},
        {share(QStringLiteral("9007199254740992")), false}, // 2^53
        {share(QStringLiteral("0")), false},
        {share(QStringLiteral("012")), false},
        {share(QStringLiteral("12345678901234567")), false}, // 17 digits
        {share(QStringLiteral("-3")), false},
        {share(QStringLiteral("1"), QStringLiteral("https://a.example"), QStringLiteral("creator")),
         true},
        {share(QStringLiteral("1"), QStringLiteral("https://a.example"),
               QStringLiteral("community")),
         true},
        {share(QStringLiteral("1"), QStringLiteral("https://a.example"), QStringLiteral("user")),
         false},
        {share(QStringLiteral("1"), QStringLiteral("https://a.example/")), false},
        {share(QStringLiteral("1"), QStringLiteral("https://a.example/s")), false},
        {share(QStringLiteral("1"), QStringLiteral("https://a.example:443")), false},
        {share(QStringLiteral("1"), QStringLiteral("https://a.example:8443")), false},
        {share(QStringLiteral("1"), QStringLiteral("https://me@a.example")), false},
        {share(QStringLiteral("1"), QStringLiteral("http://a.example")), false},
        {share(QStringLiteral("1"), QStringLiteral("https://a.example?x=1")), false},
        {share(QStringLiteral("1"), QStringLiteral("https://a.example#x")), false},
        {share(QStringLiteral("1"), QStringLiteral("https://A.example")), false},
        {share(QStringLiteral("1"), QStringLiteral("https://")), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.share.isValid(), c.valid)
            << c.share.id.toStdString() << " " << c.share.origin.toStdString() << " "
            << c.share.type.toStdString();
}

TEST(ImContentShare, DecodesOnlyValidSharesAndDropsABadPreview)
{
    // Everything is valid except the version of the preview, so only the preview may be lost.
    const Json good = {
        {"version", 1},
        {"type", "post"},
        {"id", "12"},
        {"origin", "https://a.example"},
        {"preview", {{"version", 2}, {"disclosure_mode", "restricted_placeholder"}}}};
    const auto decoded = ImContentShare::tryDecode(good);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->id, QStringLiteral("12"));
    EXPECT_FALSE(decoded->preview);

    // Each copy spoils one field of a share that decodes. The number 12 is refused although the
    // text "12" is accepted.
    Json numericId = good;
    numericId["id"] = 12;
    Json wrongVersion = good;
    wrongVersion["version"] = 2;
    Json badOrigin = good;
    badOrigin["origin"] = "http://a.example";
    // The last two are not objects at all. They have to give an empty result instead of an
    // exception.
    for (const Json &bad : {numericId, wrongVersion, badOrigin, Json::array(), Json("x")})
        EXPECT_FALSE(ImContentShare::tryDecode(bad)) << bad.dump();
}

TEST(ImContentShare, RoundTripsWithItsPreview)
{
    ImContentShare original = share(QStringLiteral("7"));
    original.preview = ImSharePreview::publicSummary(QStringLiteral("标题"), QStringLiteral("摘要"),
                                                     QStringLiteral("https://img.example/a.png"));
    // OrderedJson keeps the keys in the order in which they were written, which makes the
    // comparison with an exact text possible.
    const OrderedJson json = original.toJson();
    EXPECT_EQ(json.dump(),
              R"({"version":1,"type":"post","id":"7","origin":"https://a.example","preview":)"
              R"({"version":1,"disclosure_mode":"public_summary","title":"标题","summary":"摘要",)"
              R"("image_url":"https://img.example/a.png"}})");
    // Goes through the text, as a receiver would, and compares the whole share including its
    // preview.
    EXPECT_EQ(ImContentShare::tryDecode(Json::parse(json.dump())), original);

    ImContentShare restricted = share(QStringLiteral("7"));
    restricted.preview = ImSharePreview::restrictedPlaceholder();
    // A restricted preview writes no keys for title, summary or image, not even empty ones.
    EXPECT_EQ(restricted.toJson()["preview"].dump(),
              R"({"version":1,"disclosure_mode":"restricted_placeholder"})");
    EXPECT_EQ(ImContentShare::tryDecode(Json::parse(restricted.toJson().dump())), restricted);
}

TEST(ImSharePreview, PublicTextsAreCleanedAndCut)
{
    // 81 code points become 79 and "…"; 120 stay whole.
    const auto cut = ImSharePreview::publicSummary(codePoints(81), codePoints(120), {});
    EXPECT_EQ(cut.title, codePoints(79) + QStringLiteral("…"));
    EXPECT_EQ(cut.summary, codePoints(120));
    // The ellipsis counts towards the limit: 119 + 1 gives 120 for a summary, as 79 + 1 gives 80
    // for a title.
    EXPECT_EQ(ImSharePreview::publicSummary({}, codePoints(121), {}).summary,
              codePoints(119) + QStringLiteral("…"));

    // Hidden characters become spaces before the text is trimmed and counted.
    const auto cleaned = ImSharePreview::publicSummary(QStringLiteral("\u202E a\u2066b\x01"
                                                                      "c \u200F"),
                                                       {}, {});
    EXPECT_EQ(cleaned.title, QStringLiteral("a b c"));

    // Each emoji takes two UTF-16 units, so counting units would cut far too early.
    const auto emoji = ImSharePreview::publicSummary(codePoints(81, U'😀'), {}, {});
    EXPECT_EQ(emoji.title, codePoints(79, U'😀') + QStringLiteral("…"));
}

TEST(ImSharePreview, ImageUrlsThatAreNotPlainWebAddressesAreEmptied)
{
    struct Case
    {
        QString url;
        QString kept;
    };
    // 20 characters and 1005 more make 1025, so this address is refused for its length alone.
    const QString tooLong = QStringLiteral("https://img.example/") + QString(1005, u'a');
    // Plain http is accepted here, unlike in an origin. A user part, a fragment, another scheme or
    // a missing host empties the address.
    const Case cases[] = {
        {QStringLiteral(" https://img.example/a.png "),
         QStringLiteral("https://img.example/a.png")},
        {QStringLiteral("http://img.example/a.png"), QStringLiteral("http://img.example/a.png")},
        {QStringLiteral("https://me:pw@img.example/a.png"), QString()},
        {QStringLiteral("https://img.example/a.png#top"), QString()},
        {QStringLiteral("ftp://img.example/a.png"), QString()},
        {QStringLiteral("/a.png"), QString()},
        {tooLong, QString()},
    };
    // A refused address does not refuse the preview; it is still built, with an empty image.
    for (const Case &c : cases)
        EXPECT_EQ(ImSharePreview::publicSummary({}, {}, c.url).imageUrl, c.kept)
            << c.url.toStdString();
}

TEST(ImSharePreview, DecodesOnlyKnownDisclosures)
{
    // The title does not belong to a placeholder and is dropped, so the result equals a freshly
    // made one.
    EXPECT_EQ(ImSharePreview::tryDecode(
                  {{"version", 1}, {"disclosure_mode", "restricted_placeholder"}, {"title", "x"}}),
              ImSharePreview::restrictedPlaceholder());
    // Title and summary are present, but without image_url a public summary is not accepted.
    EXPECT_FALSE(ImSharePreview::tryDecode(
        {{"version", 1}, {"disclosure_mode", "public_summary"}, {"title", "t"}, {"summary", "s"}}));
    EXPECT_FALSE(ImSharePreview::tryDecode({{"version", 1}, {"disclosure_mode", "full"}}));
}

} // namespace
