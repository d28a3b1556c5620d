/*
 * Decodes the homepage settings, converts the social links both ways and holds the list of cover
 * crop ratios. Link texts, whether entered, received or about to be sent, pass through one helper
 * that trims them and turns blank into absent, so the three paths agree. The settings decoder
 * keeps works and communities in the order received and drops those without a positive id.
 */
#include "creator_homepage_settings.h"

#include "app/core/json/api_decoders.h"
#include "app/models/mine/mine_json_values.h"

namespace orvat {

namespace {

std::optional<QString> link(const QString &value)
{
    const QString trimmed = value.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

std::optional<QString> linkOf(const Json &data, const char *key)
{
    // No text from the reader becomes an empty string, which link then turns into absent, the same
    // result as for a blank value.
    return link(mine_json::text(data, key).value_or(QString()));
}

OrderedJson linkJson(const std::optional<QString> &value)
{
    // Trims again because the fields are public and can be filled without of() or fromJson(). A
    // value of "  " is therefore sent as null, which is what a default-built OrderedJson holds.
    const std::optional<QString> trimmed = value ? link(*value) : std::nullopt;
    return trimmed ? OrderedJson(toStdString(*trimmed)) : OrderedJson();
}

} // namespace

CreatorSocialLinks CreatorSocialLinks::of(const QString &xiaohongshu, const QString &weibo,
                                          const QString &bilibili)
{
    return {link(xiaohongshu), link(weibo), link(bilibili)};
}

CreatorSocialLinks CreatorSocialLinks::fromJson(const Json &data)
{
    return {linkOf(data, "xiaohongshu"), linkOf(data, "weibo"), linkOf(data, "bilibili")};
}

OrderedJson CreatorSocialLinks::toJson() const
{
    OrderedJson json = OrderedJson::object();
    json["xiaohongshu"] = linkJson(xiaohongshu);
    json["weibo"] = linkJson(weibo);
    json["bilibili"] = linkJson(bilibili);
    return json;
}

CreatorHomepageCommunityOption CreatorHomepageCommunityOption::fromJson(const Json &data)
{
    CreatorHomepageCommunityOption option;
    option.id = mine_json::integer(data, "id");
    option.name = mine_json::textOr(data, "name", option.name);
    return option;
}

CreatorHomepageSettings CreatorHomepageSettings::fromJson(const Json &data)
{
    ApiDecoders::object(data);
    CreatorHomepageSettings settings;
    settings.creatorId = mine_json::integer(data, "creator_id");
    settings.coverUrl = mine_json::textOr(data, "cover_url", {});
    settings.coverCropRatio = mine_json::textOr(data, "cover_crop_ratio", defaultCoverCropRatio());
    settings.version = mine_json::integer(data, "version");
    const QList<CreatorFeaturedWork> works = creatorFeaturedWorksFromJson(data, "featured_works");
    // The cut comes after the id filter, so unusable entries take up none of the three places; a
    // shorter list is kept whole.
    settings.featuredWorks = works.mid(0, maxFeaturedWorks);
    settings.socialLinks = CreatorSocialLinks::fromJson(mine_json::object(data, "social_links"));
    const auto entry = data.find("entry_community_id");
    // Absent and null both leave the optional unset. The test comes first because the integer
    // reader's plain number could not express that no community is chosen.
    if (entry != data.end() && !entry->is_null())
        settings.entryCommunityId = mine_json::integer(data, "entry_community_id");
    for (const Json *option : mine_json::objects(data, "available_communities")) {
        CreatorHomepageCommunityOption community =
            CreatorHomepageCommunityOption::fromJson(*option);
        if (community.id > 0)
            settings.availableCommunities.append(std::move(community));
    }
    return settings;
}

const QStringList &creatorCoverCropRatios()
{
    static const QStringList ratios{
        QStringLiteral("39:19"), QStringLiteral("19:39"), QStringLiteral("16:9"),
        QStringLiteral("9:16"),  QStringLiteral("4:3"),   QStringLiteral("3:4"),
        QStringLiteral("1:1"),
    };
    return ratios;
}

bool isCreatorCoverCropRatio(const QString &ratio)
{
    // Compares the exact text, not the proportion: "16:9" is accepted, but "32:18" is not.
    return creatorCoverCropRatios().contains(ratio);
}

} // namespace orvat
