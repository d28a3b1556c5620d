#include "seeded_voices.h"

#include "imsdk/sim/im_sim_service.h"
#include "social/seeded_ids.h"
#include "social/social_seed.h"
#include "world/world.h"

#include <algorithm>
#include <stdexcept>

namespace orvat::standin {

namespace {

constexpr qint64 kMinute = 60 * 1000;
constexpr int kSampleRate = 16000;

// Most significant bit first, as both formats are written.
class BitWriter
{
public:
    void put(quint32 value, int bits)
    {
        for (int i = bits - 1; i >= 0; --i) {
            m_byte = quint8((m_byte << 1) | ((value >> i) & 1u));
            if (++m_filled == 8) {
                m_bytes.append(char(m_byte));
                m_byte = 0;
                m_filled = 0;
            }
        }
    }
    // Zero bits up to the next byte.
    QByteArray bytes() const
    {
        QByteArray out = m_bytes;
        if (m_filled > 0)
            out.append(char(quint8(m_byte << (8 - m_filled))));
        return out;
    }

private:
    QByteArray m_bytes;
    quint8 m_byte = 0;
    int m_filled = 0;
};

// Beeps of about 0.4 s with 0.2 s pauses, the way speech comes in bursts.
bool soundsAt(qint64 sample)
{
    return sample % (kSampleRate * 6 / 10) < kSampleRate * 4 / 10;
}

// AAC-LC, 16 kHz mono: the low scale-factor bands all in spectral codebook 1
// with every value 0, and one pulse of the largest amplitude on line 77
// (77 × 8000 / 1024 ≈ 600 Hz), which the decoder adds to that zero line.
constexpr int kAacBands = 10;       // lines 0..79 at 16 kHz
constexpr int kAacCodedLines = 80;  // where band 10 starts
constexpr int kAacPulseBand = 9;    // starts at line 72
constexpr int kAacPulseOffset = 5;  // line 77
constexpr int kAacGlobalGain = 171; // peaks near a quarter of full scale
constexpr int kAacFrameSamples = 1024;

QByteArray aacFrame(bool tone)
{
    BitWriter raw;
    raw.put(0, 3); // single channel element
    raw.put(0, 4); // element instance tag
    raw.put(tone ? kAacGlobalGain : 0, 8);
    raw.put(0, 1);                    // ics_reserved_bit
    raw.put(0, 2);                    // only long windows
    raw.put(0, 1);                    // sine window
    raw.put(tone ? kAacBands : 0, 6); // max_sfb
    raw.put(0, 1);                    // no prediction
    if (tone) {
        raw.put(1, 4);         // one section in codebook 1...
        raw.put(kAacBands, 5); // ...over every coded band
        for (int band = 0; band < kAacBands; ++band)
            raw.put(0, 1); // scale factor delta 0
        raw.put(1, 1);     // pulse data follows
        raw.put(0, 2);     // one pulse
        raw.put(kAacPulseBand, 6);
        raw.put(kAacPulseOffset, 5);
        raw.put(15, 4); // amplitude
    } else {
        raw.put(0, 1); // no pulse data
    }
    raw.put(0, 1); // no TNS
    raw.put(0, 1); // no gain control
    if (tone) {
        for (int quad = 0; quad < kAacCodedLines / 4; ++quad)
            raw.put(0, 1); // (0, 0, 0, 0)
    }
    raw.put(7, 3); // end
    const QByteArray payload = raw.bytes();

    BitWriter adts;
    adts.put(0xFFF, 12);
    adts.put(0, 1); // MPEG-4
    adts.put(0, 2); // layer
    adts.put(1, 1); // no CRC
    adts.put(1, 2); // AAC LC
    adts.put(8, 4); // 16 kHz
    adts.put(0, 1); // private
    adts.put(1, 3); // mono
    adts.put(0, 4); // original, home, copyright bits
    adts.put(quint32(7 + payload.size()), 13);
    adts.put(0x7FF, 11); // variable bit rate
    adts.put(0, 2);      // one raw data block
    return adts.bytes() + payload;
}

// MPEG-2 Layer III, 16 kHz mono at 8 kbit/s (36-byte frames of 576 samples):
// big values in Huffman table 1 up to one value 1 on line 44 (≈ 611 Hz), the
// pairs before it (0, 0), no scale factors.
constexpr int kMp3Pairs = 23;
constexpr int kMp3GlobalGain = 202; // peaks near a quarter of full scale
constexpr int kMp3FrameBytes = 36;
constexpr int kMp3FrameSamples = 576;

QByteArray mp3Frame(bool tone)
{
    BitWriter frame;
    frame.put(0x7FF, 11); // sync
    frame.put(2, 2);      // MPEG-2
    frame.put(1, 2);      // Layer III
    frame.put(1, 1);      // no CRC
    frame.put(1, 4);      // 8 kbit/s
    frame.put(2, 2);      // 16 kHz
    frame.put(0, 2);      // no padding, private bit
    frame.put(3, 2);      // mono
    frame.put(0, 6);      // mode extension, copyright, original, emphasis

    // Side information: one granule, one channel.
    const int huffmanBits = tone ? (kMp3Pairs - 1) + 2 + 1 : 0;
    frame.put(0, 8); // main_data_begin
    frame.put(0, 1); // private
    frame.put(quint32(huffmanBits), 12);
    frame.put(tone ? kMp3Pairs : 0, 9);
    frame.put(tone ? kMp3GlobalGain : 0, 8);
    frame.put(0, 9); // scalefac_compress: no scale factors
    frame.put(0, 1); // no window switching
    for (int region = 0; region < 3; ++region)
        frame.put(tone ? 1 : 0, 5); // table select
    frame.put(0, 4);                // region0_count
    frame.put(0, 3);                // region1_count
    frame.put(0, 1);                // scalefac_scale
    frame.put(0, 1);                // count1 table A

    // Main data.
    if (tone) {
        for (int pair = 0; pair + 1 < kMp3Pairs; ++pair)
            frame.put(1, 1); // (0, 0)
        frame.put(1, 2);     // (1, 0)
        frame.put(0, 1);     // positive
    }
    QByteArray bytes = frame.bytes();
    bytes.append(QByteArray(kMp3FrameBytes - bytes.size(), '\0'));
    return bytes;
}

int clampSeconds(int seconds)
{
    return std::clamp(seconds, 1, 60);
}

QString voiceName(SeededVoiceFormat format)
{
    return format == SeededVoiceFormat::aac ? QStringLiteral("voice.aac")
                                            : QStringLiteral("voice.mp3");
}

} // namespace

QByteArray seededAacVoice(int seconds)
{
    const qint64 samples = qint64(clampSeconds(seconds)) * kSampleRate;
    QByteArray out;
    for (qint64 at = 0; at < samples; at += kAacFrameSamples)
        out += aacFrame(soundsAt(at));
    return out;
}

QByteArray seededMp3Voice(int seconds)
{
    const qint64 samples = qint64(clampSeconds(seconds)) * kSampleRate;
    QByteArray out;
    for (qint64 at = 0; at < samples; at += kMp3FrameSamples)
        out += mp3Frame(soundsAt(at));
    return out;
}

QByteArray seededVoice(SeededVoiceFormat format, int seconds)
{
    return format == SeededVoiceFormat::aac ? seededAacVoice(seconds) : seededMp3Voice(seconds);
}

Json sendSeededVoice(ImSimService &im, const QString &from, const QString &to,
                     SeededVoiceFormat format, int seconds, std::optional<qint64> serverTimeMs,
                     const QString &scope)
{
    SimOutgoingMessage message;
    message.sender = from;
    message.receiver = to;
    message.serverTimeMs = serverTimeMs;
    if (!scope.isEmpty())
        message.msgId = seededId(scope, 0);
    const SimBlob sound = im.storeBlob(seededVoice(format, seconds), voiceName(format),
                                       scope.isEmpty() ? QString() : seededId(scope, 1));
    message.elements = Json::array({simSoundElement(sound, clampSeconds(seconds))});
    const SimReply reply = im.sendMessageAs(message);
    if (reply.code != 0)
        throw std::runtime_error("voice message refused: " + std::to_string(reply.code));
    return reply.data;
}

void replaySeededVoiceChat(World &world, ImSimService &im, qint64 now)
{
    const auto self = world.users.byPhone(QStringLiteral("13800000001"));
    const auto peer = world.users.byPhone(kDemoMomoPhone);
    if (!self || !peer)
        return;
    const QString scope = QStringLiteral("voice-chat/%1/%2").arg(self->imUserId, peer->imUserId);
    qint64 at = now - 60 * kMinute;
    SimOutgoingMessage text;
    text.sender = peer->imUserId;
    text.receiver = self->imUserId;
    text.serverTimeMs = at;
    text.msgId = seededId(scope, 0);
    text.elements = Json::array({simTextElement(QStringLiteral("路线我用语音说一下"))});
    im.sendMessageAs(text);
    sendSeededVoice(im, peer->imUserId, self->imUserId, SeededVoiceFormat::aac, 4, at += kMinute,
                    scope + QStringLiteral("/aac"));
    sendSeededVoice(im, self->imUserId, peer->imUserId, SeededVoiceFormat::mp3, 2, at += kMinute,
                    scope + QStringLiteral("/mp3"));
    im.markC2cReadAs(self->imUserId, peer->imUserId);
    im.markC2cReadAs(peer->imUserId, self->imUserId);
}

} // namespace orvat::standin
