/*
 * Builds and sends the reads and versioned writes of the two creator homepage documents. Each
 * write first turns its arguments into an ordered JSON body, then adds the "If-Match" header
 * through versioned(), and sends both as a PATCH whose answer is decoded as the saved document.
 * The functions keep no state of their own; the client comes in with each call.
 */
#include "creator_profile_requests.h"

namespace orvat {

QByteArray creatorIfMatch(qint64 version)
{
    return QByteArray("\"") + QByteArray::number(version) + '"';
}

namespace creatorrequests {

namespace {

const QString kHomepagePath = QStringLiteral("/me/creator-homepage");
const QString kSettingsPath = QStringLiteral("/me/creator-homepage-settings");

// Starts from an explicit array, so an empty list goes out as [] and not as null.
OrderedJson idList(const QList<qint64> &ids)
{
    OrderedJson list = OrderedJson::array();
    for (const qint64 id : ids)
        list.push_back(id);
    return list;
}

// Both PATCH calls get their arguments here, which keeps the version header the same for the two
// documents.
RequestArgs versioned(qint64 version)
{
    RequestArgs args;
    args.options.headers.set("If-Match", creatorIfMatch(version));
    return args;
}

} // namespace

// Both keys are always present: an empty intro is sent as "" and no featured posts as []. An intro
// of "  hi " is sent as "hi".
OrderedJson homepageBody(const QList<qint64> &featuredPostIds, const QString &intro)
{
    OrderedJson body = OrderedJson::object();
    body["intro"] = toStdString(intro.trimmed());
    body["featured_post_ids"] = idList(featuredPostIds);
    return body;
}

// Keys keep the order in which they are added, so moving a line changes the body sent. An unset
// cover or entry community leaves its key out altogether instead of sending null, while the other
// three keys are always there.
OrderedJson homepageSettingsBody(const CreatorHomepageSettingsUpdate &update)
{
    OrderedJson body = OrderedJson::object();
    if (update.coverAssetId)
        body["cover_asset_id"] = toStdString(*update.coverAssetId);
    body["cover_crop_ratio"] = toStdString(update.coverCropRatio);
    body["featured_post_ids"] = idList(update.featuredPostIds);
    body["social_links"] = update.socialLinks.toJson();
    if (update.entryCommunityId)
        body["entry_community_id"] = *update.entryCommunityId;
    return body;
}

// The coroutine owns its share of the client, so the client outlives the wait even if the caller
// drops its own pointer.
QCoro::Task<CreatorHomepage> fetchHomepage(std::shared_ptr<NetworkClient> client)
{
    auto pending = client->get(kHomepagePath, CreatorHomepage::fromJson);
    co_return co_await std::move(pending);
}

QCoro::Task<CreatorHomepage> updateHomepage(std::shared_ptr<NetworkClient> client, qint64 version,
                                            QList<qint64> featuredPostIds, QString intro)
{
    RequestBody body(homepageBody(featuredPostIds, intro));
    RequestArgs args = versioned(version);
    auto pending =
        client->patch(kHomepagePath, std::move(body), CreatorHomepage::fromJson, std::move(args));
    co_return co_await std::move(pending);
}

QCoro::Task<CreatorHomepageSettings> fetchHomepageSettings(std::shared_ptr<NetworkClient> client)
{
    auto pending = client->get(kSettingsPath, CreatorHomepageSettings::fromJson);
    co_return co_await std::move(pending);
}

QCoro::Task<CreatorHomepageSettings> updateHomepageSettings(std::shared_ptr<NetworkClient> client,
                                                            CreatorHomepageSettingsUpdate update)
{
    // The body and the header come from the same update, so the version always belongs to the
    // values sent with it.
    RequestBody body(homepageSettingsBody(update));
    RequestArgs args = versioned(update.version);
    auto pending = client->patch(kSettingsPath, std::move(body), CreatorHomepageSettings::fromJson,
                                 std::move(args));
    co_return co_await std::move(pending);
}

} // namespace creatorrequests

} // namespace orvat
