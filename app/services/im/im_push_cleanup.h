#pragma once

#include "framework/state/provider.h"

#include <QByteArray>
#include <exception>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// The push clean-up could not run because this device has no local IM
// identity yet; it stays due and is tried again before the next login.
class ImPushCleanupDeferred : public std::exception
{
public:
    explicit ImPushCleanupDeferred(std::optional<int> code = std::nullopt)
        : m_code(code)
    {}
    std::optional<int> code() const { return m_code; }
    const char *what() const noexcept override { return "push clean-up deferred"; }

private:
    std::optional<int> m_code;
};

// Removes this device's push registration of the previous IM identity.
class ImPushCleanup
{
public:
    virtual ~ImPushCleanup() = default;
    // Fails with ImPushCleanupDeferred when there is no local identity yet.
    virtual QCoro::Task<> clean() = 0;
};

// Nothing is registered for push in this build, so there is nothing to clean.
class NoImPushCleanup final : public ImPushCleanup
{
public:
    QCoro::Task<> clean() override { co_return; }
};

inline const Provider<std::shared_ptr<ImPushCleanup>> imPushCleanupProvider(
    [](Ref &) -> std::shared_ptr<ImPushCleanup> { return std::make_shared<NoImPushCleanup>(); });

} // namespace orvat
