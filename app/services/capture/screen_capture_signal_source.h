#pragma once

#include "framework/async/stream.h"
#include "framework/state/provider.h"

#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// Whether the screen is being captured (recorded or mirrored) right now.
enum class ScreenCaptureState {
    active,
    inactive,
    unknown,
    unsupported, // the platform cannot tell
};

// One observation of the platform's capture detector: a screenshot taken, or
// the capture state as of `nativeSequence` (which only ever rises).
struct ScreenCaptureSignal
{
    bool isScreenshot = false;
    ScreenCaptureState state = ScreenCaptureState::unknown;
    QString captureKind; // "recording" for a screen recording
    QString platform;
    QString detector;
    qint64 nativeSequence = 0;
    QDateTime observedAt; // UTC

    friend bool operator==(const ScreenCaptureSignal &, const ScreenCaptureSignal &) = default;
};

// Where capture signals come from.
class ScreenCaptureSignalSource
{
public:
    virtual ~ScreenCaptureSignalSource() = default;

    virtual Stream<ScreenCaptureSignal> watchSignals() = 0;
    // The capture state now, as a snapshot signal; nothing when the platform
    // cannot tell.
    virtual QCoro::Task<std::optional<ScreenCaptureSignal>> getState() = 0;
    // Detection is wanted only while a group chat is on screen.
    virtual QCoro::Task<> setMonitoringEnabled(bool enabled) = 0;
};

// The detector of this desktop: it has none, so it sends no signal, knows no
// state and has nothing to switch.
class ScreenCaptureMonitor final : public ScreenCaptureSignalSource
{
public:
    Stream<ScreenCaptureSignal> watchSignals() override;
    QCoro::Task<std::optional<ScreenCaptureSignal>> getState() override;
    QCoro::Task<> setMonitoringEnabled(bool enabled) override;
};

inline const Provider<std::shared_ptr<ScreenCaptureSignalSource>>
    screenCaptureSignalsProvider([](Ref &) -> std::shared_ptr<ScreenCaptureSignalSource> {
        return std::make_shared<ScreenCaptureMonitor>();
    });

} // namespace orvat
