/*
 * Answers the Apple sign-in channel without keeping any state: one lambda, bound in the
 * constructor, handles each call as it arrives.
 */
#include "sign_in_with_apple_plugin.h"

#include "engine/platform_channels.h"
#include "engine/plugin_registrar.h"
#include "method_arguments.h"

namespace orvat {

void SignInWithApplePlugin::registerWithRegistrar(PluginRegistrar *registrar)
{
    registrar->addPlugin(new SignInWithApplePlugin(registrar->messenger()));
}

SignInWithApplePlugin::SignInWithApplePlugin(BinaryMessenger *messenger, QObject *parent)
    : QObject(parent)
    , m_methods(messenger, QString::fromLatin1(channels::kSignInWithApple),
                [](const MethodCall &call, MethodReply reply) {
                    // False goes out as a normal success, so callers can probe first; other method
                    // names, even unknown ones, get the unavailable answer and not notImplemented.
                    if (call.method == QLatin1String("isAvailable"))
                        reply.success(false);
                    else
                        answerUnavailable(reply, QStringLiteral("Sign in with Apple is not "
                                                                "available on this platform"));
                })
{}

} // namespace orvat
