#pragma once

#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>
#include <stdexcept>

namespace orvat {

class BinaryMessenger;
class Clock;

// What the inspection of a recorded voice file found.
struct VoiceMediaInfo
{
    std::chrono::milliseconds duration{0};
};

// A recorded voice file that holds no audio. The reason code is for logs;
// message() is what the user reads.
class ImInvalidVoiceException : public std::runtime_error
{
public:
    explicit ImInvalidVoiceException(QString reason);
    const QString &reason() const { return m_reason; }
    static QString message() { return QStringLiteral("录音未成功生成，请重新录制"); }

private:
    QString m_reason;
};

// path -> what the file holds; fails with ImInvalidVoiceException.
using VoiceMediaProbe = std::function<QCoro::Task<VoiceMediaInfo>(QString path)>;

// Checks a finished recording before it is sent. This client records
// nothing, so nothing calls it; it is what a recording feature builds on.
class ImVoiceMediaValidator
{
public:
    explicit ImVoiceMediaValidator(VoiceMediaProbe probe);

    QCoro::Task<VoiceMediaInfo> inspect(QString path) const;

private:
    VoiceMediaProbe m_probe;
};

// "inspect" {path} on the application's voice media channel, answered within
// 5 seconds with {durationMs, hasSamples}. This build has no native handler,
// so it fails at once as a missing plug-in (PluginUnavailableException).
VoiceMediaProbe nativeVoiceMediaProbe(BinaryMessenger *messenger, std::shared_ptr<Clock> clock);

// The answer of "inspect" as VoiceMediaInfo; ImInvalidVoiceException
// "no_audio_samples" unless hasSamples is exactly true and durationMs a finite number.
VoiceMediaInfo voiceMediaInfoFromAnswer(const QVariant &answer);

} // namespace orvat
