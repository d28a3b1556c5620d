#pragma once

#include <QString>

namespace orvat {

// State of the IM connection as the connection controller publishes it.
enum class ImConnectionState {
    idle,
    connecting,
    connected,
    reconnecting,
    disconnected,
    kickedOut,
    failed
};

// What an IM failure means for recovery.
enum class ImFailureKind { transient, credentialExpired, configuration, accountRejected, unknown };

// The SDK's own login status.
enum class ImSdkLoginStatus { loggedOut, loggingIn, loggedIn, unknown };

QString imConnectionStateName(ImConnectionState state);
QString imFailureKindName(ImFailureKind kind);
QString imSdkLoginStatusName(ImSdkLoginStatus status);

} // namespace orvat
