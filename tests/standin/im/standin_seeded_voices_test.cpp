// Voice messages of the demo: the audio the stand-in makes, where the seed
// puts it, and the control that sends one.

#include "imsdk/model/model_keys.h"
#include "imsdk/sdk/v2tim_constants.h"
#include "im/seeded_voices.h"
#include "social/social_seed.h"
#include "tests/standin/standin_fixture.h"
#include "tests/standin/standin_im_device.h"

#include <QByteArray>

using namespace orvat;
using namespace orvat::test;

namespace {

namespace mk = imkeys::message;
namespace ek = imkeys::elem;

// The frames of the audio: false when a frame does not start where the
// previous one ended or the bytes end inside one.
struct Frames
{
    // Stays true for empty input, which then has a count of 0, so callers that need audio must
    // look at the count as well.
    bool whole = true;
    int count = 0;
};

// Walks from header to header: each step checks the sync bits, works out the frame's length and
// jumps by it. On a failure the count holds the whole frames passed so far.
Frames framesOf(const QByteArray &bytes, standin::SeededVoiceFormat format)
{
    Frames frames;
    qsizetype at = 0;
    while (at < bytes.size()) {
        // An ADTS header takes at least 7 bytes and the length below is read from bytes 3 to 5, so
        // this keeps those reads inside the data. Both formats start a frame with eight set bits.
        if (bytes.size() - at < 7 || quint8(bytes[at]) != 0xFF)
            return {false, frames.count};
        const quint8 second = quint8(bytes[at + 1]);
        // MP3 frames are taken to be 36 bytes long without reading a length from the header. At
        // 576 samples a frame and 16,000 a second that is 36 ms a frame, or 8 kbit/s.
        qsizetype length = 36;
        if (format == standin::SeededVoiceFormat::aac) {
            // The mask keeps the rest of the sync word and the two layer bits, which are zero in
            // ADTS. It ignores the version and checksum bits, so 0xF1 and 0xF9 both pass.
            if ((second & 0xF6) != 0xF0)
                return {false, frames.count};
            // The ADTS frame length has 13 bits spread over three bytes and includes the header.
            // With low bits 0 in byte 3, then 0x04 and 0x20, it is 32 + 1 = 33 bytes.
            length = ((quint8(bytes[at + 3]) & 0x03) << 11) | (quint8(bytes[at + 4]) << 3) |
                     (quint8(bytes[at + 5]) >> 5);
        } else if ((second & 0xE0) != 0xE0 || (second & 0xF6) == 0xF0) {
            // MP3 needs the three top bits set, and a byte with the ADTS pattern is turned away.
            // So 0xF3 passes as MP3 while 0xF1 does not, which keeps one clip from counting as
            // both kinds.
            return {false, frames.count};
        }
        // A length of 0 would keep the loop on the same byte for ever, and one that runs past the
        // end means that the last frame is cut.
        if (length < 7 || at + length > bytes.size())
            return {false, frames.count};
        at += length;
        ++frames.count;
    }
    return frames;
}

TEST(StandinVoiceAudio, WholeFramesOfTheAskedLengthInAFewKilobytes)
{
    using standin::SeededVoiceFormat;
    struct Case
    {
        SeededVoiceFormat format;
        int seconds;
        int frames; // 16 000 samples a second, 1 024 per AAC frame, 576 per MP3 frame
    };
    // Counts are samples over frame size, rounded up: 3 s of AAC is 48,000 / 1,024 = 46.9, so 47.
    // Asking for 0 s gives the 16 frames of one second, and 99 s gives the 938 of sixty, so the
    // generator clamps to 1 to 60 seconds.
    const Case cases[] = {
        {SeededVoiceFormat::aac, 3, 47},   {SeededVoiceFormat::aac, 0, 16},
        {SeededVoiceFormat::aac, 99, 938}, {SeededVoiceFormat::mp3, 2, 56},
        {SeededVoiceFormat::mp3, 1, 28},   {SeededVoiceFormat::mp3, 60, 1667},
    };
    for (const Case &c : cases) {
        const QByteArray audio = standin::seededVoice(c.format, c.seconds);
        const Frames frames = framesOf(audio, c.format);
        EXPECT_TRUE(frames.whole) << int(c.format) << " " << c.seconds;
        EXPECT_EQ(frames.count, c.frames) << int(c.format) << " " << c.seconds;
    }
    // Five seconds of MP3 is 139 frames of 36 bytes, 5,004 in all. The AAC limit is tighter: 79
    // frames must average less than 26 bytes.
    EXPECT_LT(standin::seededAacVoice(5).size(), 2048);
    EXPECT_LT(standin::seededMp3Voice(5).size(), 8192);
}

class StandinSeededVoices : public StandinFixture
{
protected:
    void SetUp() override
    {
        seedChats = true;
        StandinFixture::SetUp();
    }

    QString imIdOf(const QString &phone) { return world().users.byPhone(phone)->imUserId; }

    // The newest `count` messages with `peer`, newest first.
    Json newest(StandinImDevice &device, const QString &peer, int count)
    {
        Json params = Json::object();
        params["conversation_type"] = V2TIM_C2C;
        params["target"] = peer.toStdString();
        params["count"] = count;
        const SimReply reply = device.call(QStringLiteral("getHistoryMessageList"), params);
        EXPECT_EQ(reply.code, 0);
        return reply.data["message_list"];
    }

    // "<sender phone>:<seconds>:<aac|mp3>" of each voice message, oldest first;
    // the kind read from the downloaded audio.
    QStringList voices(StandinImDevice &device, const Json &messages)
    {
        QStringList found;
        // The messages come newest first, so walking backwards gives the oldest first.
        for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
            const Json &element = (*it)[mk::elements][0];
            if (element[ek::type] != V2TIM_ELEM_TYPE_SOUND)
                continue;
            Json params = Json::object();
            params["uuid"] = element[ek::uuid];
            const SimReply download = device.call(QStringLiteral("downloadBlob"), params);
            EXPECT_EQ(download.code, 0);
            const QByteArray audio = QByteArray::fromBase64(
                QByteArray::fromStdString(download.data["data"].get<std::string>()));
            // The audio is tried as both kinds, and only a clip that parses as exactly one gets
            // its name. Empty audio parses as both and so shows as "?".
            const bool aac = framesOf(audio, standin::SeededVoiceFormat::aac).whole;
            const bool mp3 = framesOf(audio, standin::SeededVoiceFormat::mp3).whole;
            const QString sender = QString::fromStdString((*it)[mk::sender].get<std::string>());
            // Stays empty for a sender outside the candidates, so the entry then starts with a
            // colon and matches no expected string.
            QString phone;
            for (const QString &candidate :
                 {QStringLiteral("13800000001"), standin::kDemoMaplePhone, standin::kDemoMomoPhone,
                  standin::kDemoQingPhone}) {
                if (imIdOf(candidate) == sender)
                    phone = candidate;
            }
            found.append(QStringLiteral("%1:%2:%3")
                             .arg(phone)
                             .arg(element[ek::duration].get<int>())
                             .arg(aac && !mp3 ? QStringLiteral("aac")
                                              : (mp3 && !aac ? QStringLiteral("mp3")
                                                             : QStringLiteral("?"))));
        }
        return found;
    }
};

TEST_F(StandinSeededVoices, TheFriendChatsHoldAacAndMp3VoiceMessages)
{
    StandinImDevice self(server->imService(), imIdOf(QStringLiteral("13800000001")));
    ASSERT_TRUE(self.loggedIn());
    EXPECT_EQ(voices(self, newest(self, imIdOf(standin::kDemoMaplePhone), 20)),
              (QStringList{"13800000001:2:mp3", "13800000004:5:aac"}));
    const Json momo = newest(self, imIdOf(standin::kDemoMomoPhone), 20);
    // Three messages but two voices: the helper skips the one that is not sound.
    EXPECT_EQ(momo.size(), 3u);
    EXPECT_EQ(voices(self, momo), (QStringList{"13800000005:4:aac", "13800000001:2:mp3"}));
}

TEST_F(StandinSeededVoices, TheControlSendsAVoiceMessageFromOneAccountToAnother)
{
    StandinImDevice self(server->imService(), imIdOf(QStringLiteral("13800000001")));
    const HttpResult sent = http->json("POST", "/control/voice-messages",
                                       {{"from_phone", standin::kDemoQingPhone.toStdString()},
                                        {"to_phone", "13800000001"},
                                        {"format", "mp3"},
                                        {"duration_seconds", 7}});
    ASSERT_EQ(sent.status, 200) << sent.body.toStdString();
    EXPECT_FALSE(sent.data()["message"][mk::msgId].get<std::string>().empty());
    const Json received = newest(self, imIdOf(standin::kDemoQingPhone), 5);
    EXPECT_EQ(voices(self, received), QStringList{"13800000008:7:mp3"});

    // Without a format it is AAC of three seconds.
    ASSERT_EQ(http->json("POST", "/control/voice-messages",
                         {{"from_phone", standin::kDemoQingPhone.toStdString()},
                          {"to_phone", "13800000001"}})
                  .status,
              200);
    EXPECT_EQ(voices(self, newest(self, imIdOf(standin::kDemoQingPhone), 5)),
              (QStringList{"13800000008:7:mp3", "13800000008:3:aac"}));

    struct Case
    {
        nlohmann::json body;
        int status;
    };
    const std::string qing = standin::kDemoQingPhone.toStdString();
    // The control is stricter than the generator: it refuses 0 and 61 seconds where the generator
    // would clamp. A number sent as a string and an account writing to itself are also bad
    // requests, while a well-formed phone without an account is 404.
    const Case refused[] = {
        {{{"from_phone", qing}, {"to_phone", "13800000001"}, {"format", "wav"}}, 400},
        {{{"from_phone", qing}, {"to_phone", "13800000001"}, {"duration_seconds", 0}}, 400},
        {{{"from_phone", qing}, {"to_phone", "13800000001"}, {"duration_seconds", 61}}, 400},
        {{{"from_phone", qing}, {"to_phone", "13800000001"}, {"duration_seconds", "5"}}, 400},
        {{{"from_phone", qing}, {"to_phone", qing}}, 400},
        {{{"from_phone", qing}, {"to_phone", "13899999999"}}, 404},
    };
    for (const Case &c : refused) {
        EXPECT_EQ(http->json("POST", "/control/voice-messages", c.body).status, c.status)
            << c.body.dump();
    }
    // The same two fields were accepted above without a format, so the 403 comes from the Origin
    // header, which names a page on another origin.
    const HttpResult fromAPage = http->send(
        "POST", QStringLiteral("/control/voice-messages"),
        nlohmann::json({{"from_phone", qing}, {"to_phone", "13800000001"}}).dump().c_str(),
        {{"Content-Type", "application/json"}, {"Origin", "http://127.0.0.1:1"}});
    EXPECT_EQ(fromAPage.status, 403);
    // Still the two voices sent earlier: none of the refused requests left a message behind.
    EXPECT_EQ(voices(self, newest(self, imIdOf(standin::kDemoQingPhone), 5)).size(), 2);
}

} // namespace
