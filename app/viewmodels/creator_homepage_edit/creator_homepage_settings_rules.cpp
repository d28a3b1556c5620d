/*
 * Carries the homepage settings through an edit: a loaded document becomes a draft, the draft is
 * compared with a baseline, and it then becomes either the update to send or a preview to show.
 * The functions keep no state and work only on the values passed in. Link text stays as typed in
 * the draft and is trimmed for comparing, counting and previewing.
 */
#include "creator_homepage_settings_rules.h"

#include "app/core/errors/api_exception.h"

namespace orvat {

CreatorHomepageSettingsDraft
CreatorHomepageSettingsDraft::of(const CreatorHomepageSettings &settings)
{
    CreatorHomepageSettingsDraft draft;
    // The two cover fields are not set here, so a draft made from a document never counts as
    // having a new cover.
    draft.pinnedWorks = settings.featuredWorks;
    draft.ratio = settings.coverCropRatio;
    draft.xiaohongshu = settings.socialLinks.xiaohongshu.value_or(QString());
    draft.weibo = settings.socialLinks.weibo.value_or(QString());
    draft.bilibili = settings.socialLinks.bilibili.value_or(QString());
    draft.entryCommunityId = settings.entryCommunityId;
    return draft;
}

bool CreatorHomepageSettingsDraft::differsFrom(const CreatorHomepageSettingsDraft &baseline) const
{
    // A cropped cover alone makes the draft differ, whatever the baseline holds. Links are trimmed
    // on both sides, so a trailing space typed into a field is no change.
    return coverPng.has_value() || ratio != baseline.ratio ||
           xiaohongshu.trimmed() != baseline.xiaohongshu.trimmed() ||
           weibo.trimmed() != baseline.weibo.trimmed() ||
           bilibili.trimmed() != baseline.bilibili.trimmed() ||
           entryCommunityId != baseline.entryCommunityId ||
           creatorFeaturedPostIds(pinnedWorks) != creatorFeaturedPostIds(baseline.pinnedWorks);
}

CreatorHomepageSettingsUpdate CreatorHomepageSettingsDraft::update(qint64 version) const
{
    CreatorHomepageSettingsUpdate out;
    out.version = version;
    // Only the asset id goes out, not the bytes in `coverPng`, so a new cover has to be uploaded
    // and its id stored in the draft before this is called.
    out.coverAssetId = uploadedCoverAssetId;
    out.coverCropRatio = ratio;
    out.featuredPostIds = creatorFeaturedPostIds(pinnedWorks);
    out.socialLinks = CreatorSocialLinks::of(xiaohongshu, weibo, bilibili);
    out.entryCommunityId = entryCommunityId;
    return out;
}

QString creatorEntryCommunityName(const CreatorHomepageSettings &settings,
                                  std::optional<qint64> entryId)
{
    if (settings.availableCommunities.isEmpty())
        return QStringLiteral("暂无社区");
    for (const CreatorHomepageCommunityOption &option : settings.availableCommunities) {
        if (entryId && option.id == *entryId)
            return option.name;
    }
    // Reached when nothing is chosen and also when the chosen id is no longer among those offered.
    return settings.availableCommunities.first().name;
}

QString creatorSocialLinksSummary(const CreatorHomepageSettingsDraft &draft)
{
    int count = 0;
    for (const QString *field : {&draft.xiaohongshu, &draft.weibo, &draft.bilibili})
        count += field->trimmed().isEmpty() ? 0 : 1;
    return count == 0 ? QStringLiteral("未设置") : QStringLiteral("已设置 %1 个").arg(count);
}

bool isCreatorSettingsConflict(const std::exception_ptr &error)
{
    try {
        // Rethrowing is how the type behind the pointer is found, so `error` must hold an
        // exception; a null pointer is not allowed here.
        std::rethrow_exception(error);
    } catch (const ApiException &api) {
        const std::optional<int> status = api.statusCode();
        // The business code counts by itself, even when the exception carries no status.
        return (status && (*status == 409 || *status == 412)) || api.code() == 40904;
    } catch (...) {
        return false;
    }
}

CreatorHomepagePreviewDraft creatorHomepagePreview(const CreatorHomepageSettings &settings,
                                                   const CreatorHomepageSettingsDraft &draft)
{
    CreatorHomepagePreviewDraft preview;
    preview.coverUrl = settings.coverUrl;
    preview.coverBytes = draft.coverPng;
    for (const CreatorFeaturedWork &work : draft.pinnedWorks)
        preview.pinnedWorks.append(
            {work.postId, work.title, work.coverUrl, work.viewCount, work.likeCount});
    preview.contacts.xiaohongshu = draft.xiaohongshu.trimmed();
    preview.contacts.weibo = draft.weibo.trimmed();
    preview.contacts.bilibili = draft.bilibili.trimmed();
    for (const CreatorHomepageCommunityOption &option : settings.availableCommunities) {
        // Unlike creatorEntryCommunityName(), there is no fallback to the first community: without
        // a matching choice the preview has no entry community.
        if (draft.entryCommunityId && option.id == *draft.entryCommunityId) {
            EntryCommunity entry;
            entry.id = option.id;
            entry.name = option.name;
            preview.entryCommunity = entry;
        }
    }
    return preview;
}

} // namespace orvat
