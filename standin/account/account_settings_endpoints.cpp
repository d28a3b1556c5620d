/*
 * Serves the account settings over HTTP: profile options, the public number, privacy, the block
 * list, cancellation and contact discovery, along with the profile patch and view rules that other
 * code calls. A request goes from the router through a shared handler object, which checks the
 * input, works on the world's tables through AccountSettings and answers with JSON. Refusals are
 * thrown as errors, and writes come after the checks, so a refused request changes no settings.
 * Changes to the users row raise profile_version, which clients send back to show that they edit
 * the current state. Writes that belong together share one transaction.
 */
#include "account_settings_endpoints.h"

#include "password_hash.h"
#include "http/character_count.h"
#include "china_regions.h"
#include "http/endpoint_context.h"
#include "http/json_body.h"
#include "media/media_urls.h"
#include "user_json.h"
#include "http/query_values.h"
#include "http/idempotent_request.h"
#include "http/if_match.h"
#include "social/social_errors.h"
#include "account_settings.h"
#include "world/database.h"
#include "world/world.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

namespace orvat::standin {

namespace {

// Counted with characterCount, not by QString's length, in which one emoji can take two or more
// units.
constexpr qsizetype kMaxNickname = 20;
constexpr qsizetype kMaxBio = 240;
constexpr qsizetype kMaxReasonNote = 240;
// The page size when the request names no limit; a given limit is capped by the next constant.
constexpr int kBlockedPage = 20;
constexpr int kMaxBlockedPage = 50;
constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;

struct Occupation
{
    const char *code;
    const char *name;
};

// One entry without a name: clients leave it out.
constexpr Occupation kOccupations[] = {
    {"it", "互联网/IT"},   {"finance", "金融"},     {"education", "教育/科研"},
    {"medical", "医疗健康"}, {"design", "设计/创意"}, {"media", "传媒/文娱"},
    {"student", "学生"},     {"freelance", "自由职业"}, {"unnamed", ""},
    {"other", "其他"},
};

// Serves as lookup and as check: an unknown code and the entry with an empty name both give
// nothing, so patchOwnProfile refuses "unnamed" although the occupation list contains it.
std::optional<QString> occupationName(const QString &code)
{
    for (const Occupation &occupation : kOccupations) {
        if (code == QLatin1String(occupation.code) && *occupation.name)
            return QString::fromUtf8(occupation.name);
    }
    return std::nullopt;
}

// Uses a fixed offset of eight hours, whatever the machine's own zone. At 17:00 UTC on 1 May it is
// 01:00 on 2 May here, so 2 May already counts as today.
QDate beijingToday(qint64 now)
{
    return QDateTime::fromMSecsSinceEpoch(now, QTimeZone(8 * 3600)).date();
}

// Gives UTC with whole seconds; milliseconds are dropped, so 1500 becomes 1970-01-01T00:00:01Z.
std::string isoOf(qint64 epochMillis)
{
    return QDateTime::fromMSecsSinceEpoch(epochMillis, Qt::UTC).toString(Qt::ISODate).toStdString();
}

// A member that may be absent; when present it must be a string (or null,
// where `nullable`), of at most `maxLength` characters.
std::optional<QString> looseText(const Json &body, const char *key, qsizetype maxLength,
                                 bool nullable = false)
{
    // Absent and null look the same to the caller. Where null has a meaning of its own, as for
    // gender, the caller has to ask the body whether the key is there.
    const auto it = body.find(key);
    if (it == body.end() || (nullable && it->is_null()))
        return std::nullopt;
    if (!it->is_string())
        throw ApiError::invalidParameter(QStringLiteral("%1 无效").arg(QLatin1String(key)));
    const QString text = toQString(it->get_ref<const std::string &>());
    // QString's size counts UTF-16 units, so this is a coarse bound. Callers with a limit in
    // characters pass a larger number here and count properly afterwards.
    if (text.size() > maxLength)
        throw ApiError::invalidParameter(QStringLiteral("%1 过长").arg(QLatin1String(key)));
    return text;
}

QString checkedNickname(const Json &body)
{
    // A missing nickname becomes an empty one and is refused below, so a profile patch has to
    // carry the nickname even when it stays the same.
    const QString nickname = looseText(body, "nickname", 256).value_or(QString()).trimmed();
    bool printable = !nickname.isEmpty() && characterCount(nickname) <= kMaxNickname;
    // Goes by whole code points, since the halves of a surrogate pair are not printable on their
    // own. U+200D is let through because it joins the parts of combined emoji, yet counts as a
    // format character and not as printable.
    for (const char32_t c : nickname.toUcs4())
        printable = printable && (QChar::isPrint(c) || c == 0x200D);
    if (!printable)
        throw ApiError::invalidParameter(QStringLiteral("昵称需为 1-20 个字符"));
    return nickname;
}

// Writes the nickname and both avatar columns each time, so the caller passes the current avatar
// to keep it. The raised version makes an older If-Match value fail in patchOwnProfile.
void updateUserRow(Database &db, qint64 userId, const QString &nickname,
                   const std::optional<QString> &avatarAssetId,
                   const std::optional<QString> &avatarUrl)
{
    db.prepare("UPDATE users SET nickname = ?2, avatar_asset_id = ?3, avatar_url = ?4, "
               "profile_version = profile_version + 1 WHERE id = ?1")
        .bindAll(userId, nickname, avatarAssetId, avatarUrl)
        .run();
}

OrderedJson sorvIdJson(EndpointContext &m, const UserRecord &user)
{
    // With no change on record the last one is taken as exactly one cooldown ago, so `next` equals
    // now and nothing is waiting. After a real change the number is free again from the very
    // millisecond the cooldown ends, because the comparison is strict.
    const std::optional<qint64> last = accountSettingsOf(m.world).lastSorvIdChange(user.id);
    // Without a change so far the number may change now.
    const qint64 next = last.value_or(m.now() - kSorvIdCooldownDays * kDayMs) +
                        kSorvIdCooldownDays * kDayMs;
    const bool waiting = m.now() < next;
    OrderedJson json = OrderedJson::object();
    json["sorv_id"] = toStdString(user.sorvHandle);
    json["can_change"] = !waiting;
    json["cooldown_days"] = kSorvIdCooldownDays;
    // Null when a change is possible now; a time appears only while the account has to wait.
    json["next_change_at"] = waiting ? OrderedJson(isoOf(next)) : OrderedJson();
    json["profile_version"] = user.profileVersion;
    return json;
}

OrderedJson discoveryJson(const ContactDiscoveryRecord &record)
{
    OrderedJson json = OrderedJson::object();
    json["discoverable"] = record.discoverable;
    json["notice_acknowledged"] = record.noticeAcknowledged;
    json["required_notice_version"] = kContactDiscoveryNoticeVersion;
    return json;
}

// The handlers behind the routes. One instance serves them all and keeps only a reference to the
// context, so nothing is remembered between requests outside the world, and the context must
// outlive the router.
class AccountSettingsRoutes
{
public:
    explicit AccountSettingsRoutes(EndpointContext &context)
        : m(context)
    {}

    Reply regions(const RouteContext &) { return Reply::data(chinaRegionsJson(m.config.seedLarge)); }

    Reply occupations(const RouteContext &)
    {
        OrderedJson list = OrderedJson::array();
        int order = 0;
        for (const Occupation &occupation : kOccupations) {
            // Steps of ten in table order: "it" gets 10, "finance" 20 and "other" 100. Reordering
            // the table changes these numbers.
            list.push_back({{"code", occupation.code},
                            {"name", occupation.name},
                            {"sort_order", order += 10}});
        }
        return Reply::data(list);
    }

    Reply sorvId(const RouteContext &route)
    {
        return Reply::data(sorvIdJson(m, m.currentUser(route)));
    }

    // The checks run from the request outwards: form, the client's view of the current number, no
    // change at all, cooldown, then whether another account has the number. Only after all of them
    // are the number and the time of the change written.
    Reply changeSorvId(const RouteContext &route)
    {
        // One letter plus 5 to 19 further characters makes the 6 to 20 that the message names.
        static const QRegularExpression rule(QStringLiteral("^[A-Za-z][A-Za-z0-9_]{5,19}$"));
        const Json body = jsonObjectBody(route.request);
        const Fields fields(body);
        const QString next = fields.text("sorv_id", 64);
        const QString expected = fields.text("expected_current_id", 64);
        if (!rule.match(next).hasMatch())
            throw ApiError::invalidParameter(
                QStringLiteral("Sorv 号需为 6～20 位字母、数字或下划线，并以字母开头"));
        const UserRecord user = m.currentUser(route);
        // The client names the number it believes is current. After a change on another device the
        // two differ, and the request stops before it overwrites the newer number.
        if (expected != user.sorvHandle)
            throw versionConflict(QStringLiteral("Sorv 号已在其他设备修改，请刷新后重试"));
        // Sending the current number again succeeds without raising the version or starting a
        // cooldown. The comparison is case-sensitive, so changing only the case counts as a real
        // change.
        if (next == user.sorvHandle)
            return Reply::data(sorvIdJson(m, user));
        if (!sorvIdJson(m, user)["can_change"].get<bool>())
            throw forbidden(QStringLiteral("Sorv 号 180 天内只能修改一次"));
        // Numbers that differ only in case count as the same. SQLite's lower() folds ASCII letters
        // only, which is enough because the rule above admits no others. The user's own row is
        // left out, so a change of case does not collide with itself.
        auto taken = m.world.db().prepare(
            "SELECT 1 FROM users WHERE lower(sorv_handle) = lower(?1) AND id <> ?2");
        taken.bindAll(next, user.id);
        if (taken.next())
            throw stateConflict(QStringLiteral("该 Sorv 号已被占用，请换一个"));
        // The new number and the start of its cooldown are committed together; a number without
        // its recorded time could be changed again at once.
        Database::Transaction transaction(m.world.db());
        m.world.db()
            .prepare("UPDATE users SET sorv_handle = ?2, profile_version = profile_version + 1 "
                     "WHERE id = ?1")
            .bindAll(user.id, next)
            .run();
        accountSettingsOf(m.world).recordSorvIdChange(user.id, m.now());
        transaction.commit();
        // Read again from the table, since `user` still holds the old number and version.
        return Reply::data(sorvIdJson(m, *m.world.users.byId(user.id)));
    }

    Reply privacy(const RouteContext &route)
    {
        const qint64 userId = route.auth().userId;
        return Reply::data(
            {{"post_visibility", toStdString(accountSettingsOf(m.world).postVisibility(userId))}});
    }

    Reply updatePrivacy(const RouteContext &route)
    {
        const Json body = jsonObjectBody(route.request);
        const Fields fields(body);
        const QString visibility = fields.text("post_visibility", 16);
        // The store keeps any word it is given, and mayViewPostsOf treats an unknown one as
        // public, so this check must know each value that is added.
        if (visibility != QLatin1String("public") && visibility != QLatin1String("friends") &&
            visibility != QLatin1String("private"))
            throw fields.invalid("post_visibility");
        accountSettingsOf(m.world).setPostVisibility(route.auth().userId, visibility);
        return privacy(route);
    }

    Reply blockedUsers(const RouteContext &route)
    {
        const int limit = std::min(queryLimit(route.request, kMaxBlockedPage), kMaxBlockedPage);
        const bool limitGiven = route.request.queryValue(QStringLiteral("limit")).has_value();
        // The parsed limit counts only if the request had one, so 20 applies without it, and 100
        // is cut to 50.
        const int size = limitGiven ? limit : kBlockedPage;
        const qint64 after = queryId(route.request, QStringLiteral("cursor"), false).value_or(0);
        // Asks for one row more than the page holds, to learn whether another page follows without
        // a count. With a size of 20, a 21st row sets has_more and is not sent.
        const QList<BlockedUserRecord> rows =
            accountSettingsOf(m.world).blockedBy(route.auth().userId, after, size + 1);
        OrderedJson items = OrderedJson::array();
        for (qsizetype i = 0; i < rows.size() && i < size; ++i) {
            // The account may be gone or lack a nickname or avatar; the entry is still listed,
            // with null in those places.
            const std::optional<UserRecord> user = m.world.users.byId(rows[i].blockedUserId);
            OrderedJson item = OrderedJson::object();
            item["blocked_user_id"] = QString::number(rows[i].blockedUserId).toStdString();
            item["nickname"] = user && user->nickname ? OrderedJson(toStdString(*user->nickname))
                                                      : OrderedJson();
            item["avatar_url"] = user && user->avatarUrl
                                     ? OrderedJson(toStdString(*user->avatarUrl))
                                     : OrderedJson();
            item["version"] = 1;
            item["blocked_at"] = isoOf(rows[i].createdAt);
            items.push_back(std::move(item));
        }
        const bool more = rows.size() > size;
        OrderedJson data = OrderedJson::object();
        data["items"] = std::move(items);
        // The id of the last entry sent, not of the extra row: the next page takes ids below the
        // cursor, so the extra row comes first there.
        data["next_cursor"] =
            more ? OrderedJson(QString::number(rows[size - 1].id).toStdString()) : OrderedJson();
        data["has_more"] = more;
        return Reply::data(data);
    }

    // Lifts a block; the friendship it ended does not come back.
    Reply unblock(const RouteContext &route)
    {
        const qint64 userId = route.auth().userId;
        const qint64 blockedUserId = pathId(route.params.value(0));
        // The replay has to come before the block is looked up. A repeat of a request that already
        // lifted the block would otherwise find none and get "not found" instead of its first
        // answer.
        IdempotentRequest write(m.world, route);
        if (auto replay = write.replay())
            return *replay;
        if (!accountSettingsOf(m.world).isBlocked(userId, blockedUserId))
            throw ApiError::notFound(QStringLiteral("该用户不在黑名单中"));
        Database::Transaction transaction(m.world.db());
        accountSettingsOf(m.world).unblock(userId, blockedUserId);
        OrderedJson data = OrderedJson::object();
        data["blocked_user_id"] = QString::number(blockedUserId).toStdString();
        data["blocked"] = false;
        // Built before the commit, so whatever the answer records for a replay goes into the same
        // transaction as the removed block.
        Reply reply = write.answer(data, m.now());
        transaction.commit();
        return reply;
    }

    // Marks the account as cancelled and ends its sessions after checking the password. The user
    // row stays, which is what lets restoreAccount undo the status; the revoked tokens do not come
    // back.
    Reply cancelAccount(const RouteContext &route)
    {
        const Json body = jsonObjectBody(route.request);
        const Fields fields(body);
        if (fields.text("verification_method", 32) != QLatin1String("password"))
            throw fields.invalid("verification_method");
        if (fields.text("reason_code", 32) != QLatin1String("user_initiated"))
            throw fields.invalid("reason_code");
        // The result is dropped on purpose of this call alone: the note's text is not stored with
        // the cancellation.
        fields.optionalText("reason_note", kMaxReasonNote);
        const QString password = fields.text("password", 128);
        const UserRecord user = m.currentUser(route);
        // An account without a password gets the same answer as a wrong password, so it cannot be
        // cancelled this way.
        if (!user.passwordHash || !PasswordHash::verify(password, *user.passwordHash))
            throw ApiError(400, 40003, QStringLiteral("登录密码不正确"));
        Database::Transaction transaction(m.world.db());
        m.world.users.setStatus(user.id, QStringLiteral("cancelled"));
        m.world.tokens.revokeAllOf(user.id);
        transaction.commit();
        return Reply::data({{"cancelled", true}});
    }

    Reply contactDiscovery(const RouteContext &route)
    {
        return Reply::data(
            discoveryJson(accountSettingsOf(m.world).contactDiscovery(route.auth().userId)));
    }

    Reply acknowledgeContactDiscovery(const RouteContext &route)
    {
        const Json body = jsonObjectBody(route.request);
        const Fields fields(body);
        const bool discoverable = fields.flag("discoverable");
        const auto version = body.find("notice_version");
        if (version == body.end() || !version->is_number_integer())
            throw fields.invalid("notice_version");
        // Consent counts only for the notice the server requires now. Any other version, older or
        // newer, is a conflict, and the client has to show the current text and ask again.
        if (version->get<qint64>() != kContactDiscoveryNoticeVersion)
            throw stateConflict(QStringLiteral("通讯录发现说明已更新，请重新确认"));
        accountSettingsOf(m.world).acknowledgeContactDiscovery(route.auth().userId, discoverable);
        return contactDiscovery(route);
    }

    // Control: a cancelled account may sign in again.
    Reply restoreAccount(const RouteContext &route)
    {
        const Json body = jsonObjectBody(route.request);
        const Fields fields(body);
        const std::optional<UserRecord> user = m.world.users.byPhone(fields.text("phone", 32));
        if (!user)
            throw ApiError::notFound(QStringLiteral("账号不存在"));
        // Only the cancelled status can be lifted here; any other one is a conflict and stays
        // untouched.
        if (user->status != QLatin1String("cancelled"))
            throw stateConflict(QStringLiteral("账号未注销"));
        m.world.users.setStatus(user->id, QStringLiteral("normal"));
        return Reply::data({{"user_id", QString::number(user->id).toStdString()},
                            {"status", "normal"}});
    }

private:
    EndpointContext &m;
};

} // namespace

// Checks the version first, then lays the given fields over the stored profile and saves the
// result in one go. An absent field keeps its stored value, and so does null, except for gender,
// where null clears it. One bad field refuses the whole patch, because nothing is written until
// all have been checked.
UserRecord patchOwnProfile(EndpointContext &m, const RouteContext &route)
{
    const UserRecord user = m.currentUser(route);
    requireIfMatch(route.request, user.profileVersion,
                   QStringLiteral("资料已在其他设备修改，请刷新后重试"));
    const Json body = jsonObjectBody(route.request);
    const Fields fields(body);

    const QString nickname = checkedNickname(body);
    // Starts from the stored values because saveDetails replaces the entire row.
    ProfileDetails details = accountSettingsOf(m.world).details(user.id);
    // The first bound is 960 UTF-16 units, the second 240 characters after trimming. An empty
    // string passes both and clears the bio, which null does not.
    if (const auto bio = looseText(body, "bio", 4 * kMaxBio, true)) {
        if (characterCount(bio->trimmed()) > kMaxBio)
            throw ApiError::invalidParameter(QStringLiteral("简介最多 240 个字符"));
        details.bio = bio->trimmed();
    }
    // Asks for the key itself, since looseText gives nothing for null as well as for a missing
    // member, and only null may clear the stored value.
    if (body.contains("gender")) {
        const std::optional<QString> gender = looseText(body, "gender", 16, true);
        if (gender && *gender != QLatin1String("male") && *gender != QLatin1String("female") &&
            *gender != QLatin1String("unknown"))
            throw fields.invalid("gender");
        details.gender = gender;
    }
    if (const auto birthday = looseText(body, "birthday", 10, true)) {
        // The fixed format and the calendar both have to fit: 2023-02-29 gives an invalid date and
        // is refused.
        const QDate date = QDate::fromString(*birthday, QStringLiteral("yyyy-MM-dd"));
        if (!date.isValid() || date < QDate(1900, 1, 1))
            throw fields.invalid("birthday");
        if (date > beijingToday(m.now()))
            throw ApiError::invalidParameter(QStringLiteral("生日不能晚于当前日期"));
        details.birthday = birthday;
    }
    if (const auto occupation = looseText(body, "occupation_code", 32, true)) {
        if (!occupationName(*occupation))
            throw ApiError::invalidParameter(QStringLiteral("职业不存在"));
        details.occupationCode = occupation;
    }
    const auto province = looseText(body, "region_province_code", 16, true);
    const auto city = looseText(body, "region_city_code", 16, true);
    const auto district = looseText(body, "region_district_code", 16, true);
    // The codes are replaced as a set. Any one of them requires province and city, so a district
    // alone is refused, and the path must exist in the catalogue this world uses.
    if (province || city || district) {
        if (!province || !city ||
            !regionPath(m.config.seedLarge, *province, *city, district.value_or(QString())))
            throw ApiError::invalidParameter(QStringLiteral("地区不存在"));
        details.provinceCode = province;
        details.cityCode = city;
        // A region sent without a district, or with an empty one, removes the stored district,
        // which could belong to another city.
        details.districtCode = district && !district->isEmpty() ? district : std::nullopt;
    }

    std::optional<QString> avatarAssetId = user.avatarAssetId;
    std::optional<QString> avatarUrl = user.avatarUrl;
    const auto assetId = looseText(body, "avatar_asset_id", 64, true);
    const auto url = looseText(body, "avatar_url", 2048, true);
    // Asset id and address come as a pair; the error names the one that is missing. With neither,
    // the current avatar is written back unchanged.
    if (assetId || url) {
        if (!assetId || !url)
            throw fields.invalid(assetId ? "avatar_url" : "avatar_asset_id");
        const auto asset = m.world.media.find(*assetId);
        // An unknown asset, someone else's and one uploaded for another purpose all get the same
        // answer.
        if (!asset || asset->ownerId != user.id || asset->purpose != QLatin1String("avatar"))
            throw ApiError::notFound(QStringLiteral("头像资产不存在或不属于当前用户"));
        // The address must equal the one built here for that asset, so the two stored columns
        // cannot point at different pictures.
        if (url->trimmed() != mediaUrl(m.origin(), *assetId))
            throw fields.invalid("avatar_url");
        avatarAssetId = assetId;
        avatarUrl = url->trimmed();
    }

    // The profile spans two tables; the transaction keeps the raised version in step with the
    // details it stands for.
    Database::Transaction transaction(m.world.db());
    updateUserRow(m.world.db(), user.id, nickname, avatarAssetId, avatarUrl);
    accountSettingsOf(m.world).saveDetails(user.id, details);
    transaction.commit();
    // Read after the commit, so the caller and the IM account get the saved values and the new
    // version.
    const UserRecord updated = *m.world.users.byId(user.id);
    // The IM profile shows the new nickname and avatar too.
    m.provisionImAccount(updated);
    return updated;
}

// Adds the stored settings to an account's JSON, with null for a value that was never set. It
// writes into the "profile" member and makes that member if it is absent.
void addAccountProfileSettings(World &world, const UserRecord &user, OrderedJson &json)
{
    const ProfileDetails details = accountSettingsOf(world).details(user.id);
    OrderedJson &profile = json["profile"];
    profile["bio"] = toStdString(details.bio);
    profile["gender"] = details.gender ? OrderedJson(toStdString(*details.gender)) : OrderedJson();
    profile["birthday"] =
        details.birthday ? OrderedJson(toStdString(*details.birthday)) : OrderedJson();
    // Code and name appear together or not at all: a stored code that the table no longer names
    // gives null for both.
    const std::optional<QString> occupation =
        details.occupationCode ? occupationName(*details.occupationCode) : std::nullopt;
    profile["occupation_code"] =
        occupation ? OrderedJson(toStdString(*details.occupationCode)) : OrderedJson();
    profile["occupation_name"] = occupation ? OrderedJson(toStdString(*occupation)) : OrderedJson();
    // Stays an empty object when no region is set or the codes lead nowhere; a region without a
    // district has empty strings for it.
    OrderedJson region = OrderedJson::object();
    // Names from the full catalogue, which holds the small one: a world made
    // with --seed-large keeps its names when started without it.
    if (details.provinceCode && details.cityCode) {
        if (const auto path = regionPath(true, *details.provinceCode, *details.cityCode,
                                         details.districtCode.value_or(QString()))) {
            region["province_code"] = toStdString(path->province->code);
            region["province_name"] = toStdString(path->province->name);
            region["city_code"] = toStdString(path->city->code);
            region["city_name"] = toStdString(path->city->name);
            region["district_code"] = path->district ? toStdString(path->district->code) : "";
            region["district_name"] = path->district ? toStdString(path->district->name) : "";
        }
    }
    profile["region"] = std::move(region);
    OrderedJson providers = OrderedJson::array();
    for (const QString &provider : accountSettingsOf(world).authProviders(user.id))
        providers.push_back(toStdString(provider));
    // Added after the last use of `profile`: a new member of an ordered JSON object can move the
    // existing ones in memory, and the reference would then dangle.
    json["auth_providers"] = std::move(providers);
}

QString postVisibilityOf(World &world, qint64 userId)
{
    return accountSettingsOf(world).postVisibility(userId);
}

// Owners see their own posts whatever the setting. For others "private" refuses, "friends" asks
// for a friendship or a follow, and any other value lets everyone in.
bool mayViewPostsOf(World &world, qint64 ownerUserId, qint64 viewerUserId)
{
    if (ownerUserId == viewerUserId)
        return true;
    const QString visibility = postVisibilityOf(world, ownerUserId);
    if (visibility == QLatin1String("private"))
        return false;
    if (visibility != QLatin1String("friends"))
        return true;
    if (world.friendships.areFriends(ownerUserId, viewerUserId))
        return true;
    // Followers of the owner's creator record count as well.
    auto follows = world.db().prepare(
        "SELECT 1 FROM content_creator_follows f JOIN content_creators c ON c.id = f.creator_id "
        "WHERE c.user_id = ?1 AND f.user_id = ?2");
    // The order matters: the owner has the creator record and the viewer the follow. Swapped, the
    // query would ask whether the owner follows the viewer.
    follows.bindAll(ownerUserId, viewerUserId);
    return follows.next();
}

void addAccountSettingsRoutes(Router &router, EndpointContext &context)
{
    // Each route's function holds a share of this object, which keeps it alive after this function
    // returns. The context is held by reference only.
    auto routes = std::make_shared<AccountSettingsRoutes>(context);
    const auto api = QStringLiteral("/api/v1");
    // Binds a member function to a path under the common prefix, so a new route needs just one
    // call with its handler.
    const auto add = [&](const char *method, const QString &path, Access access,
                         Reply (AccountSettingsRoutes::*handler)(const RouteContext &)) {
        router.add(method, api + path, access,
                   [routes, handler](const RouteContext &r) { return ((*routes).*handler)(r); });
    };
    add("GET", QStringLiteral("/profile-options/china-regions"), Access::SignedIn,
        &AccountSettingsRoutes::regions);
    add("GET", QStringLiteral("/profile-options/occupations"), Access::SignedIn,
        &AccountSettingsRoutes::occupations);
    add("GET", QStringLiteral("/me/sorv-id"), Access::SignedIn, &AccountSettingsRoutes::sorvId);
    add("PUT", QStringLiteral("/me/sorv-id"), Access::SignedIn,
        &AccountSettingsRoutes::changeSorvId);
    add("GET", QStringLiteral("/me/privacy-settings"), Access::SignedIn,
        &AccountSettingsRoutes::privacy);
    add("PUT", QStringLiteral("/me/privacy-settings"), Access::SignedIn,
        &AccountSettingsRoutes::updatePrivacy);
    add("GET", QStringLiteral("/me/blocked_users"), Access::SignedIn,
        &AccountSettingsRoutes::blockedUsers);
    add("DELETE", QStringLiteral("/users/{id}/block"), Access::SignedIn,
        &AccountSettingsRoutes::unblock);
    add("POST", QStringLiteral("/me/account-cancellations"), Access::SignedIn,
        &AccountSettingsRoutes::cancelAccount);
    add("GET", QStringLiteral("/me/contact-discovery-settings"), Access::SignedIn,
        &AccountSettingsRoutes::contactDiscovery);
    add("POST", QStringLiteral("/me/contact-discovery-settings/acknowledgements"),
        Access::SignedIn, &AccountSettingsRoutes::acknowledgeContactDiscovery);
    // Registered only when control is switched on, and outside the /api/v1 prefix. Cancelling
    // revokes the account's tokens, so this route works without a sign-in and finds the account by
    // phone number.
    if (context.config.control) {
        router.add("PUT", QStringLiteral("/control/accounts/restore"), Access::Public,
                   [routes](const RouteContext &r) { return routes->restoreAccount(r); });
    }
}

} // namespace orvat::standin
