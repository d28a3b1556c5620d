/*
 * Asks a plug-in about a voice file and turns its loosely typed answer into a duration or an
 * exception. nativeVoiceMediaProbe() builds a function that runs probeNatively() per path, which
 * hands the answer to voiceMediaInfoFromAnswer(). The validator only forwards a path to the probe
 * it was given.
 */
#include "im_voice_media_validator.h"

#include "engine/platform_channels.h"
#include "framework/async/clock.h"
#include "framework/async/with_timeout.h"
#include "framework/plugins/plugin_channel.h"

#include <QVariantMap>
#include <cmath>

namespace orvat {

namespace {

constexpr std::chrono::seconds kInspectLimit{5};

QCoro::Task<VoiceMediaInfo> probeNatively(PluginChannel channel, std::shared_ptr<Clock> clock,
                                          QString path)
{
    const QVariantMap arguments{{QStringLiteral("path"), path}};
    QCoro::Task<QVariant> call = channel.call(QStringLiteral("inspect"), arguments);
    const QVariant answer = co_await withTimeout(std::move(call), kInspectLimit, *clock);
    co_return voiceMediaInfoFromAnswer(answer);
}

} // namespace

// message() is static, so it can be called here before the base class is constructed.
ImInvalidVoiceException::ImInvalidVoiceException(QString reason)
    : std::runtime_error(message().toStdString())
    , m_reason(std::move(reason))
{}

ImVoiceMediaValidator::ImVoiceMediaValidator(VoiceMediaProbe probe)
    : m_probe(std::move(probe))
{}

QCoro::Task<VoiceMediaInfo> ImVoiceMediaValidator::inspect(QString path) const
{
    return m_probe(std::move(path));
}

VoiceMediaInfo voiceMediaInfoFromAnswer(const QVariant &answer)
{
    const QVariantMap map = answer.toMap();
    const QVariant hasSamples = map.value(QStringLiteral("hasSamples"));
    const QVariant durationMs = map.value(QStringLiteral("durationMs"));
    // The number may arrive as an integer or a double; a numeric string such as "1200" is refused,
    // not converted.
    const bool numeric =
        durationMs.typeId() == QMetaType::Int || durationMs.typeId() == QMetaType::LongLong ||
        durationMs.typeId() == QMetaType::UInt || durationMs.typeId() == QMetaType::ULongLong ||
        durationMs.typeId() == QMetaType::Double;
    // An answer that is no map becomes an empty one, whose missing hasSamples is not a Bool and so
    // ends here too.
    if (hasSamples.typeId() != QMetaType::Bool || !hasSamples.toBool() || !numeric ||
        !std::isfinite(durationMs.toDouble()))
        throw ImInvalidVoiceException(QStringLiteral("no_audio_samples"));
    // The fraction is cut off: 1234.9 becomes 1234 ms.
    return VoiceMediaInfo{std::chrono::milliseconds(qint64(durationMs.toDouble()))};
}

VoiceMediaProbe nativeVoiceMediaProbe(BinaryMessenger *messenger, std::shared_ptr<Clock> clock)
{
    const PluginChannel channel(messenger, QString::fromLatin1(channels::kVoiceMedia));
    // Channel and clock are copied into each coroutine, so an inspection under way does not depend
    // on this function object.
    return
        [channel, clock](QString path) { return probeNatively(channel, clock, std::move(path)); };
}

} // namespace orvat
