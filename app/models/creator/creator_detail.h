#pragma once

#include "creator_summary.h"

namespace orvat {

// The community a creator's fans enter from the homepage.
struct EntryCommunity
{
    qint64 id = 0;
    QString name = QStringLiteral("社区");
    bool isJoined = false;

    static EntryCommunity fromJson(const Json &data);

    friend bool operator==(const EntryCommunity &, const EntryCommunity &) = default;
};

// A community a creator runs, as the homepage lists it.
struct CreatorCommunity
{
    qint64 id = 0;
    QString name = QStringLiteral("社区");
    qint64 memberCount = 0;
    qint64 postCount = 0;

    static CreatorCommunity fromJson(const Json &data);

    friend bool operator==(const CreatorCommunity &, const CreatorCommunity &) = default;
};

// A work the creator pinned to the homepage.
struct CreatorPinnedWork
{
    qint64 postId = 0;
    QString title;
    QString coverUrl;
    qint64 viewCount = 0;
    qint64 likeCount = 0;

    static CreatorPinnedWork fromJson(const Json &data);

    friend bool operator==(const CreatorPinnedWork &, const CreatorPinnedWork &) = default;
};

// A creator's homepage: the summary plus what only the homepage shows.
struct CreatorDetail
{
    static constexpr qsizetype kMaxPinnedWorks = 3;

    CreatorSummary summary;
    std::optional<EntryCommunity> entryCommunity;
    QList<CreatorCommunity> communities;
    bool canStartDirectChat = false;
    std::optional<QString> directChatImUserId;
    // At most kMaxPinnedWorks, each with a positive post id.
    QList<CreatorPinnedWork> pinnedWorks;
    std::optional<qint64> userId;
    bool isOwner = false;

    enum class EntryCommunityChange { Keep, Replace };

    // A copy with `summary`; `pinnedWorks` when given replaces the list, and
    // the entry community is replaced by `entryCommunity` (null included)
    // only with EntryCommunityChange::Replace.
    CreatorDetail copyWith(CreatorSummary summary,
                           std::optional<QList<CreatorPinnedWork>> pinnedWorks = std::nullopt,
                           EntryCommunityChange entryChange = EntryCommunityChange::Keep,
                           std::optional<EntryCommunity> entryCommunity = std::nullopt) const;

    // From the object GET /creators/{id} answers; the summary is the root.
    static CreatorDetail fromJson(const Json &data);

    friend bool operator==(const CreatorDetail &, const CreatorDetail &) = default;
};

} // namespace orvat
