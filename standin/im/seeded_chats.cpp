/*
 * Fills the IM service with the demo's private chats by sending each message in its user's name
 * with a past time. replaySeededChats finds the accounts and passes them to the chat routines,
 * which build the text, picture, file and voice elements. Message and file ids come from a scope
 * string plus an index, and times count back from one account's creation, so neither depends on
 * when the program runs.
 */
#include "seeded_chats.h"

#include "imsdk/sim/im_sim_service.h"
#include "social/seeded_ids.h"
#include "seeded_links.h"
#include "seeded_voices.h"
#include "social/social_seed.h"
#include "world/world.h"

#include <array>

namespace orvat::standin {

namespace {
constexpr qint64 kSecond = 1000;
constexpr qint64 kMinute = 60 * kSecond;

// textOf picks by index modulo the size, so adding or moving a phrase changes the text of existing
// messages while their ids stay the same.
const char *const kPhrases[] = {
    "好",
    "在吗？",
    "周六的路线我看了一下，北线人少一点",
    "哈哈哈哈",
    "收到 👍",
    "我刚到地铁站，你们到哪了",
    "明天早上八点集合，别忘了带水和防晒，山上风大，最好再带一件薄外套。",
    "那家咖啡店换了新的豆子，酸度低了很多，下次带你去试试。",
    "🙂",
    "上次拍的照片我整理好了，晚点发给你",
    "路上注意安全",
    "这周末天气预报说有小雨，要不我们改到下周？或者换成室内的活动也行，你看看大家的意见。",
};

quint32 crc32Of(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        // The cast keeps a byte such as 0x89 from being sign-extended, which would flip the upper
        // 24 bits of the sum too.
        crc ^= quint8(byte);
        // 0u - 1u is all ones and 0u - 0u is zero, so the polynomial is applied only when the bit
        // shifted out is 1.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A small PNG (a soft gradient) for the seeded pictures.
QByteArray seededPicture(int width, int height)
{
    // Each row is one filter byte and three colour bytes per pixel: 320 by 200 gives 200 * 961 =
    // 192200 bytes. Red runs from 120 to 219 and green from 170 to 229, so no channel overflows
    // its byte.
    QByteArray raw;
    for (int y = 0; y < height; ++y) {
        raw.append(char(0)); // no filter
        for (int x = 0; x < width; ++x) {
            raw.append(char(120 + x * 100 / width));
            raw.append(char(170 + y * 60 / height));
            raw.append(char(200));
        }
    }
    // qCompress puts the length before the zlib stream a PNG holds.
    const QByteArray packed = qCompress(raw, 9).mid(4);

    const auto bigEndian = [](quint32 v) {
        QByteArray out(4, Qt::Uninitialized);
        out[0] = char(v >> 24);
        out[1] = char(v >> 16);
        out[2] = char(v >> 8);
        out[3] = char(v);
        return out;
    };
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    const auto chunk = [&](const char *type, const QByteArray &data) {
        QByteArray body = QByteArray(type, 4) + data;
        // A PNG chunk's length counts the data alone, while its checksum covers the type and the
        // data.
        png += bigEndian(quint32(data.size())) + body + bigEndian(crc32Of(body));
    };
    // The length 5 is given because the literal holds zero bytes, which would otherwise end it
    // early.
    chunk("IHDR", bigEndian(quint32(width)) + bigEndian(quint32(height)) +
                      QByteArray("\x08\x02\x00\x00\x00", 5));
    chunk("IDAT", packed);
    chunk("IEND", QByteArray());
    return png;
}

QString textOf(int n)
{
    const int count = int(std::size(kPhrases));
    QString text = QString::fromUtf8(kPhrases[n % count]);
    // Now and then a long one, several phrases together.
    if (n % 53 == 0) {
        // Steps of 5 never repeat a phrase here, as 5 and the 12 phrases share no factor: n = 0
        // joins phrases 0, 5, 10, 3, 8 and 1.
        for (int k = 1; k < 6; ++k)
            text += QString::fromUtf8(kPhrases[(n + k * 5) % count]);
    }
    return text;
}

void replayLongChat(ImSimService &im, const UserRecord &self, const UserRecord &peer, qint64 now)
{
    const QString scope = QStringLiteral("long-chat/%1/%2").arg(self.imUserId, peer.imUserId);
    // Files get their own "/file" scope because their indexes 0 to 3 are also used by the first
    // messages.
    const SimBlob picture = im.storeBlob(seededPicture(320, 200), QStringLiteral("风景.png"),
                                         seededId(scope + QStringLiteral("/file"), 0));
    const SimBlob document =
        im.storeBlob(QByteArray("周六徒步路线：地铁站 - 北坡 - 观景台 - 南门\n"),
                     QStringLiteral("徒步路线.txt"), seededId(scope + QStringLiteral("/file"), 1));
    // Two voice messages among the newest: one sent from a phone as MP3, the
    // peer's as AAC.
    const SimBlob mp3Voice = im.storeBlob(seededMp3Voice(2), QStringLiteral("voice.mp3"),
                                          seededId(scope + QStringLiteral("/file"), 2));
    const SimBlob aacVoice = im.storeBlob(seededAacVoice(5), QStringLiteral("voice.aac"),
                                          seededId(scope + QStringLiteral("/file"), 3));
    // Gaps from a second to a few hours, runs of up to four in one second,
    // walked back from a minute before now.
    std::vector<qint64> times(kSeededLongChatMessages);
    // The end of the chat is fixed, so times are worked out from the newest message back and
    // stored, then sent oldest first below.
    qint64 at = now - kMinute;
    for (int n = kSeededLongChatMessages - 1; n >= 0; --n) {
        times[size_t(n)] = at / kSecond * kSecond;
        // Time stands still while n % 7 is 0, 1 or 2, so messages 6, 7, 8 and 9 share one second.
        // Other steps go back 17 to 416 seconds, or three hours when n is also a multiple of 61.
        if (n % 7 >= 3)
            at -= n % 61 == 0 ? 3 * 60 * kMinute : (17 + (n * 37) % 400) * kSecond;
    }
    SimOutgoingMessage message;
    for (int n = 0; n < kSeededLongChatMessages; ++n) {
        // The parity follows n % 3, so self sends two of every three messages and the peer the one
        // with remainder 1. The voice messages rely on this: 9992 leaves 2 (self, MP3) and 9994
        // leaves 1 (peer, AAC).
        const bool mine = (n / 3 + n) % 2 == 0;
        message.sender = mine ? self.imUserId : peer.imUserId;
        message.receiver = mine ? peer.imUserId : self.imUserId;
        message.serverTimeMs = times[size_t(n)];
        message.msgId = seededId(scope, n);
        if (n == kSeededLongChatMessages - 8)
            message.elements = Json::array({simSoundElement(mp3Voice, 2)});
        else if (n == kSeededLongChatMessages - 6)
            message.elements = Json::array({simSoundElement(aacVoice, 5)});
        else if (n % 97 == 50)
            message.elements = Json::array({simImageElement(picture, 320, 200)});
        else if (n % 211 == 100)
            message.elements = Json::array({simFileElement(document, document.name)});
        else
            message.elements = Json::array({simTextElement(textOf(n))});
        im.sendMessageAs(message);
    }
    im.markC2cReadAs(self.imUserId, peer.imUserId);
    im.markC2cReadAs(peer.imUserId, self.imUserId);
}

void replayStrangerChat(ImSimService &im, const UserRecord &self, const UserRecord &stranger,
                        qint64 now)
{
    // The flag is true for a line self sends.
    const std::array<std::pair<bool, const char *>, 4> lines{{
        {false, "你好，我们在桌游夜见过"},
        {false, "周五晚上还有一桌缺人，要来吗？"},
        {true, "好呀，几点开始？"},
        {false, "八点，地址我发你"},
    }};
    const QString scope =
        QStringLiteral("stranger-chat/%1/%2").arg(self.imUserId, stranger.imUserId);
    SimOutgoingMessage message;
    // Three days back; the four lines then follow five minutes apart.
    qint64 at = now - 3 * 24 * 60 * kMinute;
    int n = 0;
    for (const auto &[mine, text] : lines) {
        message.msgId = seededId(scope, n++);
        message.sender = mine ? self.imUserId : stranger.imUserId;
        message.receiver = mine ? stranger.imUserId : self.imUserId;
        message.serverTimeMs = at;
        message.elements = Json::array({simTextElement(QString::fromUtf8(text))});
        im.sendMessageAs(message);
        at += 5 * kMinute;
    }
    im.markC2cReadAs(self.imUserId, stranger.imUserId);
    im.markC2cReadAs(stranger.imUserId, self.imUserId);
}
} // namespace

void replaySeededChats(World &world, ImSimService &im, const QString &origin)
{
    const auto self = world.users.byPhone(QStringLiteral("13800000001"));
    const auto peer = world.users.byPhone(kDemoMaplePhone);
    const auto stranger = world.users.byPhone(kDemoShopPhone);
    // One missing account drops every chat, including the voice chat, which looks up its own two
    // accounts.
    if (!self || !peer || !stranger)
        return;
    // The chats happened before the demo world was made, so every start
    // tells them at the same times.
    const qint64 now = self->createdAt;
    // The long chat ends a minute before now and the links follow at 40 and 30 seconds before it,
    // so they stay the newest messages of the same chat.
    replayLongChat(im, *self, *peer, now);
    replaySeededLinks(im, *self, *peer, now, origin);
    // replaySeededLinks marks nothing as read, and both its messages go to self, so only that side
    // needs marking again.
    im.markC2cReadAs(self->imUserId, peer->imUserId);
    replayStrangerChat(im, *self, *stranger, now);
    replaySeededVoiceChat(world, im, now);
}

} // namespace orvat::standin
