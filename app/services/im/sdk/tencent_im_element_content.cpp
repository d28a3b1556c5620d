/*
 * Turns the SDK's message elements into the app's content: a kind, a line of text and, for media,
 * the details needed to show it. elementContent is the way in and takes the first match among
 * text, image, sound and file, then the group tips and group report types. Group tips are first
 * tried as a management notice naming the people involved, and fall back to a fixed line for their
 * type. Remote addresses pass through httpUrl and local paths through ownMediaPath before they are
 * stored.
 */
#include "tencent_im_element_content.h"

#include "im_sdk_values.h"
#include "imsdk/sdk/v2tim_constants.h"

#include <QHash>
#include <algorithm>

namespace orvat::immapping {

using namespace imsdkvalues;

namespace {
// One variant of an image whose address passed httpUrl. A missing side counts as 0, so a variant
// of unknown size ranks below any with a positive area.
struct ImageCandidate
{
    QString url;
    std::optional<qint64> width;
    std::optional<qint64> height;

    // Sides are bounded (imageSide), so the product fits.
    qint64 area() const { return width.value_or(0) * height.value_or(0); }
};

ImVoiceContent voiceContent(const V2TimSoundElem &sound, const std::optional<QString> &mediaFolder)
{
    ImVoiceContent voice;
    voice.durationSeconds = integer(sound.duration());
    voice.url = httpUrl(sound.url());
    // The local address is preferred over the path, and the one chosen must still pass
    // ownMediaPath for the media folder.
    voice.localPath = ownMediaPath(
        mediaFolder, firstNonEmpty({normalise(sound.localUrl()), normalise(sound.path())}));
    voice.size = nonNegative(sound.dataSize());
    return voice;
}

ImFileContent fileContent(const V2TimFileElem &element, const std::optional<QString> &mediaFolder)
{
    ImFileContent file;
    file.name = normalise(element.fileName()).value_or(QStringLiteral("未命名文件"));
    file.size = integer(element.fileSize());
    // Only the first non-empty source is used, in the order remote address, local address, path.
    // It ends up either as url or as a candidate for localPath, so the two are not both set.
    const auto source = firstNonEmpty(
        {normalise(element.url()), normalise(element.localUrl()), normalise(element.path())});
    if (httpUrl(source))
        file.url = source;
    else
        file.localPath = ownMediaPath(mediaFolder, source);
    return file;
}

// Types 1 and 2 share one line. A missing type becomes -1 and, like any number not listed, gets
// the general line.
QString tipsTypeText(std::optional<qint64> type)
{
    switch (type.value_or(-1)) {
    case 1:
    case 2:
        return QStringLiteral("新成员加入群聊");
    case 3:
        return QStringLiteral("有成员退出群聊");
    case 4:
        return QStringLiteral("有成员被移出群聊");
    case 5:
        return QStringLiteral("已设置群管理员");
    case 6:
        return QStringLiteral("已取消群管理员");
    case 7:
        return QStringLiteral("群资料已更新");
    case 8:
        return QStringLiteral("群成员资料已更新");
    case 9:
        return QStringLiteral("群话题已更新");
    case 10:
        return QStringLiteral("已置顶一条群消息");
    case 11:
        return QStringLiteral("已取消置顶群消息");
    default:
        return QStringLiteral("群聊动态");
    }
}

// The name shown is the nickname, else the name card, else the fallback. An explicit id wins over
// the member's own and is kept even when no member was found.
ImGroupNoticeParticipant identity(const std::optional<V2TimGroupMemberInfo> &member,
                                  const QString &fallbackName,
                                  const std::optional<QString> &id = std::nullopt)
{
    ImGroupNoticeParticipant participant;
    participant.userId = id ? *id : (member ? member->userID().value_or(QString()) : QString());
    participant.fallbackName = fallbackName;
    if (member) {
        if (const auto nickname = normalise(member->nickName()))
            participant.fallbackName = *nickname;
        else if (const auto nameCard = normalise(member->nameCard()))
            participant.fallbackName = *nameCard;
    }
    return participant;
}
} // namespace

// Picks the variant with the largest area as the main image and the smallest as its thumbnail.
// With 198 × 111 (21978) and 1920 × 1080 (2073600), the second becomes url and the first
// thumbnailUrl.
std::optional<ImImageContent> imageContent(const V2TimImageElem &element)
{
    QList<ImageCandidate> candidates;
    for (const V2TimImage &image : element.imageList().value_or(QList<V2TimImage>())) {
        if (const auto url = httpUrl(image.url()))
            candidates.append({*url, imageSide(image.width()), imageSide(image.height())});
    }
    // Without a usable variant, the element's path serves only if it is a web address, and then no
    // dimensions are known.
    if (candidates.isEmpty()) {
        if (const auto path = httpUrl(element.path())) {
            ImImageContent content;
            content.url = path;
            return content;
        }
        return std::nullopt;
    }
    // The stable sort keeps the SDK's order among equal areas, so when no sizes are known the
    // first variant is the main image and the last the thumbnail.
    std::stable_sort(
        candidates.begin(), candidates.end(),
        [](const ImageCandidate &a, const ImageCandidate &b) { return a.area() > b.area(); });
    const ImageCandidate &largest = candidates.first();
    const ImageCandidate &smallest = candidates.last();
    ImImageContent content;
    content.url = largest.url;
    content.width = largest.width;
    content.height = largest.height;
    // A single variant is both largest and smallest; the thumbnail stays empty rather than
    // repeating the main address.
    if (smallest.url != largest.url)
        content.thumbnailUrl = smallest.url;
    return content;
}

std::optional<qint64> groupReportType(const V2TimMessage &message)
{
    const auto report = message.groupReportElem();
    return report ? nonNegative(report->type()) : std::nullopt;
}

QString groupReportText(std::optional<qint64> reportType)
{
    static const QHash<qint64, QString> texts{
        {1, QStringLiteral("收到新的入群申请")},    {2, QStringLiteral("入群申请已通过")},
        {3, QStringLiteral("入群申请已拒绝")},      {4, QStringLiteral("你已被移出群聊")},
        {5, QStringLiteral("群聊已解散")},          {7, QStringLiteral("你已被邀请加入群聊")},
        {9, QStringLiteral("你已被设为群管理员")},  {10, QStringLiteral("你的群管理员身份已取消")},
        {12, QStringLiteral("收到群聊邀请")},       {13, QStringLiteral("群聊邀请已通过")},
        {14, QStringLiteral("群聊邀请已拒绝")},     {16, QStringLiteral("群系统通知")},
        {17, QStringLiteral("你已被禁言")},         {18, QStringLiteral("群话题已创建")},
        {19, QStringLiteral("群话题已删除")},       {22, QStringLiteral("你已被禁止加入群聊")},
        {23, QStringLiteral("你已被解除入群限制")}, {24, QStringLiteral("收到待审核的群聊邀请")},
    };
    // A missing type is looked up as -1, which is not in the table, so it gets the same general
    // line as an unlisted number such as 6.
    return texts.value(reportType.value_or(-1), QStringLiteral("群系统通知"));
}

// Builds a notice for three events only: an admin being set, an admin being removed, and a change
// of owner. Anything else gives null, and groupTipsText then uses the line for the type.
std::optional<ImGroupManagementNotice> managementNotice(const V2TimGroupTipsElem &tips)
{
    const auto type = tips.type();
    ImGroupManagementNotice notice;
    notice.actor = identity(tips.opMember(), QStringLiteral("群主"));
    const QList<V2TimGroupMemberInfo> members =
        tips.memberList().value_or(QList<V2TimGroupMemberInfo>());
    if (type == V2TIM_GROUP_TIPS_TYPE_SET_ADMIN || type == V2TIM_GROUP_TIPS_TYPE_CANCEL_ADMIN) {
        // The action names the role the targets end up with, so removing an admin is recorded as
        // "member".
        notice.action = type == V2TIM_GROUP_TIPS_TYPE_SET_ADMIN ? QStringLiteral("admin")
                                                                : QStringLiteral("member");
        for (const V2TimGroupMemberInfo &member : members)
            notice.targets.append(identity(member, QStringLiteral("群成员")));
        // A placeholder stands in when the SDK lists no members, so an admin notice has at least
        // one target.
        if (notice.targets.isEmpty())
            notice.targets.append(identity(std::nullopt, QStringLiteral("群成员")));
        return notice;
    }
    if (type == V2TIM_GROUP_TIPS_TYPE_GROUP_INFO_CHANGE) {
        for (const V2TimGroupChangeInfo &change :
             tips.groupChangeInfoList().value_or(QList<V2TimGroupChangeInfo>())) {
            // A group info tip can hold several changes; the others are skipped and the first
            // change of owner decides the notice.
            if (change.type() != V2TIM_GROUP_INFO_CHANGE_TYPE_OWNER)
                continue;
            const QString newOwner = change.value().value_or(QString());
            // The change carries only the new owner's id, so the member list is searched for a
            // name. If the owner is not listed, identity keeps the id and uses the fallback name.
            std::optional<V2TimGroupMemberInfo> member;
            for (const V2TimGroupMemberInfo &candidate : members) {
                if (candidate.userID() == newOwner) {
                    member = candidate;
                    break;
                }
            }
            notice.action = QStringLiteral("transfer");
            notice.targets.append(identity(member, QStringLiteral("新群主"), newOwner));
            return notice;
        }
    }
    return std::nullopt;
}

QString groupTipsText(const V2TimMessage &message)
{
    const auto tips = message.groupTipsElem();
    if (!tips)
        return tipsTypeText(std::nullopt);
    // The resolver returns the name it is given and ignores the user id, so the line uses only
    // names carried by the message. An empty label falls through to the line for the type.
    if (const auto notice = managementNotice(*tips)) {
        const QString line =
            notice->label([](const QString &, const QString &name) { return name; });
        if (!line.isEmpty())
            return line;
    }
    return tipsTypeText(tips->type());
}

MappedContent elementContent(const V2TimMessage &message, const std::optional<QString> &mediaFolder)
{
    MappedContent content;
    if (const auto text = message.textElem()) {
        // Text that normalises to nothing does not end the search; the checks below still run and
        // may finish at the unsupported kind.
        if (const auto normalised = normalise(text->text())) {
            content.kind = ImMessageKind::text;
            content.text = *normalised;
            return content;
        }
    }
    if (const auto image = message.imageElem()) {
        content.kind = ImMessageKind::image;
        content.text = QStringLiteral("[图片]");
        // This may be null when the image has no usable address; the message keeps its image kind
        // and placeholder text.
        content.image = imageContent(*image);
        return content;
    }
    if (const auto sound = message.soundElem()) {
        content.kind = ImMessageKind::voice;
        content.text = QStringLiteral("[语音]");
        content.voice = voiceContent(*sound, mediaFolder);
        return content;
    }
    if (const auto file = message.fileElem()) {
        content.kind = ImMessageKind::file;
        content.text = QStringLiteral("[文件]");
        content.file = fileContent(*file, mediaFolder);
        return content;
    }
    const auto elemType = message.elemType();
    if (elemType == V2TIM_ELEM_TYPE_GROUP_TIPS) {
        content.kind = ImMessageKind::system;
        content.text = groupTipsText(message);
        return content;
    }
    if (elemType == V2TIM_ELEM_TYPE_GROUP_REPORT) {
        content.kind = ImMessageKind::system;
        content.text = groupReportText(groupReportType(message));
        return content;
    }
    content.kind = ImMessageKind::unsupported;
    content.text = QStringLiteral("[暂不支持的消息类型]");
    return content;
}

} // namespace orvat::immapping
