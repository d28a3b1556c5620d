/*
 * Decodes another user's profile with its tags, relationship, direct chat and recent posts.
 * PublicUserProfile::fromJson drives the work: plain fields go through the feed readers, nested
 * parts through their own fromJson. The three required parts pass through requiredObject first,
 * and a failure there throws, so no partly filled profile is returned.
 */
#include "public_user_profile.h"

#include "app/core/json/api_decoders.h"
#include "app/models/feed/feed_json_readers.h"

namespace orvat {

namespace {

using feedjson::member;
using feedjson::readText;

// Stricter than the feed's flag: the text "1" stays false.
bool readStartFlag(const Json *value)
{
    if (!value)
        return false;
    if (value->is_boolean())
        return value->get<bool>();
    // Only exactly 1 counts, so 2 is false.
    if (value->is_number())
        return value->get<double>() == 1.0;
    // Lowercasing first lets "True" and "TRUE" count as well.
    if (value->is_string())
        return readText(value).toLower() == QLatin1String("true");
    return false;
}

// A member that must be an object; absent, null or anything else fails the
// whole profile.
const Json &requiredObject(const Json &object, const char *key)
{
    // A missing member is replaced by this null value, so it fails in ApiDecoders::object just as
    // an explicit null does. It is static because the function returns a reference.
    static const Json absent;
    const Json *value = member(object, key);
    return ApiDecoders::object(value ? *value : absent);
}

} // namespace

PublicUserTag PublicUserTag::fromJson(const Json &data)
{
    PublicUserTag tag;
    tag.name = readText(member(data, "name"));
    return tag;
}

PublicUserRelationship PublicUserRelationship::fromJson(const Json &data)
{
    PublicUserRelationship relationship;
    relationship.state = readText(member(data, "state"), QStringLiteral("none"));
    relationship.sourceLabel = readText(member(data, "source_label"));
    return relationship;
}

PublicUserDirectChat PublicUserDirectChat::fromJson(const Json &data)
{
    PublicUserDirectChat chat;
    chat.canStart = readStartFlag(member(data, "can_start"));
    const Json &target = feedjson::readObject(member(data, "target"));
    // A blank id leaves imUserId null. canStart is read separately and can be true without one, so
    // code opening a chat needs to check both.
    const QString imUserId = readText(member(target, "im_user_id")).trimmed();
    if (!imUserId.isEmpty())
        chat.imUserId = imUserId;
    return chat;
}

PublicUserProfile PublicUserProfile::fromJson(const Json &data)
{
    const Json &object = ApiDecoders::object(data);
    PublicUserProfile profile;
    if (const Json *tags = member(object, "tags"); tags && tags->is_array()) {
        for (const Json &element : *tags) {
            PublicUserTag tag = PublicUserTag::fromJson(feedjson::readObject(&element));
            // Tags without a name are left out; the others keep their order.
            if (!tag.name.isEmpty())
                profile.tags.append(std::move(tag));
        }
    }
    profile.id = feedjson::readInt(member(object, "id"));
    profile.nickname = readText(member(object, "nickname"), QStringLiteral("Sorv 用户"));
    profile.bio = readText(member(object, "bio"));
    profile.publicUserCode = readText(member(object, "public_user_code"));
    profile.avatarUrl = readText(member(object, "avatar_url"));
    // Zero and negative ids leave creatorId null, so a decoded value needs no further range check.
    if (const auto creatorId = feedjson::readNullableInt(member(object, "creator_id"));
        creatorId && *creatorId > 0)
        profile.creatorId = creatorId;
    profile.postCount = feedjson::readInt(member(object, "post_count"));
    profile.publicGroupCount = feedjson::readInt(member(object, "public_group_count"));
    profile.relationship =
        PublicUserRelationship::fromJson(requiredObject(object, "relationship"));
    profile.directChat = PublicUserDirectChat::fromJson(requiredObject(object, "direct_chat"));
    profile.recentPosts = CursorPage<FeedPost>::fromJson(requiredObject(object, "recent_posts"),
                                                         &FeedPost::fromJson);
    return profile;
}

} // namespace orvat
