#pragma once

#include "app/models/chat_group/chat_group_creation_draft.h"
#include "app/models/chat_group/chat_group_creation_policy.h"

#include <QString>
#include <optional>

namespace orvat {

// The create-group page's rules that need no widget.

// The upload type of a picked avatar: the type the file declares when it is
// JPEG, PNG or WebP, else the one its name ends in; nothing for anything
// else (a GIF above all), which is refused before any upload.
std::optional<QString> chatGroupAvatarMimeType(const QString &pickedMimeType,
                                               const QString &pickedName);
// The picked name when it has an extension, else "chat-group-avatar." and
// the type's own.
QString chatGroupAvatarUploadName(const QString &pickedName, const QString &mimeType);

// The "完成" button: enabled only when nothing runs and either the draft
// holds a group to continue with, or the selection fits the loaded policy.
struct CreateChatGroupCompleteButton
{
    bool enabled = false;
    bool busy = false;
    QString label; // empty while busy
};
CreateChatGroupCompleteButton
createChatGroupCompleteButton(const std::optional<ChatGroupCreationDraft> &draft,
                              const std::optional<ChatGroupCreationPolicy> &policy, bool busy);

// "选择 2～99 位好友创建腾讯 Public 群，回调确认后进入", with the note for the
// built-in policy.
QString createChatGroupPolicyHint(const ChatGroupCreationPolicy &policy);

// The toast after a friend's tick, none for a change.
std::optional<QString> chatGroupSelectionText(ChatGroupSelectionResult result,
                                              const ChatGroupCreationPolicy &policy);

// Whether the list is near enough its end to ask for the next page.
inline constexpr int kCreateChatGroupLoadMoreExtent = 320;
bool createChatGroupShouldLoadMore(int remainingExtentBelowViewport);

} // namespace orvat
