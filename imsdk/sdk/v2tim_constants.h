#pragma once

#include <QString>

// The values the SDK surface speaks in. Where the IM client relies on a number
// (message status, conversation type, login status, user status, element types
// 9 and 11, group tips and report types, at types) it is that number.

namespace orvat {

// Conversation type of messages and conversations.
inline constexpr int V2TIM_C2C = 1;
inline constexpr int V2TIM_GROUP = 2;
inline constexpr int V2TIM_SYSTEM = 3; // the per-user "@TIM#SYSTEM" conversation of group reports
inline const QString V2TIM_SYSTEM_CONVERSATION_ID = QStringLiteral("@TIM#SYSTEM");

// Message status.
inline constexpr int V2TIM_MSG_STATUS_SENDING = 1;
inline constexpr int V2TIM_MSG_STATUS_SEND_SUCC = 2;
inline constexpr int V2TIM_MSG_STATUS_SEND_FAIL = 3;
inline constexpr int V2TIM_MSG_STATUS_HAS_DELETED = 4;
inline constexpr int V2TIM_MSG_STATUS_LOCAL_REVOKED = 6;

// Element types.
inline constexpr int V2TIM_ELEM_TYPE_NONE = 0;
inline constexpr int V2TIM_ELEM_TYPE_TEXT = 1;
inline constexpr int V2TIM_ELEM_TYPE_CUSTOM = 2;
inline constexpr int V2TIM_ELEM_TYPE_IMAGE = 3;
inline constexpr int V2TIM_ELEM_TYPE_SOUND = 4;
inline constexpr int V2TIM_ELEM_TYPE_FILE = 6;
inline constexpr int V2TIM_ELEM_TYPE_GROUP_TIPS = 9;
inline constexpr int V2TIM_ELEM_TYPE_GROUP_REPORT = 11;

// Image sizes inside an image element.
inline constexpr int V2TIM_IMAGE_TYPE_ORIGIN = 0;
inline constexpr int V2TIM_IMAGE_TYPE_THUMB = 1;

// History fetch types of getHistoryMessageList; local older is the default.
inline constexpr int V2TIM_GET_CLOUD_OLDER_MSG = 1;
inline constexpr int V2TIM_GET_LOCAL_OLDER_MSG = 3;

// Login status of getLoginStatus.
inline constexpr int V2TIM_STATUS_LOGINED = 1;
inline constexpr int V2TIM_STATUS_LOGINING = 2;
inline constexpr int V2TIM_STATUS_LOGOUT = 3;

// User status of getUserStatus and onUserStatusChanged.
inline constexpr int V2TIM_USER_STATUS_UNKNOWN = 0;
inline constexpr int V2TIM_USER_STATUS_ONLINE = 1;
inline constexpr int V2TIM_USER_STATUS_OFFLINE = 2;
inline constexpr int V2TIM_USER_STATUS_UNLOGINED = 3;

// Receive options of a private chat.
inline constexpr int V2TIM_RECEIVE_MESSAGE = 0;
inline constexpr int V2TIM_NOT_RECEIVE_MESSAGE = 1;
inline constexpr int V2TIM_RECEIVE_NOT_NOTIFY_MESSAGE = 2;

// Group member roles, ranked.
inline constexpr int V2TIM_GROUP_MEMBER_UNDEFINED = 0;
inline constexpr int V2TIM_GROUP_MEMBER_ROLE_MEMBER = 200;
inline constexpr int V2TIM_GROUP_MEMBER_ROLE_ADMIN = 300;
inline constexpr int V2TIM_GROUP_MEMBER_ROLE_SUPER = 400;

// Filters of getGroupMessageReadMemberList.
inline constexpr int V2TIM_GROUP_MESSAGE_READ_MEMBERS_FILTER_READ = 0;
inline constexpr int V2TIM_GROUP_MESSAGE_READ_MEMBERS_FILTER_UNREAD = 1;

// Group tips types (element type 9).
inline constexpr int V2TIM_GROUP_TIPS_TYPE_JOIN = 1;
inline constexpr int V2TIM_GROUP_TIPS_TYPE_INVITE = 2;
inline constexpr int V2TIM_GROUP_TIPS_TYPE_QUIT = 3;
inline constexpr int V2TIM_GROUP_TIPS_TYPE_KICKED = 4;
inline constexpr int V2TIM_GROUP_TIPS_TYPE_SET_ADMIN = 5;
inline constexpr int V2TIM_GROUP_TIPS_TYPE_CANCEL_ADMIN = 6;
inline constexpr int V2TIM_GROUP_TIPS_TYPE_GROUP_INFO_CHANGE = 7;
inline constexpr int V2TIM_GROUP_TIPS_TYPE_MEMBER_INFO_CHANGE = 8;
inline constexpr int V2TIM_GROUP_TIPS_TYPE_TOPIC_INFO_CHANGE = 9;
inline constexpr int V2TIM_GROUP_TIPS_TYPE_PINNED_MESSAGE_ADDED = 10;
inline constexpr int V2TIM_GROUP_TIPS_TYPE_PINNED_MESSAGE_DELETED = 11;

// Group information change types (inside group tips and onGroupInfoChanged).
inline constexpr int V2TIM_GROUP_INFO_CHANGE_TYPE_NAME = 1;
inline constexpr int V2TIM_GROUP_INFO_CHANGE_TYPE_INTRODUCTION = 2;
inline constexpr int V2TIM_GROUP_INFO_CHANGE_TYPE_NOTIFICATION = 3;
inline constexpr int V2TIM_GROUP_INFO_CHANGE_TYPE_FACE_URL = 4;
inline constexpr int V2TIM_GROUP_INFO_CHANGE_TYPE_OWNER = 5;

// Group system report types (element type 11), as the affected user sees them.
inline constexpr int V2TIM_GROUP_REPORT_KICK_OFF_FROM_GROUP = 4;
inline constexpr int V2TIM_GROUP_REPORT_DELETE_GROUP = 5;
inline constexpr int V2TIM_GROUP_REPORT_CREATE_GROUP = 6;
inline constexpr int V2TIM_GROUP_REPORT_INVITED_TO_GROUP = 7;
inline constexpr int V2TIM_GROUP_REPORT_QUIT_FROM_GROUP = 8;
inline constexpr int V2TIM_GROUP_REPORT_GRANT_ADMIN = 9;
inline constexpr int V2TIM_GROUP_REPORT_CANCEL_ADMIN = 10;
inline constexpr int V2TIM_GROUP_REPORT_GROUP_RECYCLE = 11;

// At types of a conversation's group-at entries.
inline constexpr int V2TIM_AT_ME = 1;
inline constexpr int V2TIM_AT_ALL = 2;
inline constexpr int V2TIM_AT_ALL_AT_ME = 3;
// The at-user entry that mentions every member.
inline const QString V2TIM_AT_ALL_TAG = QStringLiteral("@ALL");

} // namespace orvat
