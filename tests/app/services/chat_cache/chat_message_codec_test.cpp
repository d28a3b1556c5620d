/*
 * Checks that ChatMessageCodec turns a message into JSON and back without losing stored fields,
 * refuses payloads and messages outside its rules, and writes the same bytes as the tree encoder.
 * The tests start from fullMessage or cachedText and alter a copy of the message or of its JSON.
 * Several are tables whose rows carry a label that is printed on failure, so a new case is usually
 * a new row. For the byte comparisons treeEncodedChatMessage is the reference, and one
 * ChatJsonText is reused across rows.
 */
#include "app/models/im/im_reply_reference.h"
#include "app/models/im/payload/im_content_share.h"
#include "app/services/chat_cache/chat_cache_digests.h"
#include "app/services/chat_cache/chat_cache_errors.h"
#include "app/services/chat_cache/chat_json_text.h"
#include "app/services/chat_cache/chat_message_codec.h"
#include "chat_cache_messages.h"
#include "chat_message_tree_encoder.h"

#include <gtest/gtest.h>
#include <limits>
#include <string_view>

using namespace orvat;
using namespace orvat::test;

namespace {

// Far beyond the codec's time limit yet well inside qint64, so it is refused for its range and not
// because of an overflow.
constexpr qint64 kHundredQuadrillion = 100'000'000'000'000'000; // 10^17 ms
constexpr qint64 kMin = std::numeric_limits<qint64>::min();
constexpr qint64 kMax = std::numeric_limits<qint64>::max();

QDateTime utcAt(qint64 millis)
{
    return QDateTime::fromMSecsSinceEpoch(millis, Qt::UTC);
}

// Compares field by field so that a failure names the field that differs. The notices and
// localOnly are left out because they don't survive encoding. A newly stored field has to be added
// here, or a round trip that loses it would still pass.
void expectSameStoredFields(const ImMessage &a, const ImMessage &b)
{
    EXPECT_EQ(a.providerMessageId, b.providerMessageId);
    EXPECT_EQ(a.conversationKey, b.conversationKey);
    EXPECT_EQ(a.senderImUserId, b.senderImUserId);
    EXPECT_EQ(a.text, b.text);
    EXPECT_EQ(a.sentAt, b.sentAt);
    EXPECT_EQ(a.mine, b.mine);
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.senderName, b.senderName);
    EXPECT_EQ(a.senderAvatarUrl, b.senderAvatarUrl);
    EXPECT_EQ(a.image, b.image);
    EXPECT_EQ(a.voice, b.voice);
    EXPECT_EQ(a.file, b.file);
    EXPECT_EQ(a.sequence, b.sequence);
    EXPECT_EQ(a.random, b.random);
    EXPECT_EQ(a.replyTo, b.replyTo);
    EXPECT_EQ(a.mentions, b.mentions);
    EXPECT_EQ(a.mentionedImUserIds, b.mentionedImUserIds);
    EXPECT_EQ(a.delivery, b.delivery);
    EXPECT_EQ(a.peerRead, b.peerRead);
    EXPECT_EQ(a.needsReadReceipt, b.needsReadReceipt);
    EXPECT_EQ(a.visibility, b.visibility);
}

TEST(ChatMessageCodecTest, EveryStoredFieldSurvivesTheRoundTrip)
{
    const ChatMessageCodec codec;
    const ImMessagePtr original = fullMessage();
    // Through text, as the database holds it.
    const Json encoded = parseJson(codec.encode(*original));
    const ImMessagePtr decoded = codec.decode(encoded);
    expectSameStoredFields(*original, *decoded);
    // QDateTime equality compares instants, so the sentAt check above would also accept a local
    // time. The time spec therefore needs its own check.
    EXPECT_EQ(decoded->sentAt.timeSpec(), Qt::UTC);

    // These checks pin the literal key names and values. A key renamed in both encode and decode
    // would pass the round trip but make rows already stored unreadable.
    EXPECT_EQ(encoded["v"], 1);
    EXPECT_EQ(encoded["conversation"], "group");
    EXPECT_EQ(encoded["target"], "@TGS#grp\"1");
    EXPECT_EQ(encoded["time"], 1'767'225'600'123);
    EXPECT_EQ(encoded["kind"], "image");
    EXPECT_EQ(encoded["read"], false);
    EXPECT_EQ(encoded["reply"]["kind"], "voice");
    EXPECT_EQ(encoded["image"]["thumbnail"], "https://cdn.example.test/small.jpg");
}

TEST(ChatMessageCodecTest, AbsentPartsAreNullOrLeftOut)
{
    const Json encoded =
        parseJson(ChatMessageCodec().encode(*cachedText(c2cKey("im_1"), "m1", 1000)));
    QStringList keys;
    for (const auto &[key, value] : encoded.items())
        keys.append(QString::fromStdString(key));
    // Sorting makes this a check of which keys exist, whatever order they were written in.
    keys.sort();
    EXPECT_EQ(keys, (QStringList{"avatar", "conversation", "delivery", "id", "imMentions", "kind",
                                 "mentions", "mine", "name", "random", "read", "receipt", "sender",
                                 "seq", "target", "text", "time", "v", "visibility"}));
    // Unset single values keep their key and hold null, while image, voice, file, reply and share
    // have no key at all in the list above.
    for (const char *nullKey : {"avatar", "name", "random", "read", "seq"})
        EXPECT_TRUE(encoded[nullKey].is_null()) << nullKey;

    const ImMessagePtr decoded = ChatMessageCodec().decode(encoded);
    EXPECT_FALSE(decoded->senderName);
    // peerRead is an optional, so this tests presence: null must come back as unset, not as a
    // known "unread".
    EXPECT_FALSE(decoded->peerRead);
    EXPECT_FALSE(decoded->image);
    EXPECT_FALSE(decoded->replyTo);
}

TEST(ChatMessageCodecTest, NoticesAndLocalFlagsAreNeverStored)
{
    // Both fields are set before encoding, so finding them empty after decoding shows that they
    // were dropped on the way.
    ImMessage message = *cachedText(groupKey("g1"), "m1", 1000);
    message.captureNotice = ImGroupCaptureNotice{"evt_1", "42", "小明", "screenshot"};
    message.localOnly = true;
    const ImMessagePtr decoded =
        ChatMessageCodec().decode(parseJson(ChatMessageCodec().encode(message)));
    EXPECT_FALSE(decoded->captureNotice);
    EXPECT_FALSE(decoded->managementNotice);
    EXPECT_FALSE(decoded->localOnly);
}

TEST(ChatMessageCodecTest, AnyConversationNameOtherThanC2cIsAGroup)
{
    Json payload = parseJson(ChatMessageCodec().encode(*cachedText(c2cKey("im_1"), "m1", 1000)));
    // An unknown conversation name is read as a group, whereas an unknown kind or delivery is
    // refused, as the next test shows.
    payload["conversation"] = "channel";
    EXPECT_EQ(ChatMessageCodec().decode(payload)->conversationKey.kind, ImConversationKind::group);
}

TEST(ChatMessageCodecTest, MalformedPayloadsAreRefused)
{
    // The full message is the base because the rows edit nested parts that must exist: the first
    // mention, the image, the reply and the file.
    const Json valid = parseJson(ChatMessageCodec().encode(*fullMessage()));
    struct Case
    {
        const char *what;
        std::function<void(Json &)> change;
        QString error;
    };
    const QString unsupported = QStringLiteral("Unsupported chat cache payload");
    const QString invalid = QStringLiteral("Invalid chat cache payload");
    // A payload without the integer version 1 is reported as unsupported, which covers 2, the text
    // "1", a missing version and an array. With the right version, a missing or mistyped field is
    // reported as invalid.
    const Case cases[] = {
        {"version 2", [](Json &j) { j["v"] = 2; }, unsupported},
        {"no version", [](Json &j) { j.erase("v"); }, unsupported},
        {"version as text", [](Json &j) { j["v"] = "1"; }, unsupported},
        {"no id", [](Json &j) { j.erase("id"); }, invalid},
        {"time as a float", [](Json &j) { j["time"] = 1.5; }, invalid},
        {"unknown kind", [](Json &j) { j["kind"] = "sticker"; }, invalid},
        {"unknown delivery", [](Json &j) { j["delivery"] = "queued"; }, invalid},
        {"read as text", [](Json &j) { j["read"] = "true"; }, invalid},
        {"no mentions", [](Json &j) { j.erase("mentions"); }, invalid},
        {"mention without offset", [](Json &j) { j["mentions"][0].erase("offset"); }, invalid},
        {"image without url", [](Json &j) { j["image"].erase("url"); }, invalid},
        {"reply without preview", [](Json &j) { j["reply"].erase("preview"); }, invalid},
        {"file size as text", [](Json &j) { j["file"]["size"] = "12"; }, invalid},
        {"im mentions with a number", [](Json &j) { j["imMentions"].push_back(3); }, invalid},
        {"not an object", [](Json &j) { j = Json::array(); }, unsupported},
    };
    for (const Case &c : cases) {
        // Each row changes its own copy, so one row's damage can't cause the refusal seen in the
        // next.
        Json payload = valid;
        c.change(payload);
        try {
            ChatMessageCodec().decode(payload);
            // ADD_FAILURE records the miss without leaving the loop, so the remaining rows still
            // run.
            ADD_FAILURE() << c.what << " was accepted";
        } catch (const ChatCacheFormatError &e) {
            EXPECT_EQ(e.message(), c.error) << c.what;
        }
    }
}

TEST(ChatMessageCodecTest, OnlyIdentifiedFinishedMessagesArePersisted)
{
    const ImConversationKey key = c2cKey("im_1");
    // Applies one change to a fresh message that may be persisted, so a refused row can only be
    // refused for what its change touched.
    const auto with = [&](auto change) {
        ImMessage message = *cachedText(key, "m1", 1000);
        change(message);
        return message;
    };
    struct Case
    {
        const char *what;
        ImMessage message;
        bool persisted;
    };
    const Case cases[] = {
        {"received text", with([](ImMessage &) {}), true},
        {"blank target", with([](ImMessage &m) { m.conversationKey.targetId = "  "; }), false},
        {"no provider id", with([](ImMessage &m) { m.providerMessageId.clear(); }), false},
        {"system notice", with([](ImMessage &m) { m.kind = ImMessageKind::system; }), false},
        {"unsupported", with([](ImMessage &m) { m.kind = ImMessageKind::unsupported; }), false},
        {"own sending", *ownText(key, "m1", 1000, ImMessageDeliveryState::sending), false},
        {"own failed", *ownText(key, "m1", 1000, ImMessageDeliveryState::failed), false},
        {"own sent", *ownText(key, "m1", 1000), true},
        {"own sending but recalled", with([](ImMessage &m) {
             // The same delivery state is refused in the plain "own sending" row, so being
             // recalled outweighs an unfinished delivery.
             m.mine = true;
             m.delivery = ImMessageDeliveryState::sending;
             m.visibility = ImMessageVisibility::recalled;
         }),
         true},
        {"sent at the last time the decoder takes",
         with([](ImMessage &m) { m.sentAt = utcAt(ChatMessageCodec::kTimeLimitMillis); }), true},
        {"sent after it", with([](ImMessage &m) { m.sentAt = utcAt(kHundredQuadrillion); }), false},
        {"replying to a message sent after it", with([](ImMessage &m) {
             // The message's own time is valid here, so the refusal comes from the reply's time
             // alone. This row also covers the negative end of the range. Storing such a message
             // would be pointless, since decode refuses the same reply time.
             m.replyTo = fullMessage()->replyTo;
             m.replyTo->sentAt = utcAt(-kHundredQuadrillion);
         }),
         false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ChatMessageCodec::canPersist(c.message), c.persisted) << c.what;
}

TEST(ChatMessageCodecTest, TimesBeyondTheImModelsRangeAreRefused)
{
    const Json valid = parseJson(ChatMessageCodec().encode(*fullMessage()));
    const qint64 limit = ChatMessageCodec::kTimeLimitMillis;
    struct Case
    {
        const char *field;
        qint64 millis;
        bool accepted;
    };
    // The limit is inclusive on both sides: limit and -limit are accepted, and one millisecond
    // further out is refused. The smallest qint64 has its own row because its magnitude doesn't
    // fit in a qint64, so a range check that negated the value would overflow.
    const Case cases[] = {
        {"time", limit, true},
        {"time", -limit, true},
        {"time", 0, true},
        {"time", limit + 1, false},
        {"time", -limit - 1, false},
        {"time", kHundredQuadrillion, false},
        {"time", std::numeric_limits<qint64>::max(), false},
        {"time", std::numeric_limits<qint64>::min(), false},
        {"reply time", limit, true},
        {"reply time", kHundredQuadrillion, false},
        {"reply time", -kHundredQuadrillion, false},
    };
    for (const Case &c : cases) {
        Json payload = valid;
        // The field is a char pointer, so a plain == would compare addresses. The string_view
        // makes it compare the characters.
        const bool reply = std::string_view(c.field) == "reply time";
        (reply ? payload["reply"]["time"] : payload["time"]) = c.millis;
        const std::string what = std::string(c.field) + " " + std::to_string(c.millis);
        try {
            const ImMessagePtr decoded = ChatMessageCodec().decode(payload);
            // An accepted time must also come back unchanged, which rules out a decoder that
            // clamps it to the limit.
            const QDateTime time = reply ? decoded->replyTo->sentAt : decoded->sentAt;
            EXPECT_TRUE(c.accepted) << what << " was accepted";
            EXPECT_EQ(time.toMSecsSinceEpoch(), c.millis) << what;
        } catch (const ChatCacheFormatError &e) {
            // Reached when decode throws. Together with the check after decode it holds each row
            // to its expected outcome, whichever way the call ends.
            EXPECT_FALSE(c.accepted) << what << " was refused";
            EXPECT_EQ(e.message(), QStringLiteral("Invalid chat cache payload")) << what;
        }
    }
}

// Every UTF-16 code unit once, in order: controls, the escaped characters,
// two- and three-byte characters, lone surrogates and, where 0xDBFF meets
// 0xDC00, one pair.
QString everyCodeUnit()
{
    QString text;
    text.reserve(0x10000);
    // The counter is an int because a 16-bit one would wrap from 0xffff to 0 and the loop would
    // never end.
    for (int unit = 0; unit <= 0xffff; ++unit)
        text.append(QChar(char16_t(unit)));
    return text;
}

TEST(ChatMessageCodecTest, WritesTheBytesTheTreeEncoderWrote)
{
    // Both encoders get this same share codec, so the comparison is about how its JSON is
    // embedded. The card mixes quotes, non-ASCII text, a negative number and a nested list, and
    // its keys aren't in alphabetical order.
    const ChatCacheShareCodec share{
        [](const ImContentShare &card) {
            return Json{
                {"version", 1},
                {"type", card.type},
                {"id", card.id},
                {"origin", card.origin},
                {"preview", {{"title", "周末 \"去\"哪"}, {"score", -3}, {"tags", {"a", "b"}}}}};
        },
        {}};
    const auto with = [](auto change) {
        ImMessage message = *fullMessage();
        change(message);
        return message;
    };
    // The values sit at the edges where the encoding changes: 0x1f is the last control that JSON
    // must escape, 0x7f the last one-byte character in UTF-8, 0x80 and 0x7ff the first and last of
    // two bytes, and 0x800 the first of three. The zero checks that text isn't cut at a null
    // character.
    const QString escapes = QStringLiteral("\"\\/\b\f\n\r\t") + QChar(0) + QChar(0x01) +
                            QChar(0x1f) + QChar(0x7f) + QChar(0x80) + QChar(0x7ff) + QChar(0x800) +
                            QChar(0x2028) + QChar(0xfeff) + QChar(0xffff);
    // A low half comes first with nothing before it, and a high half comes last with nothing after
    // it. The high half before that is followed by another high half, so no pair forms anywhere
    // and a converter must not look past either end.
    const QString cutSurrogates =
        QString(QChar(0xdc00)) + QStringLiteral("a") + QChar(0xd83d) + QChar(0xd83d);
    struct Case
    {
        const char *what;
        ImMessage message;
    };
    // The longest first, so a reused buffer that kept old bytes would show.
    const Case cases[] = {
        {"every UTF-16 code unit in every text", with([](ImMessage &m) {
             // The text goes into top-level fields, a nested object, an object in a list and a
             // plain list, so every one of those writing paths has to escape it alike.
             const QString all = everyCodeUnit();
             m.text = all;
             m.senderName = all;
             m.conversationKey.targetId = all;
             m.mentions.first().name = all;
             m.replyTo->preview = all;
             m.mentionedImUserIds.append(all);
         })},
        {"every optional part", *fullMessage()},
        {"escapes and multi-byte characters", with([&](ImMessage &m) {
             m.providerMessageId = escapes;
             m.senderImUserId = escapes;
             m.text = escapes;
             m.senderAvatarUrl = escapes;
             m.image->url = escapes;
             m.voice->localPath = escapes;
             m.file->name = escapes;
             m.replyTo->senderName = escapes;
         })},
        {"surrogates cut at either end", with([&](ImMessage &m) {
             m.text = cutSurrogates;
             m.file->url = cutSurrogates;
         })},
        {"integers at their limits", with([](ImMessage &m) {
             // The smallest qint64 takes 20 characters with its sign and has no positive
             // counterpart in the type, so it catches a short digit buffer as well as a writer
             // that negates first.
             m.sequence = kMin;
             m.random = kMax;
             m.image->width = kMin;
             m.image->height = 0;
             m.voice->durationSeconds = kMax;
             m.voice->size = -1;
             m.file->size = kMin;
             m.replyTo->sequence = kMax;
             m.replyTo->random = kMin;
             m.mentions = {ImMentionEntity{kMin, "im_1", "甲", kMax, 0},
                           ImMentionEntity{kMax, "im_2", "乙", 0, kMin}};
         })},
        {"contents with only what they must hold", with([](ImMessage &m) {
             // These contents are empty but present, so their objects are still written, with null
             // for unset values inside. Calling reset on them, as a later row does, leaves the key
             // out instead.
             m.image = ImImageContent{};
             m.voice = ImVoiceContent{};
             m.file = ImFileContent{};
             m.replyTo = ImReplyReference{};
             m.senderName.reset();
             m.senderAvatarUrl.reset();
             m.peerRead.reset();
         })},
        {"no send time, a reply sent before 1970", with([](ImMessage &m) {
             // An invalid send time is written as 0, while the reply's valid negative time keeps
             // its sign and value.
             m.sentAt = QDateTime();
             m.replyTo->sentAt = utcAt(-62'135'596'800'000);
         })},
        {"own, recalled, read by the peer", with([](ImMessage &m) {
             m.conversationKey = c2cKey("im_peer");
             m.mine = true;
             m.peerRead = true;
             m.visibility = ImMessageVisibility::recalled;
             m.delivery = ImMessageDeliveryState::unknown;
             m.kind = ImMessageKind::file;
         })},
        {"a share card", with([](ImMessage &m) {
             m.share = std::make_shared<ImContentShare>(
                 ImContentShare{"post", "42", "https://share.example.test", std::nullopt});
         })},
        {"empty texts and lists", with([](ImMessage &m) {
             m.providerMessageId.clear();
             m.text.clear();
             m.senderImUserId.clear();
             // Assigning an empty QString leaves the optional set, so the name is written as empty
             // text and not as null.
             m.senderName = QString();
             m.mentions.clear();
             m.mentionedImUserIds.clear();
             m.image.reset();
             m.voice.reset();
             m.file.reset();
             m.replyTo.reset();
         })},
        {"a received text", *cachedText(c2cKey("im_1"), "m1", 1000)},
    };
    const ChatMessageCodec codec(share);
    ChatJsonText reused;
    for (const Case &c : cases) {
        // Bytes are compared, not parsed trees, so key order, spacing and the choice of escapes
        // count as well.
        const QByteArray expected = toJsonBytes(treeEncodedChatMessage(c.message, share));
        EXPECT_EQ(codec.encode(c.message), expected) << c.what;
        // This overload writes into a buffer that still held the previous row, so it must start
        // over each time and not append.
        codec.encode(c.message, reused);
        EXPECT_EQ(reused.bytes(), expected) << c.what << ", in a reused buffer";
    }
}

TEST(ChatMessageCodecTest, AssociatedDataIsTheArrayTheTreeEncoderWrote)
{
    const QString binding = QString(64, QLatin1Char('a'));
    struct Case
    {
        QString conversation;
        QString id;
    };
    // The binding is plain letters, so the escaping is tested by the other two values: every code
    // unit, quotes with a backslash and a newline, a lone surrogate and an empty id. The first row
    // is the longest, which would expose bytes left in the reused buffer.
    const Case cases[] = {
        {"group:@TGS#" + everyCodeUnit(), "144115212345678901-000001"},
        {"c2c:im_peer", "msg-全-1 \"\\\n"},
        {"c2c:", QString(QChar(0xd800))},
        {"c2c:im_peer", ""},
    };
    ChatJsonText reused;
    for (const Case &c : cases) {
        writeChatCacheAssociatedData(binding, c.conversation, c.id, reused);
        // The reference is the JSON array of 1, binding, conversation and id, in that order.
        // Swapping two elements would change the bytes and fail here.
        EXPECT_EQ(reused.bytes(), toJsonBytes(Json::array({1, binding, c.conversation, c.id})))
            << c.id.left(40).toStdString();
    }
}

} // namespace
