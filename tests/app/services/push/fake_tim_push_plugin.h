#pragma once

#include "engine/platform_channels.h"
#include "tests/support/fake_plugin.h"

#include <optional>

namespace orvat::test {

// The vendor's push plug-in that this desktop lacks, for the tests that need
// one to answer: it unregisters, tells `registration` and grants `permission`.
// failNext() scripts its errors, such as the missing IM identity.
class FakeTimPushPlugin final : public FakePlugin
{
public:
    FakeTimPushPlugin()
        : FakePlugin(QString::fromLatin1(channels::kTimPush))
    {}

    std::optional<QString> registration;
    bool permission = true;

    static PlatformError noLocalIdentity(int code)
    {
        return {QString::fromLatin1(channels::kTimPushNoLocalIdentity),
                QStringLiteral("no IM identity on this device"), code};
    }

protected:
    MethodResult handle(const MethodCall &call) override
    {
        if (call.method == QLatin1String("unregisterPush"))
            return MethodResult::success();
        if (call.method == QLatin1String("getRegistrationId"))
            return MethodResult::success(registration ? QVariant(*registration) : QVariant());
        if (call.method == QLatin1String("requestPermission"))
            return MethodResult::success(permission);
        return MethodResult::notImplemented();
    }
};

} // namespace orvat::test
