/*
 * Serves the signed-in account's own requests: reading and editing its profile, signing out,
 * changing the password, and finishing onboarding, plus control routes that steer what GET /me
 * answers. Handlers validate the body first and write to the world's stores only once the checks
 * have passed, reporting refusals by throwing ApiError. One MeRoutes object stands behind all the
 * routes, because the control routes leave their settings in its overrides and the profile replies
 * read them from there.
 */
#include "account_settings_endpoints.h"
#include "password_hash.h"
#include "http/character_count.h"
#include "http/endpoint_context.h"
#include "http/json_body.h"
#include "me_profile_json.h"
#include "media/media_urls.h"
#include "social/social_errors.h"

#include <QSet>

namespace orvat::standin {

namespace {
constexpr qsizetype kMaxNickname = 20;
constexpr std::size_t kMinInterests = 3;
constexpr std::size_t kMaxInterests = 30;
constexpr qint64 kMaxFailingReads = 100;

// Counted as a reader sees characters: an emoji with a skin tone or a joined
// family is one. Control and other invisible characters are refused, except
// the joiner that emoji sequences need.
QString readNickname(const Fields &fields)
{
    // Trimmed before counting, so a nickname of spaces alone becomes empty and is refused, and
    // outer spaces do not use up the 20 characters. The 256 passed to the read is a separate,
    // wider limit on the raw text.
    const QString nickname = fields.text("nickname", 256).trimmed();
    const qsizetype characters = characterCount(nickname);
    bool printable = !nickname.isEmpty() && characters <= kMaxNickname;
    // Goes through whole code points, since an emoji outside the basic plane is two QChars and
    // neither half is printable alone. U+200D is the zero-width joiner, a format character that
    // isPrint rejects.
    for (const char32_t c : nickname.toUcs4())
        printable = printable && (QChar::isPrint(c) || c == 0x200D);
    if (!printable)
        throw ApiError::invalidParameter(QStringLiteral("昵称需为 1-20 个字符"));
    return nickname;
}

// Returns the ids in the order sent. A repeated id is refused rather than skipped, so the minimum
// of 3 means three different interests: a, a, b fails at the second a. Whether the ids exist is
// left to the caller.
QStringList readInterestIds(const Fields &fields)
{
    const Json &list = fields.array("interest_ids", kMaxInterests);
    QStringList ids;
    QSet<QString> seen;
    for (const Json &element : list) {
        // Must come before get_ref, which throws the JSON library's own type error on an element
        // that is not a string.
        if (!element.is_string())
            throw fields.invalid("interest_ids");
        const QString id = toQString(element.get_ref<const std::string &>());
        if (id.isEmpty() || id.size() > 32 || seen.contains(id))
            throw fields.invalid("interest_ids");
        seen.insert(id);
        ids.append(id);
    }
    if (static_cast<std::size_t>(ids.size()) < kMinInterests)
        throw ApiError::invalidParameter(QStringLiteral("请至少选择 3 个兴趣标签"));
    return ids;
}

class MeRoutes
{
public:
    explicit MeRoutes(EndpointContext &context)
        : m(context)
    {}

    Reply profile(const RouteContext &route)
    {
        const UserRecord user = m.currentUser(route);
        // The count is shared by all accounts, so any signed-in reader uses it up. After a count
        // of 2, two reads fail and the third answers normally. The error code is the status times
        // 100, so 502 gives 50200.
        if (m_overrides.failingReads > 0) {
            --m_overrides.failingReads;
            const int status = m_overrides.failingStatus;
            throw ApiError(status, status * 100, QStringLiteral("服务暂时不可用，请稍后重试"));
        }
        return Reply::data(meProfileJson(m.world, user, m_overrides));
    }

    // Test control: the next `count` reads of GET /me answer `status`.
    Reply failReads(const RouteContext &route)
    {
        // The type is tested before each value is read, so a string or a fraction such as 2.0 gets
        // the parameter error. A count of 0 switches the failures off, though a status of 502 or
        // 503 must still be sent.
        const Json body = jsonObjectBody(route.request);
        const auto count = body.find("count");
        if (count == body.end() || !count->is_number_integer() || count->get<qint64>() < 0 ||
            count->get<qint64>() > kMaxFailingReads)
            throw ApiError::invalidParameter(QStringLiteral("count 必须是 0 到 100 的整数"));
        const auto status = body.find("status");
        if (status == body.end() || !status->is_number_integer() ||
            (status->get<qint64>() != 502 && status->get<qint64>() != 503))
            throw ApiError::invalidParameter(QStringLiteral("status 必须是 502 或 503"));
        // Replaces what is left of an earlier count instead of adding to it. The range checks
        // above make the narrowing to int lossless.
        m_overrides.failingReads = int(count->get<qint64>());
        m_overrides.failingStatus = int(status->get<qint64>());
        return Reply::data({{"count", m_overrides.failingReads}});
    }

    // Control: the status of an account's newest creator application.
    Reply setApplicationStatus(const RouteContext &route)
    {
        const Json body = jsonObjectBody(route.request);
        const Fields fields(body);
        const QString phone = fields.text("phone", 32);
        const QString status = fields.text("status", 32);
        static const QStringList known = {
            QStringLiteral("none"),     QStringLiteral("pending"),  QStringLiteral("resubmitted"),
            QStringLiteral("rejected"), QStringLiteral("approved"),
        };
        if (!known.contains(status))
            throw fields.invalid("status");
        const std::optional<UserRecord> user = m.world.users.byPhone(phone);
        if (!user)
            throw ApiError::notFound(QStringLiteral("账号不存在"));
        // Stored per user id, replacing an earlier setting. It shows in the profile only while the
        // account has no application filed through the creator tools, which takes precedence.
        m_overrides.applicationStatus.insert(user->id, status);
        return Reply::data({{"user_id", QString::number(user->id).toStdString()},
                            {"status", toStdString(status)}});
    }

    Reply signOut(const RouteContext &route)
    {
        // Only the session that made this request is named, unlike changePassword, which revokes
        // by user.
        m.world.tokens.revoke(route.auth().sessionId);
        return Reply::data({{"revoked", true}});
    }

    Reply changePassword(const RouteContext &route)
    {
        const Json body = jsonObjectBody(route.request);
        const Fields fields(body);
        if (fields.text("verification_method", 32) != QLatin1String("password"))
            throw fields.invalid("verification_method");
        const QString oldPassword = fields.text("old_password", 128);
        const QString newPassword = fields.text("new_password", 128);
        if (!isAcceptablePassword(newPassword))
            throw ApiError::invalidParameter(QStringLiteral("新密码至少8位，且必须包含字母和数字"));
        // Compared as plain text before the stored hash is checked, so a request that repeats the
        // password is refused without the cost of a verification.
        if (newPassword == oldPassword)
            throw ApiError::invalidParameter(QStringLiteral("新密码不能与当前密码相同"));
        const UserRecord user = m.currentUser(route);
        // An account with no password hash gets the same 40003 answer as a wrong password, and the
        // test for it must come first because the hash is dereferenced next.
        if (!user.passwordHash || !PasswordHash::verify(oldPassword, *user.passwordHash))
            throw ApiError(400, 40003, QStringLiteral("当前密码不正确"));
        m.world.users.setPassword(user.id,
                                  PasswordHash::make(newPassword, m.config.passwordIterations));
        // Comes after the new hash is stored, and is given no session to spare, so the caller's
        // own session is covered too and the client has to sign in again.
        m.world.tokens.revokeAllOf(user.id);
        return Reply::data({{"changed", true}});
    }

    Reply updateProfile(const RouteContext &route)
    {
        const UserRecord updated = patchOwnProfile(m, route);
        return Reply::data(meProfileJson(m.world, updated, m_overrides));
    }

    Reply bindProvider(const RouteContext &route)
    {
        const Json body = jsonObjectBody(route.request);
        const Fields fields(body);
        const QString provider = fields.text("provider", 16);
        if (provider != QLatin1String("apple") && provider != QLatin1String("weixin") &&
            provider != QLatin1String("douyin"))
            throw fields.invalid("provider");
        // The value is not used. A request that gets past this read ends in the 40008 error, so no
        // provider is ever bound here.
        fields.text("provider_credential", 16 * 1024);
        throw ApiError(400, 40008, QStringLiteral("当前平台暂不支持绑定第三方账号"));
    }

    // Gathers nickname, interests and avatar into one Onboarding value and stores it in a single
    // call at the end, so a refused field leaves the account as it was.
    Reply completeOnboarding(const RouteContext &route)
    {
        const Json body = jsonObjectBody(route.request);
        const Fields fields(body);
        UserStore::Onboarding onboarding;
        onboarding.nickname = readNickname(fields);
        onboarding.interestIds = readInterestIds(fields);
        const QStringList unknown = m.world.interests.unknown(onboarding.interestIds);
        if (!unknown.isEmpty())
            throw ApiError::invalidParameter(QStringLiteral("兴趣标签不存在"));

        const UserRecord user = m.currentUser(route);
        // The avatar is optional, but sending either field means both are read and checked, so an
        // id without its address does not count as an avatar.
        const bool hasAvatar = fields.has("avatar_asset_id") || fields.has("avatar_url");
        if (hasAvatar) {
            const QString assetId = fields.text("avatar_asset_id", 64);
            const QString url = fields.text("avatar_url", 2048);
            // A missing asset, another user's asset and one uploaded for a different purpose share
            // one answer, so the caller cannot tell them apart.
            const auto asset = m.world.media.find(assetId);
            if (!asset || asset->ownerId != user.id || asset->purpose != QLatin1String("avatar"))
                throw ApiError::notFound(QStringLiteral("头像资产不存在或不属于当前用户"));
            // The address must equal the one built from the asset id and this origin, which keeps
            // the stored id and address pointing at the same picture.
            if (url != mediaUrl(m.origin(), assetId))
                throw fields.invalid("avatar_url");
            onboarding.avatarAssetId = assetId;
            onboarding.avatarUrl = url;
        }
        m.world.users.completeOnboarding(user.id, onboarding);
        // Read again because user was copied before the write and still holds the old nickname and
        // avatar.
        const UserRecord updated = *m.world.users.byId(user.id);
        return Reply::data(meProfileJson(m.world, updated, m_overrides));
    }

private:
    EndpointContext &m;
    // Held in memory only, so both settings are lost on restart. The profile, onboarding and
    // profile-edit replies all pass it to meProfileJson.
    MeProfileOverrides m_overrides;
};
} // namespace

void addMeRoutes(Router &router, EndpointContext &context)
{
    // Each handler holds a share of this one object, which keeps it alive as long as the routes.
    // Separate objects would split the overrides, and a status set by a control route would not
    // reach GET /me.
    auto routes = std::make_shared<MeRoutes>(context);
    const auto me = QStringLiteral("/api/v1/me");
    router.add("GET", me, Access::SignedIn,
               [routes](const RouteContext &r) { return routes->profile(r); });
    router.add("DELETE", me + QStringLiteral("/sessions/current"), Access::SignedIn,
               [routes](const RouteContext &r) { return routes->signOut(r); });
    router.add("PUT", me + QStringLiteral("/password"), Access::SignedIn,
               [routes](const RouteContext &r) { return routes->changePassword(r); });
    router.add("POST", me + QStringLiteral("/auth-providers"), Access::SignedIn,
               [routes](const RouteContext &r) { return routes->bindProvider(r); });
    router.add("PATCH", me + QStringLiteral("/profile"), Access::SignedIn,
               [routes](const RouteContext &r) { return routes->updateProfile(r); });
    router.add("PUT", me + QStringLiteral("/onboarding"), Access::SignedIn,
               [routes](const RouteContext &r) { return routes->completeOnboarding(r); });
    // Added only when control is switched on. The account is named by the phone in the body, so
    // the route needs no session.
    if (context.config.control) {
        router.add("PUT", QStringLiteral("/control/me/creator-application"), Access::Public,
                   [routes](const RouteContext &r) { return routes->setApplicationStatus(r); });
    }
    // Failing reads on purpose is for tests only.
    if (context.config.control && context.config.testMode) {
        router.add("PUT", QStringLiteral("/control/me/read-faults"), Access::Public,
                   [routes](const RouteContext &r) { return routes->failReads(r); });
    }
}

} // namespace orvat::standin
