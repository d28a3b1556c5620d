#pragma once

#include <memory>
#include <qcoro/qcorotask.h>

namespace orvat {

// The voice recorder the composer owns. This client records nothing: the only
// recorder is unavailable, and the composer offers no recording and only
// cancels and disposes it.
class ImVoiceRecorder
{
public:
    virtual ~ImVoiceRecorder() = default;
    // False: no recording can be made here.
    virtual bool isAvailable() const = 0;
    // Discards a recording in progress.
    virtual QCoro::Task<> cancel() = 0;
    virtual QCoro::Task<> dispose() = 0;
};

// The recorder of this desktop: none. Cancelling and disposing have nothing
// to do.
class UnavailableImVoiceRecorder final : public ImVoiceRecorder
{
public:
    bool isAvailable() const override { return false; }
    QCoro::Task<> cancel() override;
    QCoro::Task<> dispose() override;
};

std::shared_ptr<ImVoiceRecorder> createImVoiceRecorder();

} // namespace orvat
