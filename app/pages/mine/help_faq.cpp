/*
 * Supplies the fixed list of questions and answers and the test that filters it by a search text.
 * Both are stateless for the caller; the list is shared and read-only.
 */
#include "help_faq.h"

#include "app/api/feedback/feedback_mailbox.h"

namespace orvat {

const QList<HelpFaqEntry> &helpFaqEntries()
{
    // Built at the first call and kept until the process ends, so references to entries stay
    // valid. The mailbox is read into the last answer at that time only.
    static const QList<HelpFaqEntry> entries{
        {QStringLiteral("如何申请成为UP主？"),
         QStringLiteral("在“我的”页面点击“申请成为UP主”，填写主营行业标签、创作简介并可选上传代表"
                        "作品后提交。审核中不可重复提交；被驳回后可根据原因重新申请。")},
        {QStringLiteral("如何创建社区？"),
         QStringLiteral("社区创建仅对审核通过的UP主开放。成为UP主后，可从创作者入口创建与自己内容"
                        "方向相关的社区。")},
        {QStringLiteral("如何修改个人资料？"),
         QStringLiteral("在“编辑个人资料”中可修改头像、昵称、个人简介、性别、生日、地区和职业。")},
        {QStringLiteral("举报内容的流程是什么？"),
         QStringLiteral(
             "在帖子、评论或聊天场景中选择“举报”，填写真实原因并提交。平台会根据规则审核，"
             "不会向被举报人公开举报人身份。")},
        {QStringLiteral("账号被封禁怎么办？"),
         QStringLiteral(
             "请先查看系统通知中的封禁原因和期限。如认为处置有误，请将账号与相关证据发送至 ") +
             feedbackMailbox() + QStringLiteral(" 申诉。封禁申诉不通过下方意见反馈提交。")},
    };
    return entries;
}

bool helpFaqMatches(const HelpFaqEntry &entry, const QString &search)
{
    // The needle is looked for as one piece, inner spaces included, not word by word.
    const QString needle = search.trimmed();
    if (needle.isEmpty())
        return true;
    return entry.question.contains(needle, Qt::CaseInsensitive) ||
           entry.answer.contains(needle, Qt::CaseInsensitive);
}

} // namespace orvat
