/*
 * Checks what a user report is built from: the JSON snapshot of a reported message, the hash of
 * its content, the rules for evidence images and the list of reasons. The snapshot cases start
 * from a filled group image message and clear or replace fields to turn it into a private text.
 * The evidence cases call free functions that choose an image type, a file name and a size limit.
 */
#include "app/models/report/im_message_report_snapshot.h"
#include "app/models/report/report_evidence.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace orvat;

namespace {

// OrderedJson keeps insertion order, so the returned list shows the order in which toJson wrote
// the keys. A plain nlohmann json object would sort them and hide a change of order.
std::vector<std::string> keysOf(const OrderedJson &object)
{
    std::vector<std::string> keys;
    for (const auto &item : object.items())
        keys.push_back(item.key());
    return keys;
}

// Fills the group fields and the image URL but leaves displayText unset, which is why the first
// key list has no "display_text".
ImMessageReportSnapshot groupImage()
{
    ImMessageReportSnapshot s;
    s.providerMessageId = QStringLiteral("m-9");
    s.conversationKey = QStringLiteral("group:g-1");
    s.providerGroupId = QStringLiteral("g-1");
    s.providerMessageSequence = 41;
    s.senderImUserId = QStringLiteral("u-7");
    s.contentType = QStringLiteral("image");
    // A filler with the length of a real hash, 64 characters; toJson writes the field under
    // "content_hash".
    s.contentHash = QString(64, QLatin1Char('a'));
    // 09:30 in Beijing is 01:30 UTC.
    s.sentAt = QDateTime(QDate(2026, 3, 4), QTime(9, 30), QTimeZone(8 * 3600));
    // The blanks around the URL are there to show that toJson trims it.
    s.imageUrl = QStringLiteral(" https://img.example/a.png ");
    return s;
}

TEST(ImMessageReportSnapshot, WritesItsKeysInOrderWithOptionalOnesOnlyWhenTheyHoldSomething)
{
    const OrderedJson group = groupImage().toJson();
    EXPECT_EQ(keysOf(group), (std::vector<std::string>{
                                 "provider_message_id", "conversation_key", "provider_group_id",
                                 "provider_message_sequence", "sender_im_user_id", "content_type",
                                 "content_hash", "sent_at", "image_url"}));
    EXPECT_EQ(group["provider_message_sequence"], 41);
    // The comparison above would also pass for 41.0, since nlohmann json compares numbers by
    // value, so the integer type is checked separately.
    EXPECT_TRUE(group["provider_message_sequence"].is_number_integer());
    EXPECT_EQ(group["sent_at"], "2026-03-04T01:30:00.000Z");
    EXPECT_EQ(group["image_url"], "https://img.example/a.png");

    // Starts as a copy of the group message. Resetting the group id and sequence must remove their
    // keys altogether, not write them as null.
    ImMessageReportSnapshot privateText = groupImage();
    privateText.conversationKey = QStringLiteral("c2c:u-7");
    privateText.providerGroupId.reset();
    privateText.providerMessageSequence.reset();
    privateText.contentType = QStringLiteral("text");
    privateText.imageUrl.reset();
    privateText.displayText = QStringLiteral(" 你好 ");
    const OrderedJson c2c = privateText.toJson();
    EXPECT_EQ(keysOf(c2c), (std::vector<std::string>{"provider_message_id", "conversation_key",
                                                     "sender_im_user_id", "content_type",
                                                     "content_hash", "sent_at", "display_text"}));
    EXPECT_EQ(c2c["display_text"], "你好");

    // Both optionals now hold a value, one only blanks and the other an empty string. They must be
    // left out just like unset ones.
    privateText.displayText = QStringLiteral("   ");
    privateText.imageUrl = QString();
    EXPECT_FALSE(privateText.toJson().contains("display_text")) << "blank text is left out";
    EXPECT_FALSE(privateText.toJson().contains("image_url"));
}

TEST(ImMessageReportSnapshot, HashesTheThreeLinesAsLowerCaseHexOfTheirUtf8)
{
    // The expected digests pin the exact bytes hashed, so a change to the separator, the order of
    // the parts, the encoding or the letter case of the digits breaks them.
    EXPECT_EQ(ImMessageReportSnapshot::contentHashOf(QStringLiteral("m-1"), QStringLiteral("text"),
                                                     QStringLiteral("你好")),
              QStringLiteral("d435ffc72ae9009fc27012a6a7b0a2fc8c18f86c620559560a067858033e0e93"));
    EXPECT_EQ(ImMessageReportSnapshot::contentHashOf(QStringLiteral("m-2"), QStringLiteral("image"),
                                                     QString()),
              QStringLiteral("0cef2e7ca1e9d31c09865c5aa9082cfabd49c4231b1484ce7a27c31adf98762b"))
        << "an empty third line still ends the second with a line break";
}

TEST(ReportEvidenceRules, TakesOnlyJpegPngAndWebpByDeclaredTypeElseByName)
{
    struct Case
    {
        const char *declared;
        const char *name;
        std::optional<QString> expected;
    };
    // The declared type is trimmed, lower-cased and tried first, so "image/jpeg" wins over
    // "a.gif". A declared type that is not accepted does not reject the file but hands over to the
    // name: "image/gif" with "still.png" gives PNG. In "folder.png/readme" the dot belongs to the
    // folder, so the name has no extension.
    const Case cases[] = {
        {"image/png", "screenshot", QStringLiteral("image/png")},
        {" IMAGE/WEBP ", "x", QStringLiteral("image/webp")},
        {"image/jpeg", "a.gif", QStringLiteral("image/jpeg")},
        {"image/gif", "anim.gif", std::nullopt},
        {"", "photo.HEIC", std::nullopt},
        {"image/heic", "photo.heic", std::nullopt},
        {"", "Photo.JPG", QStringLiteral("image/jpeg")},
        {"", "a.jpeg", QStringLiteral("image/jpeg")},
        {"image/gif", "still.png", QStringLiteral("image/png")},
        {"", "shot.WebP", QStringLiteral("image/webp")},
        {"", "folder.png/readme", std::nullopt},
        {"", "", std::nullopt},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(
            ReportEvidenceRules::mimeType(QString::fromUtf8(c.declared), QString::fromUtf8(c.name)),
            c.expected)
            << c.declared << " / " << c.name;
    }
}

TEST(ReportEvidenceRules, NamesAFileWithoutExtensionAfterItsTypeAndBoundsTheSize)
{
    using namespace ReportEvidenceRules;
    // A name without an extension is replaced as a whole: "screenshot" becomes
    // "report-evidence.png", not "screenshot.png".
    EXPECT_EQ(fileName(QStringLiteral("screenshot"), QStringLiteral("image/png")),
              QStringLiteral("report-evidence.png"));
    EXPECT_EQ(fileName(QStringLiteral("  "), QStringLiteral("image/webp")),
              QStringLiteral("report-evidence.webp"));
    EXPECT_EQ(fileName(QString(), QStringLiteral("image/jpeg")),
              QStringLiteral("report-evidence.jpg"));
    // A name that has an extension is only trimmed; its upper case stays.
    EXPECT_EQ(fileName(QStringLiteral(" IMG_1.JPG "), QStringLiteral("image/jpeg")),
              QStringLiteral("IMG_1.JPG"));

    // Accepted sizes run from 1 byte to 5 * 1024 * 1024 = 5,242,880 bytes, both ends included, so
    // an empty file is refused.
    EXPECT_FALSE(sizeAccepted(0));
    EXPECT_TRUE(sizeAccepted(1));
    EXPECT_TRUE(sizeAccepted(5'242'880));
    EXPECT_FALSE(sizeAccepted(5'242'881));
}

TEST(ReportReasons, OfferTheSevenServiceCodesInOrder)
{
    QStringList codes;
    for (const ReportReason &reason : reportReasons())
        codes << reason.code;
    // The whole list is compared, so adding, removing or moving a reason fails here, while the
    // labels are checked only at the two ends.
    EXPECT_EQ(codes, (QStringList{"spam", "harassment", "pornography", "violence", "fraud",
                                  "illegal_content", "other"}));
    EXPECT_EQ(reportReasons().first().label, QStringLiteral("垃圾广告"));
    EXPECT_EQ(reportReasons().last().label, QStringLiteral("其他问题"));
}

} // namespace
