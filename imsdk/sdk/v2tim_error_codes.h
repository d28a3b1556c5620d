#pragma once

// Result codes of the SDK surface (0 is success). The IM client sorts them:
// 6014, 6206 and 70001 mean the credential is no longer accepted; 70003 to
// 70020 that the app is not set up for the service; 70051 and 70107 that the
// account may not use it; 10007 to 80002 that the service refused a send.

namespace orvat {

inline constexpr int V2TIM_SUCCESS = 0;

// The SDK itself.
inline constexpr int ERR_INVALID_PARAMETERS = 6017;
inline constexpr int ERR_SDK_NOT_INITIALIZED = 6013;
inline constexpr int ERR_SDK_NOT_LOGGED_IN = 6014;
inline constexpr int ERR_SDK_TIMEOUT = 6012;
inline constexpr int ERR_SDK_NET_DISCONNECTED = 6200;
inline constexpr int ERR_USER_SIG_EXPIRED = 6206;
inline constexpr int ERR_SDK_INTERNAL = 6001;
inline constexpr int ERR_FILE_NOT_FOUND = 6011;
inline constexpr int ERR_FILE_TOO_LARGE = 6022;
inline constexpr int ERR_MESSAGE_NOT_FOUND = 6224; // no such message on this device or service
inline constexpr int ERR_WIRE_PROTOCOL = 6030;     // a frame that broke the wire format

// Login.
inline constexpr int ERR_SVR_SIG_EXPIRED = 70001;
inline constexpr int ERR_SVR_SIG_INVALID = 70003;
inline constexpr int ERR_SVR_SIG_USER_MISMATCH = 70013;
inline constexpr int ERR_SVR_SIG_APP_MISMATCH = 70014;
inline constexpr int ERR_SVR_SDK_APP_ID_UNKNOWN = 70020;
inline constexpr int ERR_SVR_ACCOUNT_DISABLED = 70051;
inline constexpr int ERR_SVR_ACCOUNT_NOT_FOUND = 70107;

// Sending.
inline constexpr int ERR_SVR_GROUP_NOT_MEMBER = 10007;
inline constexpr int ERR_SVR_GROUP_NOT_FOUND = 10010;
inline constexpr int ERR_SVR_GROUP_SHUTUP_DENY = 10017;
inline constexpr int ERR_SVR_GROUP_ID_IN_USE = 10025;
inline constexpr int ERR_SVR_C2C_PEER_INVALID = 20003;
inline constexpr int ERR_SVR_C2C_BLOCKED = 20007;
inline constexpr int ERR_SVR_MSG_BODY_SIZE_LIMIT = 80002;

// Recall.
inline constexpr int ERR_SVR_RECALL_ALREADY_DONE = 10030;
inline constexpr int ERR_SVR_GROUP_RECALL_TIME_LIMIT = 10031;
inline constexpr int ERR_SVR_RECALL_NOT_ALLOWED = 10032;
inline constexpr int ERR_SVR_C2C_RECALL_TIME_LIMIT = 20016;

// Receive options.
inline constexpr int ERR_SVR_RATE_LIMITED = 22006;

} // namespace orvat
