/*
 * Tests the codec that packs a reply, a share and mentions into one JSON text and reads them back,
 * and that also recognises capture payloads. Small builders make valid parts, so a test can change
 * just what it is about. The encode tests pin down what is dropped when the text outgrows its
 * limit. The decode tests show that a reply tolerates loosely typed values while one bad mention
 * empties the whole list. For capture notices, the sender and the group must match the given trust
 * as well as the fields being sound.
 */
#include "app/models/im/payload/im_display_text.h"
#include "app/services/im/payload/im_message_metadata_codec.h"

#include <gtest/gtest.h>

using namespace orvat;
using Codec = ImMessageMetadataCodec;

namespace {

QDateTime at(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

// Passing a blank sender makes the reply unusable to the encoder, which the first encode test
// relies on.
ImReplyReference reply(const QString &sender = QStringLiteral("u7"))
{
    ImReplyReference r;
    r.providerMessageId = QStringLiteral("m1");
    r.senderImUserId = sender;
    r.messageKind = ImMessageKind::image;
    // The same instant as 2023-11-14T22:13:20.123Z, the text that the encode test expects and the
    // decode tests feed in.
    r.sentAt = at(1700000000123);
    r.preview = QStringLiteral("[图片]");
    return r;
}

// The default length of 3 covers the at sign and the two letters of the name "ab".
ImMentionEntity mention(qsizetype offset, const QString &imUserId = QStringLiteral("u2"),
                        qint64 userId = 2, qsizetype length = 3)
{
    return ImMentionEntity{userId, imUserId, QStringLiteral("ab"), offset, length};
}

std::shared_ptr<const ImContentShare> share(std::optional<ImSharePreview> preview = std::nullopt)
{
    return std::make_shared<const ImContentShare>(
        ImContentShare{QStringLiteral("post"), QStringLiteral("12"),
                       QStringLiteral("https://a.example"), std::move(preview)});
}

// With the default character a code point takes one QChar but three bytes in UTF-8, which lets a
// test exceed a byte limit while staying under the same limit in characters.
QString codePoints(int count, char32_t c = U'字')
{
    return QString::fromUcs4(std::u32string(std::size_t(count), c).data(), count);
}

// Missing text becomes a null Json without reaching parse, which would throw on empty input.
Json parsed(const std::optional<QString> &text)
{
    return text ? Json::parse(text->toStdString()) : Json();
}

// ---- encode ----

TEST(ImMessageMetadataEncode, NothingToCarryGivesNoData)
{
    ImSendOptions options;
    options.replyTo = reply(QString()); // no sender: unusable
    // A mention whose IM id is blank once trimmed is dropped, and so is the share below with the
    // id "0". With all three parts gone the result is no text at all, not an envelope holding just
    // a version.
    options.mentions = {mention(0, QStringLiteral(" "))};
    options.share = std::make_shared<const ImContentShare>(ImContentShare{
        QStringLiteral("post"), QStringLiteral("0"), QStringLiteral("https://a.example"), {}});
    EXPECT_FALSE(Codec::encode(options));
    EXPECT_FALSE(Codec::encode(ImSendOptions{}));
}

TEST(ImMessageMetadataEncode, WritesTheSharedFormatInItsKeyOrder)
{
    // The expected value is compared as text, so the order of the keys counts as well as their
    // content. The padded sender name and mention id come out trimmed, and the reply's random,
    // left unset here, gets no key. A mention is written as offset, length, user id and IM id.
    ImSendOptions options;
    options.replyTo = reply();
    options.replyTo->sequence = 41;
    options.replyTo->senderName = QStringLiteral("  小明 ");
    options.mentions = {mention(0, QStringLiteral(" u2 "))};
    options.share = share();
    EXPECT_EQ(
        Codec::encode(options),
        QStringLiteral(
            R"({"im_meta_version":1,"share":{"version":1,"type":"post","id":"12",)"
            R"("origin":"https://a.example"},"reply_to":{"provider_message_id":"m1",)"
            R"("provider_message_sequence":41,"sender_im_user_id":"u7","sender_name":"小明",)"
            R"("message_kind":"image","sent_at":"2023-11-14T22:13:20.123Z","preview":"[图片]"},)"
            R"("mentions":[[0,3,2,"u2"]]})"));
}

TEST(ImMessageMetadataEncode, KeepsTheFirstFifteenUsableMentions)
{
    ImSendOptions options;
    // Four unusable mentions come first: a negative offset, user id 0, a length of 1 and an id of
    // 129 characters. They must not use up any of the fifteen places.
    options.mentions = {mention(-1), mention(0, QStringLiteral("u2"), 0),
                        mention(0, QStringLiteral("u2"), 2, 1), mention(0, QString(129, u'x'))};
    // Sixteen good mentions follow, so u0 to u14 are kept and u15 is cut. The last one kept has i
    // = 14 and thus offset 14 * 3 = 42.
    for (int i = 0; i < 16; ++i)
        options.mentions.append(mention(i * 3, QStringLiteral("u%1").arg(i)));
    const Json json = parsed(Codec::encode(options));
    ASSERT_EQ(json["mentions"].size(), 15u);
    EXPECT_EQ(json["mentions"][0], Json::array({0, 3, 2, "u0"}));
    EXPECT_EQ(json["mentions"][14], Json::array({42, 3, 2, "u14"}));
}

TEST(ImMessageMetadataEncode, CutsTheReplyPreviewTo96CodePoints)
{
    ImSendOptions options;
    options.replyTo = reply();
    // The blanks go first, which leaves 97 code points, one over the limit. The cut keeps 95 and
    // adds the ellipsis, 96 in total; the ellipsis counts towards the limit.
    options.replyTo->preview = QStringLiteral("  ") + codePoints(97) + QStringLiteral(" ");
    const QString preview =
        toQString(parsed(Codec::encode(options))["reply_to"]["preview"].get<std::string>());
    EXPECT_EQ(preview, codePoints(95) + QStringLiteral("…"));
    EXPECT_EQ(codePointCount(preview), 96);
}

TEST(ImMessageMetadataEncode, AShareTooLargeInBytesGoesWithoutItsPreview)
{
    // Control case: the same kind of preview stays when the whole text is small, so its absence
    // below is due to size.
    ImSendOptions small;
    small.share =
        share(ImSharePreview::publicSummary(QStringLiteral("t"), QStringLiteral("s"), {}));
    EXPECT_TRUE(parsed(Codec::encode(small))["share"].contains("preview"));

    // Under 2048 characters, but three bytes a character push it past 2048 bytes.
    ImSendOptions large;
    large.replyTo = reply();
    large.replyTo->senderName = codePoints(400);
    large.replyTo->preview = codePoints(96);
    // The Chinese text adds up to 400 + 96 + 80 + 120 = 696 characters, or 2088 bytes before any
    // key is counted. Without the 200 characters of the preview it is 1488 bytes, which leaves
    // room for the rest. The preview is given up before any mention, so the single mention
    // survives.
    large.share = share(ImSharePreview::publicSummary(codePoints(80), codePoints(120), {}));
    large.mentions = {mention(0)};
    const std::optional<QString> encoded = Codec::encode(large);
    ASSERT_TRUE(encoded);
    // The preview (200 characters and its keys) would have fitted in characters.
    ASSERT_LT(encoded->size() + 400, Codec::maxCloudCustomDataLength);
    const Json json = parsed(encoded);
    EXPECT_FALSE(json["share"].contains("preview"));
    EXPECT_EQ(json["share"]["id"], "12");
    EXPECT_TRUE(json.contains("reply_to"));
    EXPECT_EQ(json["mentions"].size(), 1u);
}

TEST(ImMessageMetadataEncode, ShedsMentionsThenRefusesWhatNoReaderCouldRead)
{
    // Fifteen mentions of 128-character ids do not fit beside a long reply.
    ImSendOptions options;
    options.replyTo = reply();
    // Fifteen ids of 128 characters take 1920 characters, and with these 600 the text passes 2048
    // even before the keys.
    options.replyTo->providerMessageId = QString(600, u'm');
    for (int i = 0; i < 15; ++i)
        options.mentions.append(mention(i * 3, QString(127, u'a') + QChar(u'a' + i)));
    // Mentions are dropped from the end until the text fits. The ids differ in their last letter
    // alone, so finding the one ending in the first letter at index 0 shows that the front of the
    // list was kept.
    const std::optional<QString> shed = Codec::encode(options);
    ASSERT_TRUE(shed);
    EXPECT_LE(shed->size(), Codec::maxCloudCustomDataLength);
    const Json json = parsed(shed);
    EXPECT_LT(json["mentions"].size(), 15u);
    EXPECT_GT(json["mentions"].size(), 0u);
    EXPECT_EQ(json["mentions"][0][3], toStdString(QString(127, u'a') + QChar(u'a')));
    EXPECT_EQ(Codec::decodeReply(shed)->providerMessageId, QString(600, u'm'));

    ImSendOptions tooLong;
    tooLong.replyTo = reply();
    // The id is longer than the limit by itself, so shedding the mention cannot help and encode
    // has to throw.
    tooLong.replyTo->providerMessageId = QString(2100, u'm');
    tooLong.mentions = {mention(0)};
    // A try block instead of EXPECT_THROW gives access to the exception, whose message must not be
    // empty.
    try {
        Codec::encode(tooLong);
        FAIL() << "a payload no reader accepts was encoded";
    } catch (const ImSendOptionsTooLargeException &e) {
        EXPECT_FALSE(e.message().isEmpty());
    }
}

// ---- decode: replies ----

QString metadata(const Json &replyTo)
{
    return QString::fromStdString(Json{{"im_meta_version", 1}, {"reply_to", replyTo}}.dump());
}

// A reply that is valid but loosely written: a padded id, a sequence given as text, a random given
// as 9.0 and a blank sender name. Tests for broken replies start from it and spoil one field.
Json replyJson()
{
    return {{"provider_message_id", " m1 "},
            {"provider_message_sequence", "41"},
            {"provider_message_random", 9.0},
            {"sender_im_user_id", "u7"},
            {"sender_name", "  "},
            {"message_kind", "file"},
            {"sent_at", "2023-11-14T22:13:20.123Z"},
            {"preview", "文件"}};
}

TEST(ImMessageMetadataDecode, ARoundTripGivesTheReplyBack)
{
    ImSendOptions options;
    options.replyTo = reply();
    // The sequence is left unset, so the comparison also covers an optional field that has to come
    // back empty.
    options.replyTo->random = 5;
    options.replyTo->senderName = QStringLiteral("小明");
    EXPECT_EQ(Codec::decodeReply(Codec::encode(options)), options.replyTo);
}

TEST(ImMessageMetadataDecode, RepliesAreReadLeniently)
{
    const auto decoded = Codec::decodeReply(metadata(replyJson()));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->providerMessageId, QStringLiteral("m1"));
    EXPECT_EQ(decoded->sequence, 41);
    EXPECT_EQ(decoded->random, 9);
    // A blank name reads as no name instead of an empty one.
    EXPECT_FALSE(decoded->senderName);
    EXPECT_EQ(decoded->messageKind, ImMessageKind::file);
    EXPECT_EQ(decoded->sentAt, at(1700000000123));

    // Some bad values are replaced instead of failing the reply: an unknown kind becomes
    // unsupported, a blank preview becomes a fixed placeholder, and a long one is cut as on
    // encoding, 100 code points to 95 and an ellipsis.
    Json otherKind = replyJson();
    otherKind["message_kind"] = "sticker";
    EXPECT_EQ(Codec::decodeReply(metadata(otherKind))->messageKind, ImMessageKind::unsupported);
    Json blankPreview = replyJson();
    blankPreview["preview"] = " ";
    EXPECT_EQ(Codec::decodeReply(metadata(blankPreview))->preview, QStringLiteral("[消息]"));
    Json longPreview = replyJson();
    longPreview["preview"] = toStdString(codePoints(100));
    EXPECT_EQ(Codec::decodeReply(metadata(longPreview))->preview,
              codePoints(95) + QStringLiteral("…"));
}

TEST(ImMessageMetadataDecode, BrokenRepliesGiveNothing)
{
    Json noTime = replyJson();
    noTime.erase("sent_at");
    Json badTime = replyJson();
    badTime["sent_at"] = "yesterday";
    Json blankSender = replyJson();
    blankSender["sender_im_user_id"] = " ";
    // Unlike the sequence, which may be text or a number, the message id has to be a string.
    Json numericId = replyJson();
    numericId["provider_message_id"] = 5;
    const QString version2 =
        QString::fromStdString(Json{{"im_meta_version", 2}, {"reply_to", replyJson()}}.dump());
    // 2049 characters once trimmed.
    QString tooLong = metadata(replyJson());
    // Inserts a padding key just after the opening brace. Its quotes, name, colon and comma take 9
    // characters, so the filler is 2049 minus the current size minus 9, and the total is exactly
    // 2049.
    tooLong.insert(1, QStringLiteral("\"pad\":\"") + QString(2049 - tooLong.size() - 9, u'x') +
                          QStringLiteral("\","));
    ASSERT_EQ(tooLong.size(), 2049);
    QString longest = tooLong;
    // Index 8 is the first filler character, after the brace and the seven characters that open
    // the padding key. Removing it gives 2048 characters of valid JSON.
    longest.remove(8, 1);
    // The four blanks make the raw text 2052 characters long, yet it decodes, because the length
    // is taken after trimming. This also proves that the extra key is harmless, so tooLong fails
    // for its size.
    ASSERT_TRUE(Codec::decodeReply(QStringLiteral("  ") + longest + QStringLiteral("  ")));

    // The list goes on from spoiled fields to text that is no JSON, JSON that is no object, blank
    // text and no text at all.
    for (const std::optional<QString> &bad :
         {std::optional(metadata(noTime)), std::optional(metadata(badTime)),
          std::optional(metadata(blankSender)), std::optional(metadata(numericId)),
          std::optional(version2), std::optional(tooLong), std::optional(QStringLiteral("{")),
          std::optional(QStringLiteral("[1]")), std::optional(QStringLiteral("  ")),
          std::optional<QString>()})
        EXPECT_FALSE(Codec::decodeReply(bad))
            << bad.value_or(QStringLiteral("<none>")).left(60).toStdString();
}

// ---- decode: mentions ----

const QString kText = QStringLiteral("@ab hi @小明 there");

QString withMentions(const Json &mentions)
{
    return QString::fromStdString(Json{{"im_meta_version", 1}, {"mentions", mentions}}.dump());
}

TEST(ImMessageMetadataDecode, SoundMentionsDecodeWithTheirNames)
{
    // In kText "@ab" covers 0 to 2 and "@小明" covers 7 to 9, hence the ranges {0, 3} and {7, 3}.
    // Length and user id may be given as text. Ids are trimmed on both sides before they are
    // compared, and the empty entry in the IM-level list does no harm.
    const auto mentions =
        Codec::decodeMentions(withMentions({{0, 3, 2, " u2 "}, {7, "3", "8", "u8"}}), kText,
                              {QStringLiteral("u2"), QStringLiteral(" u8 "), QString()});
    ASSERT_EQ(mentions.size(), 2);
    // The name is not part of the metadata: it is cut from the message text, without the at sign.
    EXPECT_EQ(mentions[0], (ImMentionEntity{2, QStringLiteral("u2"), QStringLiteral("ab"), 0, 3}));
    EXPECT_EQ(mentions[1],
              (ImMentionEntity{8, QStringLiteral("u8"), QStringLiteral("小明"), 7, 3}));
}

TEST(ImMessageMetadataDecode, AnyUnsoundMentionEmptiesTheList)
{
    // Inside this test the list hides the time helper of the same name.
    const QStringList at{QStringLiteral("u2"), QStringLiteral("u8")};
    struct Case
    {
        const char *why;
        Json mentions;
        QStringList at;
    };
    Json sixteen = Json::array();
    for (int i = 0; i < 16; ++i)
        sixteen.push_back({0, 3, 2, "u2"});
    // The text is 16 characters long, so offset 14 with length 4 would end at 18. In the overlap
    // case the first range ends before 3 and the second starts at 2. A mention also has to appear
    // in the IM-level list, so "u3" is refused though its range is sound.
    const Case cases[] = {
        {"sixteen entries", sixteen, at},
        {"range without the at sign", {{1, 3, 2, "u2"}}, at},
        {"overlapping ranges", {{0, 3, 2, "u2"}, {2, 3, 8, "u8"}}, at},
        {"descending ranges", {{7, 3, 8, "u8"}, {0, 3, 2, "u2"}}, at},
        {"IM id not mentioned at the IM level", {{0, 3, 2, "u3"}}, at},
        {"no IM-level mentions", {{0, 3, 2, "u2"}}, {QStringLiteral(" ")}},
        {"past the end of the text", {{14, 4, 2, "u2"}}, at},
        {"length below two", {{0, 1, 2, "u2"}}, at},
        {"user id zero", {{0, 3, 0, "u2"}}, at},
        {"three elements", {{0, 3, 2}}, at},
        {"a fractional offset", {{0.5, 3, 2, "u2"}}, at},
        {"not a list", Json::object(), at},
    };
    for (const Case &c : cases)
        EXPECT_TRUE(Codec::decodeMentions(withMentions(c.mentions), kText, c.at).isEmpty())
            << c.why;
    // The at sign followed by blanks names nobody.
    EXPECT_TRUE(Codec::decodeMentions(withMentions({{0, 3, 2, "u2"}}), QStringLiteral("@  x"), at)
                    .isEmpty());
}

TEST(ImMessageMetadataDecode, SharesComeFromTheCloudCustomData)
{
    ImSendOptions options;
    // The placeholder preview has to survive the trip too, as the whole share is compared. In the
    // second check a version without type, id or origin is not enough for a share.
    options.share = share(ImSharePreview::restrictedPlaceholder());
    EXPECT_EQ(Codec::decodeShare(Codec::encode(options)), *options.share);
    EXPECT_FALSE(
        Codec::decodeShare(QStringLiteral(R"({"im_meta_version":1,"share":{"version":1}})")));
}

// ---- capture payloads ----

QString data(const Json &json)
{
    return QString::fromStdString(json.dump());
}

TEST(ImGroupCapturePayloads, ReportsOfOlderClientsAreRecognised)
{
    struct Case
    {
        Json json;
        bool capturePayload;
        std::optional<ImGroupCaptureEventType> event;
    };
    // The two answers follow different rules. A capture payload needs some version, 2 included,
    // and an event type under "group.capture."; a null version counts as none. An older event
    // needs version 1, as a number or as text, and one of three known names, with blanks around
    // the name ignored. No case here satisfies both.
    const Case cases[] = {
        {{{"orvat_custom_version", 1}, {"event_type", "group.screenshot"}},
         false,
         ImGroupCaptureEventType::screenshot},
        {{{"orvat_custom_version", "1"}, {"event_type", " group.recording.started "}},
         false,
         ImGroupCaptureEventType::recordingStarted},
        {{{"orvat_custom_version", 1}, {"event_type", "group.recording.stopped"}},
         false,
         ImGroupCaptureEventType::recordingStopped},
        {{{"orvat_custom_version", 2}, {"event_type", "group.screenshot"}}, false, std::nullopt},
        {{{"orvat_custom_version", 2}, {"event_type", "group.capture.notice"}}, true, std::nullopt},
        {{{"orvat_custom_version", 1}, {"event_type", "group.capture.anything"}},
         true,
         std::nullopt},
        {{{"orvat_custom_version", nullptr}, {"event_type", "group.capture.notice"}},
         false,
         std::nullopt},
        {{{"event_type", "group.capture.notice"}}, false, std::nullopt},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Codec::isCapturePayload(data(c.json)), c.capturePayload) << c.json.dump();
        EXPECT_EQ(Codec::decodeCaptureEvent(data(c.json)), c.event) << c.json.dump();
    }
}

ImGroupCaptureTrust trust()
{
    return ImGroupCaptureTrust{77, QStringLiteral("g1"), {QStringLiteral("svc")}};
}

// A valid notice with traps built in: blanks around the event id, and a display name padded with a
// blank, a right-to-left mark and another blank. The decoded values must have lost them.
Json notice()
{
    return {{"orvat_custom_version", 1},
            {"event_type", "group.capture.notice"},
            {"chat_group_id", 77},
            {"provider_group_id", "g1"},
            {"event_id", " ev_1-a "},
            {"actor",
             {{"user_id", "42"}, {"display_name", " 小明\u200F "}, {"public_user_code", "S1"}}},
            {"capture_type", "recording_visible"},
            {"observed_at", "2024-05-01T08:30:00Z"},
            {"received_at", "2024-05-01T08:30:01Z"}};
}

// The defaults describe a matching context, so a caller can vary the JSON, the trust, the sender
// or the group by itself.
std::optional<ImGroupCaptureNotice> decodeNotice(const Json &json,
                                                 std::optional<ImGroupCaptureTrust> t = trust(),
                                                 const QString &sender = QStringLiteral("svc"),
                                                 const QString &group = QStringLiteral("g1"))
{
    return Codec::decodeTrustedCaptureNotice(data(json), t, group, sender);
}

TEST(ImGroupCaptureNotices, ATrustedNoticeDecodes)
{
    EXPECT_EQ(decodeNotice(notice()),
              (ImGroupCaptureNotice{QStringLiteral("ev_1-a"), QStringLiteral("42"),
                                    QStringLiteral("小明"), QStringLiteral("recording_visible")}));
    Json textGroup = notice();
    // The chat group id may also be text, and the provider group id may be left out. When it is
    // present it has to match, as a later test shows.
    textGroup["chat_group_id"] = "77";
    textGroup.erase("provider_group_id");
    textGroup["capture_type"] = "screenshot_possible";
    // Required with this capture type: the same type without a confidence is refused below.
    textGroup["capture_confidence"] = "heuristic";
    EXPECT_EQ(decodeNotice(textGroup)->captureType, QStringLiteral("screenshot_possible"));

    Json longName = notice();
    // One code point over the limit of 80, so the name is cut to 79 and an ellipsis.
    longName["actor"]["display_name"] = toStdString(codePoints(81));
    EXPECT_EQ(decodeNotice(longName)->actorDisplayName, codePoints(79) + QStringLiteral("…"));
}

TEST(ImGroupCaptureNotices, TrustIsCheckedBeforeTheData)
{
    // The notice itself is sound in these four checks, so each refusal comes from the context: no
    // trust, a sender not on the list, a message from another group, and a trust made out for
    // another group.
    EXPECT_FALSE(decodeNotice(notice(), std::nullopt));
    EXPECT_FALSE(decodeNotice(notice(), trust(), QStringLiteral("someone")));
    EXPECT_FALSE(decodeNotice(notice(), trust(), QStringLiteral("svc"), QStringLiteral("g2")));
    ImGroupCaptureTrust otherGroup = trust();
    otherGroup.providerGroupId = QStringLiteral("g2");
    EXPECT_FALSE(decodeNotice(notice(), otherGroup));
}

TEST(ImGroupCaptureNotices, EveryRuleOfTheNoticeHolds)
{
    // Both helpers start from a new notice, so changes do not pile up and a case fails for its own
    // change alone.
    const auto changed = [](const char *key, const Json &value) {
        Json json = notice();
        json[key] = value;
        return json;
    };
    const auto actorChanged = [](const char *key, const Json &value) {
        Json json = notice();
        json["actor"][key] = value;
        return json;
    };
    // The reverse of "screenshot_possible": a plain screenshot may not be marked as heuristic.
    Json heuristicScreenshot = changed("capture_type", "screenshot");
    heuristicScreenshot["capture_confidence"] = "heuristic";
    Json noReceivedAt = notice();
    noReceivedAt.erase("received_at");
    // Some neighbours of accepted values are refused. A chat group id of 77.0 fails where 77 and
    // "77" pass, and the user id must be text without a leading zero, so both "042" and the number
    // 42 fail. A display name made of direction marks and a blank is empty once they are stripped.
    // A public user code that is present may not be empty.
    const Json cases[] = {
        changed("orvat_custom_version", 2),
        changed("event_type", "group.capture.report"),
        changed("chat_group_id", 78),
        changed("chat_group_id", 77.0),
        changed("provider_group_id", "g2"),
        changed("provider_group_id", 5),
        changed("event_id", "ev 1"),
        changed("event_id", toStdString(QString(129, u'e'))),
        changed("actor", "42"),
        actorChanged("user_id", "042"),
        actorChanged("user_id", 42),
        actorChanged("display_name", "\u202A\u202C\u2066\u2069 "),
        actorChanged("display_name", 5),
        actorChanged("public_user_code", ""),
        changed("capture_type", "camera"),
        changed("capture_type", "screenshot_possible"), // official by default
        heuristicScreenshot,
        changed("capture_confidence", "guess"),
        changed("observed_at", "soon"),
        noReceivedAt,
    };
    for (const Json &json : cases)
        EXPECT_FALSE(decodeNotice(json)) << json.dump();
}

} // namespace
