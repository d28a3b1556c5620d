/*
 * Fills a new world with demo data through the stores of World, with dates counted back from the
 * now that is passed in. seedWorld runs the steps in order: the interest catalogue first, then the
 * accounts with their consent history, then shares, friends and the social, content and report
 * seeds. The sharing and friendship steps can also run alone on an existing world, so they work
 * from fixed values and phone numbers and take no records from seedWorld.
 */
#include "seed.h"

#include "framework/crypto/sha256.h"
#include "framework/crypto/uuid.h"
#include "content/content_seed.h"
#include "social/social_seed.h"
#include "report/report_outcomes.h"
#include "world.h"

namespace orvat::standin {

namespace {
struct SeedInterest
{
    const char *id;
    const char *name;
};

struct SeedCategory
{
    const char *code;
    const char *name;
    // Refers to a backing array instead of owning the entries. That array lives as long as the
    // SeedCategory that was brace-initialised with it, so a copy must not outlast the original.
    std::initializer_list<SeedInterest> interests;
};

void seedInterests(InterestCatalog &catalog)
{
    const SeedCategory categories[] = {
        {"outing",
         "出游陪伴",
         {{"101", "主题乐园"}, {"102", "城市漫步"}, {"103", "露营野餐"}, {"104", "户外徒步"}}},
        {"food", "美食探店", {{"201", "咖啡"}, {"202", "甜品"}, {"203", "火锅"}, {"204", "日料"}}},
        {"play",
         "娱乐休闲",
         {{"301", "剧本杀"},
          {"302", "密室逃脱"},
          {"303", "电影"},
          {"304", "演唱会"},
          {"305", "桌游"}}},
        {"sports",
         "运动健身",
         {{"401", "羽毛球"}, {"402", "网球"}, {"403", "健身"}, {"404", "骑行"}}},
        {"culture",
         "文化艺术",
         {{"501", "看展"}, {"502", "摄影"}, {"503", "阅读"}, {"504", "手作"}}},
        {"games",
         "游戏动漫",
         {{"601", "主机游戏"}, {"602", "手游"}, {"603", "二次元"}, {"604", "Cosplay"}}},
    };
    // Positions follow the order of the table: categories count up over the whole list, interests
    // start again at 0 in each category. Within food, 咖啡 gets 0 and 日料 gets 3, so moving an entry
    // changes its position.
    int categoryPosition = 0;
    for (const SeedCategory &category : categories) {
        catalog.addCategory(QString::fromUtf8(category.code), QString::fromUtf8(category.name),
                            categoryPosition++);
        int position = 0;
        for (const SeedInterest &interest : category.interests)
            catalog.addInterest(QString::fromUtf8(interest.id), QString::fromUtf8(category.code),
                                QString::fromUtf8(interest.name), position++);
    }
}

// The demo release pairs the stand-in publishes (privacy, terms).
Json demoDocuments(const LegalDocuments &documents, const char *privacy, const char *terms)
{
    Json list = Json::array();
    const std::pair<const char *, const char *> pairs[] = {{"privacy_policy", privacy},
                                                           {"user_agreement", terms}};
    for (const auto &[type, revision] : pairs) {
        // A revision the document store does not have is hashed as empty content, so its entry is
        // still listed, with the digest of zero bytes.
        const QByteArray html = documents.release(QString::fromLatin1(revision)).value_or("");
        list.push_back(
            {{"type", type}, {"revision", revision}, {"sha256", toStdString(Sha256::hex(html))}});
    }
    return list;
}

} // namespace

void seedLegalHistory(World &world, qint64 userId, qint64 now)
{
    // The arithmetic has to be 64-bit: 200 days are 17,280,000,000 milliseconds, more than a
    // 32-bit integer holds.
    constexpr qint64 day = 24LL * 3600 * 1000;
    const Json older =
        demoDocuments(world.legalDocuments, "standin-privacy-2024-09", "standin-terms-2024-09");
    const Json newer =
        demoDocuments(world.legalDocuments, "standin-privacy-2025-03", "standin-terms-2025-03");
    // Recorded oldest first, at 200, 60 and 30 days before now. The last two carry the same
    // release and documents and differ in kind, bootstrap against contact_match.
    world.legalHistory.record(userId, Uuid::v4(), QStringLiteral("bootstrap"),
                              QStringLiteral("standin-2024-09"), older, now - 200 * day);
    world.legalHistory.record(userId, Uuid::v4(), QStringLiteral("bootstrap"),
                              QStringLiteral("standin-2025-03"), newer, now - 60 * day);
    world.legalHistory.record(userId, Uuid::v4(), QStringLiteral("contact_match"),
                              QStringLiteral("standin-2025-03"), newer, now - 30 * day);
}

void seedWorld(World &world, qint64 now)
{
    // The catalogue comes first so that the interest ids picked for the profiles below, such as
    // 101 and 303, are already in it.
    seedInterests(world.interests);

    const UserRecord complete = world.users.create(QStringLiteral("13800000001"), {}, now);
    world.users.completeOnboarding(
        complete.id, {QStringLiteral("星河旅人"),
                      {},
                      {},
                      {QStringLiteral("101"), QStringLiteral("201"), QStringLiteral("303")}});
    seedLegalHistory(world, complete.id, now);

    // This account stops after create, so its onboarding is still to be done.
    const UserRecord newcomer = world.users.create(QStringLiteral("13800000002"), {}, now);
    seedLegalHistory(world, newcomer.id, now);

    const UserRecord restricted = world.users.create(QStringLiteral("13800000003"), {}, now);
    world.users.completeOnboarding(
        restricted.id, {QStringLiteral("受限的账号"),
                        {},
                        {},
                        {QStringLiteral("102"), QStringLiteral("202"), QStringLiteral("302")}});
    // Set after onboarding, so the account is restricted while its profile is complete.
    world.users.setStatus(restricted.id, QStringLiteral("restricted"));

    seedSharing(world, now);
    // Looks the first two accounts up by phone, so it has to run after both were created.
    seedFriendships(world, now);
    seedSocialWorld(world, now);
    seedContentWorld(world, now);
    seedReportOutcomes(world, now);
}

void seedFriendships(World &world, qint64 now)
{
    // When either account is missing, nothing is added and no error is raised.
    const auto first = world.users.byPhone(QStringLiteral("13800000001"));
    const auto second = world.users.byPhone(QStringLiteral("13800000002"));
    if (first && second)
        world.friendships.befriend(first->id, second->id, now);
}

QString demoPublicShareToken()
{
    // Pads with zeros on the right up to 43 characters: the name has 15, so 28 zeros follow. The
    // result is the same on each call, so the link survives a reset.
    return QStringLiteral("demo-post-share").leftJustified(43, u'0');
}

QString demoRestrictedShareToken()
{
    return QStringLiteral("demo-community-share").leftJustified(43, u'0');
}

QString demoExpiredShareToken()
{
    return QStringLiteral("demo-creator-share").leftJustified(43, u'0');
}

void seedSharing(World &world, qint64 now)
{
    // The target ids are literals. seedWorld calls this before seedContentWorld, so the post is
    // not looked up here and the share carries its own title, summary and author.
    ShareRecord post;
    post.token = demoPublicShareToken();
    post.targetType = QStringLiteral("post");
    post.targetId = 1;
    post.status = QStringLiteral("available");
    post.disclosureMode = QStringLiteral("public_summary");
    post.title = QStringLiteral("周末城市漫步路线");
    post.summary = QStringLiteral("从老城区出发，沿河走到美术馆，一路都是值得停下来的小店。");
    post.authorName = QStringLiteral("星河旅人");
    // Kept as JSON text, so an edit must leave it valid JSON.
    post.metricsJson = QStringLiteral(R"({"like_count":12,"comment_count":3})");
    world.shares.add(post, now);

    ShareRecord community;
    community.token = demoRestrictedShareToken();
    community.targetType = QStringLiteral("community");
    community.targetId = 1;
    community.status = QStringLiteral("available");
    // The status is available as for the post above; the disclosure mode is what sets this share
    // apart.
    community.disclosureMode = QStringLiteral("restricted_placeholder");
    community.title = QStringLiteral("私密社群");
    community.summary = QStringLiteral("仅成员可见");
    community.authorName = QStringLiteral("星河旅人");
    world.shares.add(community, now);

    ShareRecord creator;
    creator.token = demoExpiredShareToken();
    creator.targetType = QStringLiteral("creator");
    creator.targetId = 1;
    // Expiry is a stored status here and is not worked out from now.
    creator.status = QStringLiteral("expired");
    creator.disclosureMode = QStringLiteral("public_summary");
    creator.title = QStringLiteral("星河旅人的主页");
    world.shares.add(creator, now);

    world.webPages.add({QStringLiteral("https://news.example.com/articles/city-walk"),
                        QStringLiteral("示例新闻"), QStringLiteral("城市漫步正在流行"),
                        QStringLiteral("越来越多的年轻人选择用步行重新认识自己的城市。")});
    world.webPages.add({QStringLiteral("https://www.example.com/"), QStringLiteral("Example"),
                        QStringLiteral("Example Domain"),
                        QStringLiteral("This domain is for use in illustrative examples.")});
}

} // namespace orvat::standin
