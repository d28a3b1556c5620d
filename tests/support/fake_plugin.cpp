/*
 * Implements the shared path of a fake plug-in call. install() registers a handler on the
 * messenger, which sends each call to receive(). That records the call, picks a result
 * (unavailable, injected failure or the subclass's handle()) and either answers or queues the
 * answer for a later release.
 */
#include "fake_plugin.h"

#include "engine/binary_messenger.h"
#include "engine/platform_channels.h"

namespace orvat::test {

FakePlugin::FakePlugin(QString channel)
    : m_channel(std::move(channel))
{}

FakePlugin::~FakePlugin()
{
    // The registered handler captures this, so it must be removed before the object goes. The
    // pointer is null when install() never ran or the messenger was destroyed first.
    if (m_messenger)
        m_messenger->setMethodHandler(m_channel, nullptr);
}

void FakePlugin::install(BinaryMessenger *messenger)
{
    m_messenger = messenger;
    messenger->setMethodHandler(
        m_channel, [this](const MethodCall &call, MethodReply reply) { receive(call, reply); });
}

QStringList FakePlugin::methodsCalled() const
{
    QStringList methods;
    for (const Call &call : m_calls)
        methods.append(call.method);
    return methods;
}

QList<FakePlugin::Call> FakePlugin::callsOf(const QString &method) const
{
    QList<Call> matching;
    for (const Call &call : m_calls) {
        if (call.method == method)
            matching.append(call);
    }
    return matching;
}

void FakePlugin::failNext(const QString &method, PlatformError error)
{
    m_failures.append({method, std::move(error)});
}

PlatformError FakePlugin::injectedFailure()
{
    return {QString::fromLatin1(channels::kErrorFailure), QStringLiteral("Injected failure"), {}};
}

void FakePlugin::receive(const MethodCall &call, const MethodReply &reply)
{
    m_calls.append({call.method, call.arguments});
    MethodResult result;
    // Takes the first match in injection order. After failNext("set") and failNext(""), a "getAll"
    // call uses up the second entry and leaves the first waiting for "set".
    const auto failure = std::find_if(m_failures.begin(), m_failures.end(), [&](const auto &f) {
        return f.first.isEmpty() || f.first == call.method;
    });
    // Checked first, so injected failures are not used up while the plug-in is unavailable.
    if (m_unavailable) {
        result = MethodResult::error({QString::fromLatin1(channels::kErrorUnavailable),
                                      QStringLiteral("The service is not available"),
                                      {}});
    } else if (failure != m_failures.end()) {
        result = MethodResult::error(failure->second);
        m_failures.erase(failure);
    } else {
        result = handle(call);
    }
    if (m_holding)
        m_held.emplace_back(reply, std::move(result));
    else
        reply.answer(std::move(result));
}

void FakePlugin::releaseNextReply()
{
    if (m_held.empty())
        return;
    auto [reply, result] = std::move(m_held.front());
    // Removed before answering, since the answer may run code that releases again.
    m_held.pop_front();
    reply.answer(std::move(result));
}

void FakePlugin::releaseReplies()
{
    // Cleared first, so calls made in response to these answers are answered directly instead of
    // joining the queue being emptied.
    m_holding = false;
    while (!m_held.empty())
        releaseNextReply();
}

} // namespace orvat::test
