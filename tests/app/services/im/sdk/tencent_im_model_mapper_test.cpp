/*
 * Checks how the mapper turns SDK messages, conversations and read receipts into the app's models,
 * with JSON built by hand and no service. A payload reader with scripted answers takes the place
 * of real decoding: a test sets its fields, and the mapper, which shares the object, sees them on
 * the next call. map() wraps the JSON in an SDK message and maps it with a fixed media folder,
 * while calls straight to the mapper can leave that folder out. Many tests pad ids and names with
 * spaces to show that values are trimmed on the way.
 */
#include "app/services/im/sdk/tencent_im_model_mapper.h"
#include "framework/async/virtual_clock.h"
#include "sdk_model_builders.h"

#include <gtest/gtest.h>
#include <limits>

using namespace orvat;
using namespace orvat::test;

namespace {

// A reader that answers what a test set and records what it was asked.
class ScriptedPayloads final : public ImMessagePayloadReader
{
public:
    // Left alone, each answer means that nothing was decoded, so a test sets only what it is
    // about.
    std::optional<ImReplyReference> reply;
    std::shared_ptr<const ImContentShare> share;
    QList<ImMentionEntity> mentions;
    bool capturePayload = false;
    std::optional<ImGroupCaptureEventType> captureEvent;
    std::optional<ImGroupCaptureNotice> notice;
    std::optional<QString> signedIn;
    // Mutable because the interface makes decodeMentions const.
    mutable QStringList mentionAsks; // the at-user ids each decodeMentions call got

    std::optional<ImReplyReference> decodeReply(const std::optional<QString> &) const override
    {
        // The payload is ignored here and in the other answers, so these tests show when the
        // mapper uses a result, not how a payload is parsed.
        return reply;
    }
    std::shared_ptr<const ImContentShare> decodeShare(const std::optional<QString> &) const override
    {
        return share;
    }
    QList<ImMentionEntity> decodeMentions(const std::optional<QString> &, const QString &,
                                          const QStringList &ids) const override
    {
        // One entry for each call, with its ids joined, so the size of the list is the number of
        // calls.
        mentionAsks << ids.join(QLatin1Char(','));
        return mentions;
    }
    bool isCapturePayload(const std::optional<QString> &) const override { return capturePayload; }
    std::optional<ImGroupCaptureEventType>
    decodeCaptureEvent(const std::optional<QString> &) const override
    {
        return captureEvent;
    }
    std::optional<ImGroupCaptureNotice> decodeTrustedCaptureNotice(const std::optional<QString> &,
                                                                   const QString &,
                                                                   const QString &) const override
    {
        return notice;
    }
    std::optional<QString> signedInUserId() const override { return signedIn; }
};

// An opaque token: the mapper only passes a share on, never looks inside.
std::shared_ptr<const ImContentShare> someShare()
{
    // The returned pointer keeps this int alive but carries the type of a share. It may be
    // compared and copied, never dereferenced, since no share exists at that address.
    const auto holder = std::make_shared<int>(1);
    return std::shared_ptr<const ImContentShare>(
        holder, reinterpret_cast<const ImContentShare *>(holder.get()));
}

class MapperTest : public ::testing::Test
{
protected:
    // Shared with the mapper, so the time a test reads from it is the "now" the mapper fills in.
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    std::shared_ptr<ScriptedPayloads> payloads = std::make_shared<ScriptedPayloads>();
    TencentImModelMapper mapper{payloads, clock};

    // Where the signed-in account's downloads go.
    const QString mediaFolder = QStringLiteral("/home/u/.cache/sorvane/im_media_v1/0a1b");

    // Takes the JSON by value, so a test can map it, change one field and map it again.
    ImMessagePtr map(Json json) const
    {
        return mapper.message(sdkMessage(std::move(json)), mediaFolder);
    }
};

TEST_F(MapperTest, ReadsTimesAsSecondsOrMilliseconds)
{
    struct Case
    {
        // Held as JSON and not as a number, so that text can be tried too.
        Json timestamp;
        std::optional<qint64> ms; // none: no time in the message
    };
    // 1700000000 is read as seconds and multiplied by 1000, while 1700000000000 is taken as
    // milliseconds unchanged. 10^12 still counts as seconds and becomes 10^15, so the switch lies
    // at or above that value. Zero, negative, textual and too large values count as no time.
    const Case cases[] = {
        {1700000000, 1700000000000LL},
        {1700000000000LL, 1700000000000LL},
        {1000000000000LL, 1000000000000000LL},
        {0, std::nullopt},
        {-5, std::nullopt},
        {"abc", std::nullopt},
        {8640000000000001LL, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.timestamp.dump());
        // The same timestamps go through both kinds of chat, because the fallback differs: the
        // epoch for private messages, the clock for groups.
        Json private_ = c2cMessage(textElement(QStringLiteral("x")));
        Json group = groupMessage(textElement(QStringLiteral("x")));
        private_[mk::serverTime] = c.timestamp;
        group[mk::serverTime] = c.timestamp;
        EXPECT_EQ(map(private_)->sentAt.toMSecsSinceEpoch(), c.ms.value_or(0))
            << "a private message without time shows the epoch";
        EXPECT_EQ(map(group)->sentAt.toMSecsSinceEpoch(), c.ms.value_or(clock->epochMillis()))
            << "a group message without time shows now";
    }
}

TEST_F(MapperTest, MapsTheElementsToOneLine)
{
    struct Case
    {
        Json element;
        ImMessageKind kind;
        QString text;
    };
    // Text is trimmed before it is judged, so three spaces leave nothing and the message counts as
    // unsupported. Picture, voice and file elements keep their kind and label even when they carry
    // no address or path.
    const Case cases[] = {
        {textElement(QStringLiteral("  hi  ")), ImMessageKind::text, QStringLiteral("hi")},
        {textElement(QStringLiteral("   ")), ImMessageKind::unsupported,
         QStringLiteral("[暂不支持的消息类型]")},
        {{{ek::type, V2TIM_ELEM_TYPE_IMAGE}}, ImMessageKind::image, QStringLiteral("[图片]")},
        {{{ek::type, V2TIM_ELEM_TYPE_SOUND}}, ImMessageKind::voice, QStringLiteral("[语音]")},
        {{{ek::type, V2TIM_ELEM_TYPE_FILE}}, ImMessageKind::file, QStringLiteral("[文件]")},
        {customElement(QStringLiteral("{}")), ImMessageKind::unsupported,
         QStringLiteral("[暂不支持的消息类型]")},
    };
    for (const Case &c : cases) {
        const auto m = map(c2cMessage(c.element));
        EXPECT_EQ(m->kind, c.kind) << c.element.dump();
        EXPECT_EQ(m->text, c.text);
    }
}

TEST_F(MapperTest, TakesTheLargestImageAsMainAndTheSmallestAsThumbnail)
{
    const auto image = [](const char *url, int w, int h) {
        return Json{{ek::url, url}, {ek::width, w}, {ek::height, h}};
    };
    // By area, 800x600 (480000) beats 100x100 (10000). The 2000x2000 entry would win on size but
    // is left out, since its address is not a web address.
    Json element{{ek::type, V2TIM_ELEM_TYPE_IMAGE},
                 {ek::imageList,
                  {image("https://i/100", 100, 100), image("https://i/800a", 800, 600),
                   image("https://i/800b", 800, 600), image("file:///local", 2000, 2000)}}};
    auto m = map(c2cMessage(element));
    ASSERT_TRUE(m->image);
    // Two entries tie for the largest, and either may be taken; do not rely on which.
    EXPECT_TRUE(m->image->url == QStringLiteral("https://i/800a") ||
                m->image->url == QStringLiteral("https://i/800b"));
    EXPECT_EQ(m->image->width, 800);
    EXPECT_EQ(m->image->height, 600);
    EXPECT_EQ(m->image->thumbnailUrl, QStringLiteral("https://i/100"));

    element[ek::imageList] = Json::array({image("https://i/only", 10, 10)});
    m = map(c2cMessage(element));
    EXPECT_EQ(m->image->url, QStringLiteral("https://i/only"));
    EXPECT_FALSE(m->image->thumbnailUrl) << "a single size has no thumbnail";

    // With an empty list the element's path is the last resort, trimmed and accepted only as a web
    // address. A local path leaves the kind as image but gives no content to show.
    element[ek::imageList] = Json::array();
    element[ek::path] = " https://i/path ";
    EXPECT_EQ(map(c2cMessage(element))->image, (ImImageContent{QStringLiteral("https://i/path")}));
    element[ek::path] = "/tmp/a.png";
    m = map(c2cMessage(element));
    EXPECT_EQ(m->kind, ImMessageKind::image);
    EXPECT_FALSE(m->image);
}

TEST_F(MapperTest, SidesBeyondAnyRealPictureCountAsUnknownAndNeverOverflow)
{
    // The sides are JSON values, so 64-bit numbers reach the mapper uncut.
    const auto image = [](const char *url, Json w, Json h) {
        return Json{{ek::url, url}, {ek::width, w}, {ek::height, h}};
    };
    const qint64 twoTo32 = qint64(1) << 32;
    // The longest side that still counts as real. Two such sides give an area of 10^12, which fits
    // 64 bits but not 32.
    const qint64 largest = 1'000'000;
    struct Case
    {
        const char *name;
        Json hostile; // the candidate with odd sides, beside a plain 640x480 one
        std::optional<qint64> width, height; // of the picture taken
        QString url;
    };
    // Each odd picture competes with a plain one of 640x480, an area of 307200. In "one side
    // absurd" the area would be 1000001 * 2 = 2000002 and would win, so the plain picture is right
    // only because a side over the limit makes the whole size unknown. With both sides exactly at
    // the limit the odd picture wins.
    const Case cases[] = {
        {"sides of 2^32", image("https://i/odd", twoTo32, twoTo32), 640, 480,
         QStringLiteral("https://i/plain")},
        {"the largest integers",
         image("https://i/odd", std::numeric_limits<qint64>::max(),
               std::numeric_limits<qint64>::max()),
         640, 480, QStringLiteral("https://i/plain")},
        {"one side absurd", image("https://i/odd", largest + 1, 2), 640, 480,
         QStringLiteral("https://i/plain")},
        {"the largest real side", image("https://i/odd", largest, largest), largest, largest,
         QStringLiteral("https://i/odd")},
        {"negative", image("https://i/odd", -1, 10), 640, 480, QStringLiteral("https://i/plain")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Json element{{ek::type, V2TIM_ELEM_TYPE_IMAGE},
                           {ek::imageList, {c.hostile, image("https://i/plain", 640, 480)}}};
        const auto m = map(c2cMessage(element));
        ASSERT_TRUE(m->image);
        EXPECT_EQ(m->image->url, c.url);
        EXPECT_EQ(m->image->width, c.width);
        EXPECT_EQ(m->image->height, c.height);
    }

    // Alone, an absurd picture is still shown, its size unknown.
    const Json alone{{ek::type, V2TIM_ELEM_TYPE_IMAGE},
                     {ek::imageList, {image("https://i/odd", twoTo32, twoTo32)}}};
    // Unknown size only ranks a picture behind those with a size; as the only candidate it is
    // still taken.
    const auto m = map(c2cMessage(alone));
    ASSERT_TRUE(m->image);
    EXPECT_EQ(m->image->url, QStringLiteral("https://i/odd"));
    EXPECT_FALSE(m->image->width);
    EXPECT_FALSE(m->image->height);
}

TEST_F(MapperTest, ALocalPathCountsOnlyDirectlyInsideTheAccountsMediaFolder)
{
    const QString inside = mediaFolder + QStringLiteral("/im-file-1-a.pdf");
    struct Case
    {
        QString path;
        std::optional<QString> local; // what the message keeps as its local path
    };
    const Case cases[] = {
        {inside, inside},
        {QStringLiteral("  ") + inside + QStringLiteral(" "), inside},
        {mediaFolder + QStringLiteral("/./im-file-1-a.pdf"), inside},
        {QStringLiteral("/etc/passwd"), std::nullopt},
        {QStringLiteral("/home/u/Documents/report.pdf"), std::nullopt},
        {mediaFolder + QStringLiteral("/../../../../.ssh/id_ed25519"), std::nullopt},
        {mediaFolder + QStringLiteral("/../0a1c/im-file-1-a.pdf"), std::nullopt},
        {mediaFolder + QStringLiteral("-x/im-file-1-a.pdf"), std::nullopt},
        {mediaFolder, std::nullopt},
        {mediaFolder + QStringLiteral("/"), std::nullopt},
        {mediaFolder + QStringLiteral("/sub/im-file-1-a.pdf"), std::nullopt},
        {QStringLiteral("im-file-1-a.pdf"), std::nullopt},
        {QStringLiteral("file://") + inside, std::nullopt},
        {QStringLiteral("~/.bashrc"), std::nullopt},
    };
    // A file's source is its url, local url or path, whichever comes first;
    // a voice's local path its local url or path.
    for (const char *key : {ek::url, ek::localUrl, ek::path}) {
        // Every path is tried under every key, so no field can let in what another refuses.
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(key) + " " + c.path.toStdString());
            const Json file{{ek::type, V2TIM_ELEM_TYPE_FILE}, {key, c.path}};
            const auto m = map(c2cMessage(file));
            ASSERT_TRUE(m->file);
            EXPECT_EQ(m->file->localPath, c.local);
            EXPECT_FALSE(m->file->url);
            // Voices do not take a local path from their url, so there is nothing to compare under
            // this key.
            if (std::string(key) == ek::url)
                continue;
            const Json voice{{ek::type, V2TIM_ELEM_TYPE_SOUND}, {key, c.path}};
            EXPECT_EQ(map(c2cMessage(voice))->voice->localPath, c.local);
        }
    }

    // Without a signed-in account's folder no local path counts.
    const Json file{{ek::type, V2TIM_ELEM_TYPE_FILE}, {ek::path, inside}};
    // The same path was accepted in the table above; only the missing folder argument makes it
    // count as not downloaded.
    EXPECT_FALSE(mapper.message(sdkMessage(c2cMessage(file)))->file->localPath);
}

TEST_F(MapperTest, FilesAndVoicesKnowWhetherTheyAreRemoteOrLocal)
{
    const QString local = mediaFolder + QStringLiteral("/im-file-1-a.pdf");
    // No name and no url: the file gets a placeholder name, and the padded path becomes its local
    // copy.
    Json file{{ek::type, V2TIM_ELEM_TYPE_FILE},
              {ek::path, QStringLiteral(" %1 ").arg(local)},
              {ek::fileSize, 12}};
    auto m = map(c2cMessage(file));
    EXPECT_EQ(m->file, (ImFileContent{QStringLiteral("未命名文件"), 12, std::nullopt, local}));
    // Once a web address is set it is the file's source, and the local path is no longer reported
    // although the element still has it.
    file[ek::url] = "https://f/a.pdf";
    file[ek::fileName] = " a.pdf ";
    m = map(c2cMessage(file));
    EXPECT_EQ(m->file, (ImFileContent{QStringLiteral("a.pdf"), 12,
                                      QStringLiteral("https://f/a.pdf"), std::nullopt}));

    // Each field needs its own check: an ftp address is not a web address, a blank local url
    // passes the choice on to the path, and a negative size counts as unknown.
    const Json voice{{ek::type, V2TIM_ELEM_TYPE_SOUND},
                     {ek::duration, 7},
                     {ek::url, "ftp://v/1"},
                     {ek::localUrl, " "},
                     {ek::path, mediaFolder + QStringLiteral("/im-voice-1.m4a")},
                     {ek::dataSize, -1}};
    m = map(c2cMessage(voice));
    EXPECT_EQ(m->voice,
              (ImVoiceContent{7, std::nullopt, mediaFolder + QStringLiteral("/im-voice-1.m4a"),
                              std::nullopt}));
}

TEST_F(MapperTest, DeliveryFollowsTheStatus)
{
    struct Case
    {
        Json status;
        ImMessageDeliveryState delivery;
    };
    // Status 4 and a missing status both end as unknown, so an unfamiliar value is never shown as
    // sent or failed.
    const Case cases[] = {{1, ImMessageDeliveryState::sending},
                          {2, ImMessageDeliveryState::sent},
                          {3, ImMessageDeliveryState::failed},
                          {4, ImMessageDeliveryState::unknown},
                          {nullptr, ImMessageDeliveryState::unknown}};
    for (const Case &c : cases) {
        Json json = c2cMessage(textElement(QStringLiteral("x")));
        json[mk::status] = c.status;
        EXPECT_EQ(map(json)->delivery, c.delivery) << c.status.dump();
    }
}

TEST_F(MapperTest, ARecalledMessageCarriesNothingOfItsContent)
{
    // The reader is set to offer a reply, a share and a mention, so their absence below can only
    // come from the recalled status.
    payloads->reply = ImReplyReference{QStringLiteral("r"), {}, {}, QStringLiteral("s")};
    payloads->share = someShare();
    payloads->mentions = {ImMentionEntity{1, QStringLiteral("u1"), QStringLiteral("a"), 0, 2}};
    Json json = groupMessage(textElement(QStringLiteral("@a hi")));
    // The status that marks a recall. Such a message reads as a system line that was sent,
    // whatever element it still contains.
    json[mk::status] = 6;
    json[mk::groupAtUserList] = {"u1"};
    json[mk::cloudCustomData] = "{}";
    const auto m = map(json);
    EXPECT_EQ(m->text, QStringLiteral("消息已撤回"));
    EXPECT_EQ(m->kind, ImMessageKind::system);
    EXPECT_EQ(m->visibility, ImMessageVisibility::recalled);
    EXPECT_EQ(m->delivery, ImMessageDeliveryState::sent);
    EXPECT_FALSE(m->replyTo);
    EXPECT_FALSE(m->share);
    EXPECT_TRUE(m->mentions.isEmpty());
    EXPECT_TRUE(m->mentionedImUserIds.isEmpty());
    EXPECT_EQ(asRecalled(m), m) << "already fully recalled";

    // The same JSON with an ordinary status gets all three back, which shows that the checks above
    // were not empty.
    json[mk::status] = 2;
    const auto normal = map(json);
    EXPECT_EQ(normal->replyTo, payloads->reply);
    EXPECT_EQ(normal->share, payloads->share);
    EXPECT_EQ(normal->mentions, payloads->mentions);
}

TEST_F(MapperTest, ShareOnlyOnTextAndMentionsOnlyWithAtUsers)
{
    payloads->share = someShare();
    payloads->mentions = {ImMentionEntity{1, QStringLiteral("u1"), QStringLiteral("a"), 0, 2}};
    // The reader would hand out a share and a mention, but a picture takes no share, and without
    // at-user ids the mentions are not even asked for.
    Json image = groupMessage({{ek::type, V2TIM_ELEM_TYPE_IMAGE}});
    EXPECT_FALSE(map(image)->share);
    EXPECT_TRUE(map(image)->mentions.isEmpty());
    EXPECT_TRUE(payloads->mentionAsks.isEmpty()) << "no at-user ids, no mention decoding";

    Json text = groupMessage(textElement(QStringLiteral("@a")));
    // 42 ids go in. Trimming turns " u1 " into a duplicate and the empty one is dropped, which
    // leaves u1 to u40; the first 30 are kept, so the last is u30. Removing duplicates before
    // trimming would count u1 twice and end at u29.
    QStringList many{QStringLiteral(" u1 "), QStringLiteral("u1"), QStringLiteral(""),
                     QStringLiteral("u2")};
    for (int i = 3; i <= 40; ++i)
        many << QStringLiteral("u%1").arg(i);
    text[mk::groupAtUserList] = many;
    const auto m = map(text);
    EXPECT_EQ(m->share, payloads->share);
    ASSERT_EQ(m->mentionedImUserIds.size(), 30);
    EXPECT_EQ(m->mentionedImUserIds.first(), QStringLiteral("u1"));
    EXPECT_EQ(m->mentionedImUserIds.last(), QStringLiteral("u30"));
    // The two picture mappings asked nothing, so this single call belongs to the text.
    EXPECT_EQ(payloads->mentionAsks.size(), 1);
}

TEST_F(MapperTest, FillsIdentityAndReceiptFieldsByConversationKind)
{
    Json c2c = c2cMessage(textElement(QStringLiteral("x")), " m1 ");
    c2c[mk::convId] = " peer ";
    c2c[mk::userId] = " peer ";
    c2c[mk::sender] = " peer ";
    // A blank nickname counts as missing, so the name card is used instead.
    c2c[mk::senderNickName] = "  ";
    c2c[mk::senderNameCard] = " 卡片 ";
    c2c[mk::senderFaceUrl] = " https://a/f ";
    c2c[mk::isPeerRead] = true;
    c2c[mk::needReadReceipt] = true;
    // Zero is a valid sequence and must stay apart from "not set", while the negative random value
    // below is dropped.
    c2c[mk::seq] = 0;
    c2c[mk::rand] = -1;
    // Ownership follows this flag, even though the sender is given as "peer".
    c2c[mk::isFromSelf] = true;
    auto m = map(c2c);
    EXPECT_EQ(m->providerMessageId, QStringLiteral("m1"));
    EXPECT_EQ(m->conversationKey.value(), QStringLiteral("c2c:peer"));
    EXPECT_EQ(m->senderImUserId, QStringLiteral("peer"));
    EXPECT_EQ(m->senderName, QStringLiteral("卡片"));
    EXPECT_EQ(m->senderAvatarUrl, QStringLiteral("https://a/f"));
    EXPECT_EQ(m->peerRead, true);
    EXPECT_FALSE(m->needsReadReceipt);
    EXPECT_EQ(m->sequence, 0);
    EXPECT_EQ(m->random, std::nullopt);
    EXPECT_TRUE(m->mine);

    Json group = groupMessage(textElement(QStringLiteral("x")));
    group[mk::groupId] = " g1 ";
    // Both flags are set here as in the private message, with the opposite result: a group keeps
    // the receipt request and ignores the peer-read flag.
    group[mk::isPeerRead] = true;
    group[mk::needReadReceipt] = true;
    // A message without a server id is identified by its local id.
    group.erase(mk::msgId);
    group[mk::localId] = "local-1";
    m = map(group);
    EXPECT_EQ(m->conversationKey.value(), QStringLiteral("group:g1"));
    EXPECT_EQ(m->providerMessageId, QStringLiteral("local-1"));
    EXPECT_EQ(m->peerRead, std::nullopt);
    EXPECT_TRUE(m->needsReadReceipt);
    EXPECT_FALSE(m->mine);
}

TEST_F(MapperTest, CapturePayloadsBecomeNoticesReportsOrUnverifiedLines)
{
    // The content does not matter, since the scripted reader ignores it; only the fields set below
    // decide what the message becomes.
    const Json custom = customElement(QStringLiteral("{\"orvat_custom_version\":1}"));

    payloads->notice = ImGroupCaptureNotice{QStringLiteral("e1"), QStringLiteral("42"),
                                            QStringLiteral("小王"), QStringLiteral("screenshot")};
    // Equal to the notice's actor id, which is what makes the message the user's own. The
    // message's own sender flag is not set.
    payloads->signedIn = QStringLiteral("42");
    auto m = map(groupMessage(custom));
    EXPECT_EQ(m->kind, ImMessageKind::system);
    EXPECT_EQ(m->text, QStringLiteral("小王 正在截屏"));
    EXPECT_EQ(m->captureNotice, payloads->notice);
    EXPECT_TRUE(m->mine) << "the notice's actor is the signed-in user";
    payloads->signedIn = QStringLiteral("7");
    EXPECT_FALSE(map(groupMessage(custom))->mine);

    // Without a notice the mapper uses the event type a client reported, worded as a reminder from
    // an old device, so that it reads differently from a verified notice.
    payloads->notice.reset();
    payloads->captureEvent = ImGroupCaptureEventType::recordingStarted;
    Json own = groupMessage(custom);
    own[mk::isFromSelf] = true;
    EXPECT_EQ(map(own)->text, QStringLiteral("旧版设备提醒：你（peer） 的设备曾报告录屏开始"));
    // With a blank sender and the own-message flag off, there is nobody to name, and the line says
    // the sender is unknown.
    own[mk::sender] = " ";
    own[mk::isFromSelf] = false;
    payloads->captureEvent = ImGroupCaptureEventType::screenshot;
    EXPECT_EQ(map(own)->text, QStringLiteral("旧版设备提醒：未知发送者 截取了本群聊天画面"));

    // The reader now recognises a capture payload but offers neither notice nor event. The user
    // sees an unverifiable line, in private and group chats alike.
    payloads->captureEvent.reset();
    payloads->capturePayload = true;
    for (const Json &json : {groupMessage(custom), c2cMessage(custom)}) {
        m = map(json);
        EXPECT_EQ(m->kind, ImMessageKind::unsupported);
        EXPECT_EQ(m->text, QStringLiteral("[无法验证的截录屏提醒]"));
    }

    // A private chat never carries a trusted notice or a client report.
    payloads->capturePayload = false;
    payloads->notice = ImGroupCaptureNotice{QStringLiteral("e1"), QStringLiteral("42"),
                                            QStringLiteral("小王"), QStringLiteral("screenshot")};
    payloads->captureEvent = ImGroupCaptureEventType::screenshot;
    EXPECT_EQ(map(c2cMessage(custom))->kind, ImMessageKind::unsupported);
    EXPECT_FALSE(map(c2cMessage(custom))->captureNotice);
}

TEST_F(MapperTest, GroupReportsShowTheirTextOrAreHidden)
{
    // A null type leaves the key out altogether, so the tests also cover a report without a type.
    const auto report = [](Json type) {
        Json element{{ek::type, V2TIM_ELEM_TYPE_GROUP_REPORT}};
        if (!type.is_null())
            element[ek::reportType] = type;
        return groupMessage(element);
    };
    EXPECT_EQ(map(report(4))->text, QStringLiteral("你已被移出群聊"));
    EXPECT_EQ(map(report(4))->kind, ImMessageKind::system);
    // An unknown or missing type gets a general text instead of an empty line.
    EXPECT_EQ(map(report(99))->text, QStringLiteral("群系统通知"));
    EXPECT_EQ(map(report(nullptr))->text, QStringLiteral("群系统通知"));
    // These reports are filtered out before mapping. Types not on the list stay visible, even a
    // report with no type.
    for (int hidden : {6, 8, 11, 15, 20, 21})
        EXPECT_FALSE(mapper.shouldIncludeMessage(sdkMessage(report(hidden)))) << hidden;
    for (Json shown : {Json(7), Json(4), Json(nullptr)})
        EXPECT_TRUE(mapper.shouldIncludeMessage(sdkMessage(report(shown)))) << shown.dump();
    EXPECT_TRUE(mapper.shouldIncludeMessage(sdkMessage(c2cMessage(textElement("x")))));
}

TEST_F(MapperTest, GroupTipsBecomeManagementNoticesOrFixedTexts)
{
    namespace mb = imkeys::member;
    const auto member = [](const char *id, const char *nick, const char *card) {
        return Json{{mb::userId, id}, {mb::nickName, nick}, {mb::nameCard, card}};
    };
    // Every tip has the same operator, id "1" with the name "老板", so the cases differ only in
    // type, members and changes.
    const auto tips = [&](int type, Json members, Json changes = Json::array()) {
        return groupMessage({{ek::type, V2TIM_ELEM_TYPE_GROUP_TIPS},
                             {ek::tipsType, type},
                             {ek::opMember, member("1", "老板", "")},
                             {ek::memberList, std::move(members)},
                             {ek::groupChangeInfoList, std::move(changes)}});
    };

    // A blank nickname gives way to the name card, which is trimmed as well. The text then names
    // the operator first and joins the targets with "、".
    auto m = map(tips(5, {member("2", " ", "卡甲"), member("3", "", " 卡乙 ")}));
    ASSERT_TRUE(m->managementNotice);
    EXPECT_EQ(m->managementNotice->action, QStringLiteral("admin"));
    EXPECT_EQ(m->managementNotice->actor, (ImGroupNoticeParticipant{"1", "老板"}));
    EXPECT_EQ(m->managementNotice->targets,
              (QList<ImGroupNoticeParticipant>{{"2", "卡甲"}, {"3", "卡乙"}}));
    EXPECT_EQ(m->text, QStringLiteral("老板将卡甲、卡乙设为管理员"));
    EXPECT_EQ(m->kind, ImMessageKind::system);

    // Without members the notice still gets one target, with an empty id and a general name, so
    // the sentence has an object.
    m = map(tips(6, Json::array()));
    EXPECT_EQ(m->managementNotice->action, QStringLiteral("member"));
    EXPECT_EQ(m->managementNotice->targets, (QList<ImGroupNoticeParticipant>{{"", "群成员"}}));

    namespace chk = imkeys::change;
    // Change type 5 carries the new owner's id, "9", and the name is looked up in the member list.
    // The rename listed before it must not stop the mapper from finding the transfer.
    m = map(tips(7, {member("9", "新人", "")},
                 {{{chk::type, 1}, {chk::value, "新名字"}}, {{chk::type, 5}, {chk::value, "9"}}}));
    EXPECT_EQ(m->managementNotice->action, QStringLiteral("transfer"));
    EXPECT_EQ(m->text, QStringLiteral("老板将群主转让给了新人"));
    // The id is known but no member has it, so the target keeps its id and gets a general title as
    // its name.
    m = map(tips(7, Json::array(), {{{chk::type, 5}, {chk::value, "9"}}}));
    EXPECT_EQ(m->managementNotice->targets, (QList<ImGroupNoticeParticipant>{{"9", "新群主"}}));

    // Tip type 7 is a transfer only when a change of type 5 is present; a rename alone gives a
    // plain text and no notice.
    m = map(tips(7, Json::array(), {{{chk::type, 1}, {chk::value, "新名字"}}}));
    EXPECT_FALSE(m->managementNotice);
    EXPECT_EQ(m->text, QStringLiteral("群资料已更新"));
    EXPECT_EQ(map(tips(10, Json::array()))->text, QStringLiteral("已置顶一条群消息"));
    EXPECT_EQ(map(tips(42, Json::array()))->text, QStringLiteral("群聊动态"));
}

Json conversationJson(int type, const char *target)
{
    // Type 2 gives a "group_" id and fills the group field; any other type gets the private form.
    // So conversationJson(2, "g1") has the id "group_g1", and type 3 still starts with "c2c_".
    Json c{{ck::type, type}, {ck::id, std::string(type == 2 ? "group_" : "c2c_") + target}};
    c[type == 2 ? ck::groupId : ck::userId] = target;
    return c;
}

TEST_F(MapperTest, RejectsTheSystemConversationAndUnknownTypes)
{
    Json system = conversationJson(3, "x");
    // Matched after trimming. This conversation is rejected by design, so it must not ask for a
    // sync, unlike the unknown type below, which may point to something missed.
    system[ck::id] = " @TIM#SYSTEM ";
    const V2TimConversation systemConversation(system);
    EXPECT_FALSE(mapper.conversation(systemConversation));
    EXPECT_FALSE(mapper.shouldRequestSyncAfterRejectedConversation(systemConversation));

    const V2TimConversation otherType(conversationJson(3, "x"));
    EXPECT_FALSE(mapper.conversation(otherType));
    EXPECT_TRUE(mapper.shouldRequestSyncAfterRejectedConversation(otherType));

    // The blank target leaves nothing after the "c2c_" prefix, so no key can be built and the
    // entry is dropped.
    Json noId = conversationJson(1, " ");
    EXPECT_FALSE(mapper.conversation(V2TimConversation(noId)));
}

TEST_F(MapperTest, MapsAConversationEntry)
{
    Json json = conversationJson(2, " g1 ");
    json[ck::showName] = " 群名 ";
    json[ck::unreadCount] = 3;
    json[ck::faceUrl] = " ";
    json[ck::orderKey] = 1700000005000LL;
    json[ck::isPinned] = true;
    // Of the two entries, type 3 is the one that counts as a mention: further down, type 2 alone
    // leaves the flag off.
    json[ck::groupAtInfoList] = {{{imkeys::atInfo::atType, 2}}, {{imkeys::atInfo::atType, 3}}};
    Json last = groupMessage(textElement(QStringLiteral(" 最后 ")));
    json[ck::lastMessage] = last;

    auto c = mapper.conversation(V2TimConversation(json));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->key.value(), QStringLiteral("group:g1"));
    EXPECT_EQ(c->title, QStringLiteral(" 群名 ")) << "a shown name is kept untrimmed";
    EXPECT_EQ(c->unreadCount, 3);
    EXPECT_FALSE(c->avatarUrl);
    EXPECT_EQ(c->lastMessagePreview, QStringLiteral("最后"));
    EXPECT_EQ(c->lastMessageAt->toMSecsSinceEpoch(), 1700000000000LL);
    // The update time is that of the last message, although the order key is five seconds later;
    // the order key sets only the position in the list.
    EXPECT_EQ(c->updatedAt, c->lastMessageAt);
    EXPECT_EQ(c->orderedAt->toMSecsSinceEpoch(), 1700000005000LL);
    EXPECT_TRUE(c->pinned);
    EXPECT_TRUE(c->hasUnreadMention);

    // A blank name falls back to the group id, here "g1" without its padding.
    json[ck::showName] = "  ";
    json[ck::groupAtInfoList] = {{{imkeys::atInfo::atType, 2}}};
    last[mk::status] = 6;
    json[ck::lastMessage] = last;
    json.erase(ck::orderKey);
    c = mapper.conversation(V2TimConversation(json));
    EXPECT_EQ(c->title, QStringLiteral("g1"));
    EXPECT_EQ(c->lastMessagePreview, QStringLiteral("消息已撤回"));
    EXPECT_EQ(c->orderedAt, c->lastMessageAt) << "the order time falls back to the last message";
    EXPECT_FALSE(c->hasUnreadMention);

    // A report of a hidden type as the last message. Its text must not show in the list, but its
    // time still counts as the last activity.
    json[ck::lastMessage] =
        groupMessage({{ek::type, V2TIM_ELEM_TYPE_GROUP_REPORT}, {ek::reportType, 8}});
    json[ck::orderKey] = 1700000009000LL;
    c = mapper.conversation(V2TimConversation(json));
    EXPECT_FALSE(c->lastMessagePreview) << "a hidden report is not previewed";
    EXPECT_EQ(c->updatedAt, c->lastMessageAt);

    // With no last message at all, the order time is the only one left and becomes the update
    // time.
    json.erase(ck::lastMessage);
    c = mapper.conversation(V2TimConversation(json));
    EXPECT_FALSE(c->lastMessageAt);
    EXPECT_EQ(c->updatedAt->toMSecsSinceEpoch(), 1700000009000LL);

    Json direct = conversationJson(1, "u1");
    direct[ck::groupAtInfoList] = {{{imkeys::atInfo::atType, 1}}};
    c = mapper.conversation(V2TimConversation(direct));
    EXPECT_EQ(c->key.value(), QStringLiteral("c2c:u1"));
    EXPECT_FALSE(c->hasUnreadMention) << "private chats have no mentions";
    EXPECT_EQ(c->unreadCount, 0);
}

TEST_F(MapperTest, ReadsConversationKeysFromProviderIds)
{
    struct Case
    {
        const char *id;
        std::optional<QString> key;
    };
    // The prefix decides the kind and is case-sensitive, so "C2C_u1" gives no key. A prefix with
    // nothing or only spaces after it gives none either.
    const Case cases[] = {
        {"c2c_u1", QStringLiteral("c2c:u1")},
        {" group_g1 ", QStringLiteral("group:g1")},
        {"c2c_", std::nullopt},
        {"group_  ", std::nullopt},
        {"@TIM#SYSTEM", std::nullopt},
        {"C2C_u1", std::nullopt},
    };
    for (const Case &c : cases) {
        const auto key = mapper.conversationKeyFromProviderId(QString::fromLatin1(c.id));
        EXPECT_EQ(key ? std::optional<QString>(key->value()) : std::nullopt, c.key) << c.id;
    }
}

TEST_F(MapperTest, ReadReceiptsKeepCompleteEntriesAndTheLatestTimePerReader)
{
    namespace rk = imkeys::receipt;
    const auto c2c = [](const char *user, qint64 seconds) {
        return V2TimMessageReceipt(Json{{rk::userId, user}, {rk::timestamp, seconds}});
    };
    const qint64 ten = 1700000000;
    const auto receipts =
        mapper.c2cReadReceipts({c2c("u1", ten), c2c("u2", ten), c2c("u1", ten + 300),
                                c2c("u1", ten - 3600), c2c(" ", ten), c2c("u3", 0)});
    ASSERT_EQ(receipts.size(), 2);
    EXPECT_EQ(receipts[0].peerImUserId, QStringLiteral("u1"));
    EXPECT_EQ(receipts[0].readAt.toMSecsSinceEpoch(), (ten + 300) * 1000);
    EXPECT_EQ(receipts[1].peerImUserId, QStringLiteral("u2"));

    // Starts from a complete receipt and overwrites the given fields, so each case below has just
    // one fault.
    const auto group = [](Json changes) {
        Json json{
            {rk::groupId, " g1 "}, {rk::msgId, "m1"}, {rk::readCount, 2}, {rk::unreadCount, 0}};
        json.update(changes);
        return V2TimMessageReceipt(json);
    };
    const auto counted =
        mapper.groupReadReceipts({group(Json::object()), group({{rk::readCount, -1}}),
                                  group({{rk::msgId, " "}}), group({{rk::unreadCount, "3"}})});
    // A negative count, a blank message id and a count given as text each drop the whole receipt.
    // An unread count of 0 is valid and means that everyone has read the message.
    ASSERT_EQ(counted.size(), 1);
    EXPECT_EQ(counted[0], (ImGroupReadReceipt{"g1", "m1", 2, 0}));
}

} // namespace
