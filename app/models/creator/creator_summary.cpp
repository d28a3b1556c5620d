/*
 * Builds creator list entries from JSON, copies them with selected fields replaced, and hashes
 * them for use as keys. Parsing goes through the creatorjson readers, with contacts and taxonomy
 * items parsed by their own fromJson. The hash functions nest the same way: the summary's hash
 * calls those of its contacts and items. They have to stay in step with the defaulted equality,
 * because two equal summaries must hash alike.
 */
#include "creator_summary.h"

#include "creator_json_readers.h"

#include <QHashFunctions>

namespace orvat {

using namespace creatorjson;

CreatorTaxonomyItem CreatorTaxonomyItem::fromJson(const Json &data)
{
    return CreatorTaxonomyItem{text(data, "name", QString())};
}

bool CreatorContacts::hasAny() const
{
    // Trimming serves this test only: a handle of "  " does not count, yet the member keeps its
    // text.
    return !weibo.trimmed().isEmpty() || !xiaohongshu.trimmed().isEmpty() ||
           !bilibili.trimmed().isEmpty();
}

CreatorContacts CreatorContacts::fromJson(const Json &data)
{
    CreatorContacts contacts;
    contacts.weibo = text(data, "weibo", QString());
    contacts.xiaohongshu = text(data, "xiaohongshu", QString());
    contacts.bilibili = text(data, "bilibili", QString());
    return contacts;
}

CreatorSummary CreatorSummary::copyWith(const Changes &changes) const
{
    // Fields outside Changes, such as likeCount or isSelf, carry over. An engaged member replaces
    // even when its value is empty, so avatarUrl set to QString() clears the picture.
    CreatorSummary copy = *this;
    if (changes.avatarUrl)
        copy.avatarUrl = *changes.avatarUrl;
    if (changes.contacts)
        copy.contacts = *changes.contacts;
    if (changes.coverUrl)
        copy.coverUrl = *changes.coverUrl;
    if (changes.displayName)
        copy.displayName = *changes.displayName;
    if (changes.followerCount)
        copy.followerCount = *changes.followerCount;
    if (changes.isFollowing)
        copy.isFollowing = *changes.isFollowing;
    return copy;
}

CreatorSummary CreatorSummary::fromJson(const Json &data)
{
    CreatorSummary summary;
    summary.id = integer(data, "id");
    // Falls back to the placeholder name the member was initialised with, unlike the other texts,
    // which fall back to an empty string.
    summary.displayName = text(data, "display_name", summary.displayName);
    summary.avatarUrl = text(data, "avatar_url", QString());
    summary.intro = text(data, "intro", QString());
    summary.followerCount = integer(data, "follower_count");
    summary.likeCount = integer(data, "like_count");
    summary.postCount = integer(data, "post_count");
    summary.communityCount = integer(data, "community_count");
    summary.startedAt = dateTime(data, "started_at");
    summary.featuredCount = integer(data, "featured_count");
    summary.contacts = CreatorContacts::fromJson(object(data, "contacts"));
    summary.isFollowing = flag(data, "is_following");
    summary.isSelf = flag(data, "is_self");
    summary.coverUrl = text(data, "cover_url", QString());
    summary.mainInterests = records(data, "main_interests", &CreatorTaxonomyItem::fromJson);
    summary.categories = records(data, "categories", &CreatorTaxonomyItem::fromJson);
    return summary;
}

size_t qHash(const CreatorTaxonomyItem &item, size_t seed)
{
    return qHash(item.name, seed);
}

size_t qHash(const CreatorContacts &contacts, size_t seed)
{
    // The order of the arguments matters to the result, so the same handle under another service
    // normally hashes differently.
    return qHashMulti(seed, contacts.weibo, contacts.xiaohongshu, contacts.bilibili);
}

size_t qHash(const CreatorSummary &summary, size_t seed)
{
    // The instant is hashed, matching QDateTime's equality: 08:00 UTC and 16:00 at +08:00 are
    // equal and give the same number. An absent start becomes -1; a real time with that value
    // would only collide, as equality still tells them apart.
    const qint64 started = summary.startedAt ? summary.startedAt->toMSecsSinceEpoch() : -1;
    // A field may be left out of the hash at the cost of more collisions, but one that equality
    // ignores must not be added, or equal keys would be missed in a lookup.
    seed = qHashMulti(seed, summary.id, summary.displayName, summary.avatarUrl, summary.intro,
                      summary.followerCount, summary.likeCount, summary.postCount,
                      summary.communityCount, started, summary.featuredCount, summary.contacts,
                      summary.isFollowing, summary.isSelf, summary.coverUrl);
    // The running seed is passed through both lists, so their items and the order of these items
    // affect the final hash.
    seed = qHashRange(summary.mainInterests.begin(), summary.mainInterests.end(), seed);
    return qHashRange(summary.categories.begin(), summary.categories.end(), seed);
}

} // namespace orvat
