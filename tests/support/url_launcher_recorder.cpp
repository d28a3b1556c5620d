/*
 * Answers the URL channel from two switches the test sets and records the addresses whose launch
 * succeeded.
 */
#include "url_launcher_recorder.h"

#include "engine/platform_channels.h"

namespace orvat::test {

UrlLauncherRecorder::UrlLauncherRecorder()
    : FakePlugin(QString::fromLatin1(channels::kUrlLauncher))
{}

MethodResult UrlLauncherRecorder::handle(const MethodCall &call)
{
    const QVariant url = call.arguments.toMap().value(QStringLiteral("url"));
    // This runs before the method is looked at, so even an unknown method gets a bad-arguments
    // error when its url is missing or not text.
    if (url.typeId() != QMetaType::QString) {
        return MethodResult::error({QString::fromLatin1(channels::kErrorBadArguments),
                                    call.method + QStringLiteral(" needs a text url"),
                                    {}});
    }
    if (call.method == QLatin1String("canLaunch"))
        return MethodResult::success(m_canLaunch);
    if (call.method == QLatin1String("launch")) {
        // A refused launch answers false and leaves the list unchanged.
        if (m_launchSucceeds)
            m_launched.append(url.toString());
        return MethodResult::success(m_launchSucceeds);
    }
    return MethodResult::notImplemented();
}

} // namespace orvat::test
