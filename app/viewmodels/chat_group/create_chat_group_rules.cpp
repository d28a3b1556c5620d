/*
 * Turns the draft, policy, selection result and scroll distance into button states, texts and
 * yes-or-no answers. The functions keep no state, so the same arguments give the same answer.
 */
#include "create_chat_group_rules.h"

#include "app/utils/picked_image_upload.h"

#include <algorithm>

namespace orvat {

std::optional<QString> chatGroupAvatarMimeType(const QString &pickedMimeType,
                                               const QString &pickedName)
{
    return pickedImageUploadMimeType(pickedMimeType, pickedName);
}

QString chatGroupAvatarUploadName(const QString &pickedName, const QString &mimeType)
{
    return pickedImageUploadName(pickedName, mimeType, QStringLiteral("chat-group-avatar"));
}

CreateChatGroupCompleteButton
createChatGroupCompleteButton(const std::optional<ChatGroupCreationDraft> &draft,
                              const std::optional<ChatGroupCreationPolicy> &policy, bool busy)
{
    CreateChatGroupCompleteButton button;
    button.busy = busy;
    // A draft that already has a created group id is resumed, whatever its invitee count.
    const bool continuing = draft && draft->createdGroupId;
    const int count = draft ? int(draft->selectedInvitees.size()) : 0;
    if (!busy) {
        button.label =
            continuing ? QStringLiteral("继续进入") : QStringLiteral("完成(%1)").arg(count);
    }
    // The label is set by now, so a disabled button still shows its text. A missing policy
    // disables even a draft to be continued.
    if (busy || !draft || !policy)
        return button;
    // Two invitees are the floor even if the policy accepts fewer: one selected friend gives a
    // disabled "完成(1)".
    button.enabled = continuing || (count >= 2 && policy->acceptsInviteeCount(count));
    return button;
}

QString createChatGroupPolicyHint(const ChatGroupCreationPolicy &policy)
{
    // The group type is filled in last, so a percent sequence inside it cannot be taken for a
    // placeholder.
    QString hint = QStringLiteral("选择 %1～%2 位好友创建腾讯 %3 群，回调确认后进入")
                       .arg(policy.shownLowerInviteeBound())
                       .arg(policy.inviteeLimit())
                       .arg(policy.groupType);
    if (policy.isDefault)
        hint += QStringLiteral(" · 当前使用客户端默认策略");
    return hint;
}

std::optional<QString> chatGroupSelectionText(ChatGroupSelectionResult result,
                                              const ChatGroupCreationPolicy &policy)
{
    switch (result) {
    case ChatGroupSelectionResult::changed:
        return std::nullopt;
    case ChatGroupSelectionResult::unavailable:
        return QStringLiteral("成员选择尚未就绪，请稍后重试");
    case ChatGroupSelectionResult::invalidInvitee:
        return QStringLiteral("该用户暂时无法选择，请刷新通讯录后重试");
    case ChatGroupSelectionResult::locked:
        return QStringLiteral("上次建群尚未完成，请点击“继续进入”处理后再选择成员");
    case ChatGroupSelectionResult::limitReached:
        return QStringLiteral("最多可邀请 %1 位对象").arg(policy.inviteeLimit());
    }
    // Reached only by a value outside the enumerators; it shows no toast.
    return std::nullopt;
}

bool createChatGroupShouldLoadMore(int remainingExtentBelowViewport)
{
    // A negative distance counts as being at the end. 320 asks for the next page, 321 does not.
    return std::max(remainingExtentBelowViewport, 0) <= kCreateChatGroupLoadMoreExtent;
}

} // namespace orvat
