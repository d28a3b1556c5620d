/*
 * Decodes a creator's homepage with the small records inside it, and makes changed copies of it.
 * CreatorDetail::fromJson reads the summary and its own fields from the same root object and
 * leaves nested objects and lists to their records' decoders. copyWith puts in a new summary and
 * keeps what the caller does not replace, so an update needs no second decoding.
 */
#include "creator_detail.h"

#include "app/models/feed/feed_json_readers.h"
#include "creator_json_readers.h"

namespace orvat {

using namespace creatorjson;

EntryCommunity EntryCommunity::fromJson(const Json &data)
{
    EntryCommunity community;
    community.id = integer(data, "id");
    // The member's default name doubles as the fallback, so its text is stated only in the header.
    community.name = text(data, "name", community.name);
    community.isJoined = flag(data, "is_joined");
    return community;
}

CreatorCommunity CreatorCommunity::fromJson(const Json &data)
{
    CreatorCommunity community;
    community.id = integer(data, "id");
    community.name = text(data, "name", community.name);
    community.memberCount = integer(data, "member_count");
    community.postCount = integer(data, "post_count");
    return community;
}

CreatorPinnedWork CreatorPinnedWork::fromJson(const Json &data)
{
    CreatorPinnedWork work;
    work.postId = integer(data, "post_id");
    work.title = text(data, "title", QString());
    work.coverUrl = text(data, "cover_url", QString());
    work.viewCount = integer(data, "view_count");
    work.likeCount = integer(data, "like_count");
    return work;
}

CreatorDetail CreatorDetail::copyWith(CreatorSummary summary,
                                      std::optional<QList<CreatorPinnedWork>> pinnedWorks,
                                      EntryCommunityChange entryChange,
                                      std::optional<EntryCommunity> entryCommunity) const
{
    CreatorDetail copy = *this;
    copy.summary = std::move(summary);
    // An empty list clears the pinned works, while nullopt keeps them. The list is stored as
    // given, so the limit and the positive ids are up to the caller.
    if (pinnedWorks)
        copy.pinnedWorks = std::move(*pinnedWorks);
    // A null community may be a real new value, so the enum, not the optional, tells whether to
    // replace.
    if (entryChange == EntryCommunityChange::Replace)
        copy.entryCommunity = std::move(entryCommunity);
    return copy;
}

CreatorDetail CreatorDetail::fromJson(const Json &data)
{
    CreatorDetail detail;
    detail.summary = CreatorSummary::fromJson(data);
    if (const Json *entry = feedjson::readObjectOrNull(field(data, "entry_community")))
        detail.entryCommunity = EntryCommunity::fromJson(*entry);
    detail.communities = records(data, "communities", &CreatorCommunity::fromJson);
    // A missing `direct_chat` reads as an empty object, so the nested lookups need no null checks.
    const Json &directChat = object(data, "direct_chat");
    detail.canStartDirectChat = flag(directChat, "can_start");
    detail.directChatImUserId = textOrNull(object(directChat, "target"), "im_user_id");
    for (const CreatorPinnedWork &work :
         records(data, "pinned_works", &CreatorPinnedWork::fromJson)) {
        // Counts kept works, not entries seen: post ids 0, 5, 6, 7, 8 give 5, 6, 7.
        if (detail.pinnedWorks.size() == kMaxPinnedWorks)
            break;
        if (work.postId > 0)
            detail.pinnedWorks.append(work);
    }
    detail.userId = nullableInteger(data, "user_id");
    detail.isOwner = flag(data, "is_owner");
    return detail;
}

} // namespace orvat
