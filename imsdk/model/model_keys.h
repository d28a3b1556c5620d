/*
 * Gives the member names as null-terminated constants that fit the const char * key parameter of
 * JsonModel's readers. Each namespace groups the keys of one kind of object, and one C++ name can
 * stand for different texts: groupId is message_group_id, group_id or conversation_group_id. The
 * compiler can't catch a wrong key, because JsonModel reads an unknown member as absent; a
 * misspelling therefore shows up as missing data, not as an error. The constants are inline, so
 * many sources can include the header and still share one definition of each.
 */
#pragma once

// The member names of the SDK objects as they travel between the IM service
// and the SDK. The models read them; the service writes them. One list, so the
// two ends cannot drift apart.

namespace orvat::imkeys {

namespace message {
// The clean-up cursor of a private chat copies the first thirteen verbatim.
inline constexpr char convType[] = "message_conv_type";
// Differs from conversation::id, whose text is conversation_id without the message prefix.
inline constexpr char convId[] = "message_conv_id";
inline constexpr char msgId[] = "message_msg_id";
inline constexpr char sender[] = "message_sender";
inline constexpr char senderTinyId[] = "message_sender_tiny_id";
inline constexpr char receiverTinyId[] = "message_receiver_tiny_id";
inline constexpr char clientTime[] = "message_client_time";
inline constexpr char serverTime[] = "message_server_time";
inline constexpr char isFromSelf[] = "message_is_from_self";
inline constexpr char platform[] = "message_platform";
inline constexpr char status[] = "message_status";
inline constexpr char seq[] = "message_seq";
inline constexpr char rand[] = "message_rand";
// The first thirteen end with rand above; a key inserted or moved before this point changes which
// ones that count covers.
inline constexpr char riskTypeIdentified[] = "message_risk_type_identified";
inline constexpr char localId[] = "message_local_id";
inline constexpr char userId[] = "message_user_id";
inline constexpr char groupId[] = "message_group_id";
inline constexpr char cloudCustomData[] = "message_cloud_custom_data";
inline constexpr char needReadReceipt[] = "message_need_read_receipt";
inline constexpr char isPeerRead[] = "message_is_peer_read";
inline constexpr char groupAtUserList[] = "message_group_at_user_list";
inline constexpr char senderNickName[] = "message_sender_nick_name";
inline constexpr char senderNameCard[] = "message_sender_name_card";
inline constexpr char senderFaceUrl[] = "message_sender_face_url";
// A member of the message itself; the key inside an element is elem::type, with the text
// elem_type.
inline constexpr char elemType[] = "message_elem_type";
inline constexpr char elements[] = "message_elements";
} // namespace message

namespace elem {
inline constexpr char type[] = "elem_type";
inline constexpr char text[] = "text";
inline constexpr char data[] = "data";
inline constexpr char desc[] = "desc";
inline constexpr char extension[] = "extension";
inline constexpr char path[] = "path";
inline constexpr char imageList[] = "image_list";
inline constexpr char uuid[] = "uuid";
inline constexpr char url[] = "url";
inline constexpr char localUrl[] = "local_url";
inline constexpr char width[] = "width";
inline constexpr char height[] = "height";
// size, data_size and file_size are three separate keys. Reading one where the object carries
// another gives nullopt, not a fallback.
inline constexpr char size[] = "size";
// Shares the text "type" with tipsType below, so the key alone can't tell which meaning applies;
// the reader must already know what kind of object it holds.
inline constexpr char imageType[] = "type";
inline constexpr char dataSize[] = "data_size";
inline constexpr char duration[] = "duration";
inline constexpr char fileName[] = "file_name";
inline constexpr char fileSize[] = "file_size";
inline constexpr char groupId[] = "group_id";
inline constexpr char tipsType[] = "type";
inline constexpr char opMember[] = "op_member";
// Same text as page::memberList, but a separate constant: changing one leaves the other as it was.
inline constexpr char memberList[] = "member_list";
inline constexpr char groupChangeInfoList[] = "group_change_info_list";
inline constexpr char memberCount[] = "member_count";
inline constexpr char reportType[] = "report_type";
inline constexpr char content[] = "content";
} // namespace elem

namespace member {
inline constexpr char userId[] = "user_id";
inline constexpr char nickName[] = "nick_name";
inline constexpr char nameCard[] = "name_card";
inline constexpr char faceUrl[] = "face_url";
inline constexpr char role[] = "role";
inline constexpr char joinTime[] = "join_time";
} // namespace member

namespace change {
inline constexpr char type[] = "type";
inline constexpr char key[] = "key";
inline constexpr char value[] = "value";
} // namespace change

namespace conversation {
// The keys in this namespace carry the conversation prefix in their text, so conversation::userId
// can't be swapped for the bare user_id of member, user or receipt.
inline constexpr char id[] = "conversation_id";
inline constexpr char type[] = "conversation_type";
inline constexpr char userId[] = "conversation_user_id";
inline constexpr char groupId[] = "conversation_group_id";
inline constexpr char groupType[] = "conversation_group_type";
inline constexpr char showName[] = "conversation_show_name";
inline constexpr char faceUrl[] = "conversation_face_url";
inline constexpr char unreadCount[] = "conversation_unread_count";
inline constexpr char lastMessage[] = "conversation_last_message";
inline constexpr char orderKey[] = "conversation_order_key";
inline constexpr char isPinned[] = "conversation_is_pinned";
inline constexpr char groupAtInfoList[] = "conversation_group_at_info_list";
inline constexpr char recvOpt[] = "conversation_recv_opt";
} // namespace conversation

namespace atInfo {
// Bare "seq" here, while message::seq is message_seq.
inline constexpr char seq[] = "seq";
inline constexpr char atType[] = "at_type";
} // namespace atInfo

namespace page {
inline constexpr char nextSeq[] = "next_seq";
inline constexpr char isFinished[] = "is_finished";
inline constexpr char conversationList[] = "conversation_list";
inline constexpr char memberList[] = "member_list";
} // namespace page

namespace operation {
// Has the same text as conversation::id, although the other two keys here have no such prefix.
inline constexpr char conversationId[] = "conversation_id";
inline constexpr char resultCode[] = "result_code";
inline constexpr char resultInfo[] = "result_info";
} // namespace operation

namespace user {
// The texts of userId, nickName and faceUrl equal those in member, so a change to the wire name of
// one has to be weighed for both namespaces.
inline constexpr char userId[] = "user_id";
inline constexpr char nickName[] = "nick_name";
inline constexpr char faceUrl[] = "face_url";
inline constexpr char selfSignature[] = "self_signature";
inline constexpr char statusType[] = "status_type";
inline constexpr char customStatus[] = "custom_status";
// Bare recv_opt; the conversation's own key is conversation_recv_opt.
inline constexpr char recvOpt[] = "recv_opt";
} // namespace user

namespace receipt {
inline constexpr char msgId[] = "msg_id";
inline constexpr char userId[] = "user_id";
inline constexpr char groupId[] = "group_id";
inline constexpr char timestamp[] = "timestamp";
inline constexpr char readCount[] = "read_count";
// Not conversation::unreadCount, which reads conversation_unread_count.
inline constexpr char unreadCount[] = "unread_count";
inline constexpr char isPeerRead[] = "is_peer_read";
} // namespace receipt

namespace createInfo {
inline constexpr char id[] = "id";
inline constexpr char message[] = "message";
} // namespace createInfo

namespace push {
inline constexpr char title[] = "title";
inline constexpr char desc[] = "desc";
inline constexpr char ext[] = "ext";
inline constexpr char disablePush[] = "disable_push";
inline constexpr char iosPushType[] = "ios_push_type";
inline constexpr char iosBackgroundNotification[] = "ios_background_notification";
} // namespace push

} // namespace orvat::imkeys
