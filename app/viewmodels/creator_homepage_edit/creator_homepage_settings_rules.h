#pragma once

#include "app/api/creator/creator_profile_repository.h"
#include "app/models/creator/creator_homepage_settings.h"
#include "app/viewmodels/creator/creator_homepage_preview_draft.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <exception>
#include <optional>

namespace orvat {

// The homepage settings as the editor holds them before "保存".
struct CreatorHomepageSettingsDraft
{
    QList<CreatorFeaturedWork> pinnedWorks;
    QString ratio = CreatorHomepageSettings::defaultCoverCropRatio();
    // The three link fields as typed: xiaohongshu, weibo, bilibili.
    QString xiaohongshu;
    QString weibo;
    QString bilibili;
    std::optional<qint64> entryCommunityId;
    // A newly cropped cover and, once uploaded, its asset id.
    std::optional<QByteArray> coverPng;
    std::optional<QString> uploadedCoverAssetId;

    // The draft as a document resets it: no new cover.
    static CreatorHomepageSettingsDraft of(const CreatorHomepageSettings &settings);

    // A new cover, another ratio, a link whose trimmed text moved, another
    // entry community, or other pinned ids (count or order).
    bool differsFrom(const CreatorHomepageSettingsDraft &baseline) const;

    // What "保存" sends under `version`.
    CreatorHomepageSettingsUpdate update(qint64 version) const;
};

// "暂无社区" without communities; the one chosen, else the first offered.
QString creatorEntryCommunityName(const CreatorHomepageSettings &settings,
                                  std::optional<qint64> entryId);
// "未设置", or "已设置 2 个" for the fields that hold text.
QString creatorSocialLinksSummary(const CreatorHomepageSettingsDraft &draft);

// A failed save that is another device's newer version: status 409 or 412,
// or business code 40904. A message that merely mentions a version is not.
bool isCreatorSettingsConflict(const std::exception_ptr &error);

// What "预览主页" shows over the public homepage.
CreatorHomepagePreviewDraft creatorHomepagePreview(const CreatorHomepageSettings &settings,
                                                   const CreatorHomepageSettingsDraft &draft);

} // namespace orvat
