/*
 * Serves an account's membership appearance from memory and changes it through commands guarded by
 * a revision. A command is validated first, then either answered from the record of its operation
 * id or applied, and its answer is stored under that id. Operation reads look up the same record,
 * so a client whose answer was lost can learn what happened. All handlers share the
 * AppearanceAccount held by AppearanceWorld, where the control routes also leave one-shot failures
 * that these handlers use up.
 */
#include "appearance_endpoints.h"

#include "http/endpoint_context.h"
#include "framework/time/iso_date_time.h"
#include "http/json_body.h"

#include <QRegularExpression>
#include <array>

namespace orvat::standin {

namespace {

// The size must match the list: a larger number would leave null pointers at the end.
constexpr std::array<const char *, 7> kCommandKeys{
    "operation_id", "expected_revision", "kind",    "update_mask",
    "frame_id",     "badge_visible",     "theme_id"};

// The order here is the order in which the snapshot lists the frames.
const QStringList &frameIds()
{
    static const QStringList ids{
        QStringLiteral("member_frame_01"), QStringLiteral("member_frame_02"),
        QStringLiteral("member_frame_03"), QStringLiteral("member_frame_04"),
        QStringLiteral("member_frame_05"), QStringLiteral("member_frame_06")};
    return ids;
}

const QStringList &themeIds()
{
    static const QStringList ids{QStringLiteral("member_theme_01"),
                                 QStringLiteral("member_theme_02"),
                                 QStringLiteral("member_theme_03")};
    return ids;
}

// Names only the two unavailable ids, so an unknown id and "default" both count as available. Ids
// must therefore be checked against the lists before this is asked.
bool available(const QString &id)
{
    return id != QLatin1String("member_frame_05") && id != QLatin1String("member_theme_03");
}

// An absent value becomes an explicit null, so the key stays in the answer.
OrderedJson textOrNull(const std::optional<QString> &value)
{
    return value ? OrderedJson(toStdString(*value)) : OrderedJson(nullptr);
}

OrderedJson valuesJson(const AppearanceValuesRecord &values)
{
    OrderedJson json = OrderedJson::object();
    json["frame_id"] = textOrNull(values.frameId);
    json["badge_visible"] = values.badgeVisible;
    json["theme_id"] = textOrNull(values.themeId);
    return json;
}

// The one shape of an operation, whether it succeeded, was rejected, is still processing or was
// not found. All five keys are present each time, with null for what does not apply.
OrderedJson operationJson(const QString &operationId, const std::optional<QString> &kind,
                          const QString &state, const std::optional<OrderedJson> &result,
                          const std::optional<QString> &errorSymbol)
{
    OrderedJson data = OrderedJson::object();
    data["operation_id"] = toStdString(operationId);
    data["state"] = toStdString(state);
    data["kind"] = textOrNull(kind);
    data["result"] = result ? *result : OrderedJson(nullptr);
    data["error_symbol"] = textOrNull(errorSymbol);
    return data;
}

// The fields a command of this kind may name in its mask. It also serves as the check of the kind
// itself: an unknown one gives an empty list, which the caller refuses.
QStringList maskFieldsOf(const QString &kind)
{
    if (kind == QLatin1String("save_appearance"))
        return {QStringLiteral("frame_id"), QStringLiteral("badge_visible")};
    if (kind == QLatin1String("save_theme"))
        return {QStringLiteral("theme_id")};
    if (kind == QLatin1String("restore_appearance"))
        return {QStringLiteral("frame_id"), QStringLiteral("badge_visible"),
                QStringLiteral("theme_id")};
    return {};
}

class AppearanceRoutes
{
public:
    AppearanceRoutes(EndpointContext &context, AppearanceWorld &world)
        : m(context)
        , m_world(world)
    {}

    // The reference points into the world's hash, so use it within the request and do not keep it
    // across a lookup that may insert another account.
    AppearanceAccount &accountOf(const RouteContext &route) const
    {
        const UserRecord user = m.currentUser(route);
        return m_world.account(user.id, user.phone);
    }

    Reply snapshot(const RouteContext &route) const
    {
        AppearanceAccount &account = accountOf(route);
        if (account.failNextSnapshot) {
            // Cleared before the throw, so exactly one read fails and the next one succeeds.
            account.failNextSnapshot = false;
            throw ApiError::internal();
        }
        return Reply::data(appearanceSnapshotJson(account));
    }

    // Checks the whole request before it touches the account, so a malformed command leaves no
    // record and its operation id can be used again. Once validated, even a rejected command is
    // recorded.
    Reply command(const RouteContext &route) const
    {
        AppearanceAccount &account = accountOf(route);
        const Json body = jsonObjectBody(route.request);
        const auto [operationId, expectedRevision, kind] = commandHead(body, kCommandKeys);
        const Fields fields(body);
        const QStringList allowed = maskFieldsOf(kind);
        if (allowed.isEmpty())
            throw fields.invalid("kind");
        const Json &maskValue = fields.array("update_mask", 3);
        QStringList mask;
        for (const Json &item : maskValue) {
            if (!item.is_string())
                throw fields.invalid("update_mask");
            const QString name = toQString(item.get<std::string>());
            // Refuses fields of another kind and repeats: save_appearance with "theme_id", or with
            // "frame_id" twice, is invalid.
            if (!allowed.contains(name) || mask.contains(name))
                throw fields.invalid("update_mask");
            mask << name;
        }
        if (mask.isEmpty())
            throw fields.invalid("update_mask");
        // Only masked fields are read. The others keep their defaults here, and apply skips them
        // by the same mask, so a default never overwrites a stored value.
        AppearanceValuesRecord requested;
        if (mask.contains(QStringLiteral("frame_id"))) {
            requested.frameId = fields.optionalText("frame_id", 64);
            // No value is a valid choice and takes the frame off; only a named frame must be in
            // the list.
            if (requested.frameId && !frameIds().contains(*requested.frameId))
                throw fields.invalid("frame_id");
        }
        if (mask.contains(QStringLiteral("badge_visible")))
            requested.badgeVisible = fields.flag("badge_visible");
        if (mask.contains(QStringLiteral("theme_id"))) {
            requested.themeId = fields.optionalText("theme_id", 64);
            // "default" is accepted although it is not in the theme list, so the snapshot's
            // resources do not show it.
            if (requested.themeId && *requested.themeId != QLatin1String("default") &&
                !themeIds().contains(*requested.themeId))
                throw fields.invalid("theme_id");
        }

        // The answer of a command whose answer was lost stays lost for every
        // resend of it, also the network stack's own.
        const bool lose = account.loseNextAnswer || account.lostAnswers.contains(operationId);
        // Used up by the first command that gets this far, a resend included. A command refused by
        // the checks above leaves it set.
        account.loseNextAnswer = false;
        OrderedJson answer;
        // The record is consulted before the revision. A command sent at revision 3 moves the
        // account to 4; its resend still says 3, and without this lookup it would be answered with
        // a conflict instead of its success.
        if (const auto recorded = account.answers.constFind(operationId);
            recorded != account.answers.constEnd()) {
            answer = parseOrderedJson(*recorded);
        } else {
            answer = apply(account, operationId, expectedRevision, kind, mask, requested);
            // Rejections are stored as well, so trying again after a conflict needs a new
            // operation id.
            account.answers.insert(operationId, toJsonBytes(answer));
        }
        Reply reply = Reply::data(answer);
        // By now the change is made and recorded, so the dropped connection hides only the answer.
        // Keeping the id makes later resends drop too, after the one-shot flag is gone.
        if (lose) {
            account.lostAnswers.insert(operationId);
            reply.dropConnection = true;
        }
        return reply;
    }

    Reply operation(const RouteContext &route) const
    {
        AppearanceAccount &account = accountOf(route);
        const QString operationId = route.params.value(0);
        if (operationId.isEmpty() || operationId.size() > 256)
            throw ApiError::invalidParameter(QStringLiteral("操作标识无效"));
        const auto recorded = account.answers.constFind(operationId);
        // The script wins over the record while reads are left. With a count of 2, two reads
        // answer the scripted state and the third shows the real outcome. The state text stays set
        // afterwards; the count alone decides.
        if (account.operationReadsLeft > 0 && account.operationReadState) {
            --account.operationReadsLeft;
            // "processing" names the kind when the command is on record, and null otherwise.
            // "not_found" gives no kind even if a record exists, as a real miss would.
            std::optional<QString> kind;
            if (recorded != account.answers.constEnd())
                kind = toQString(parseOrderedJson(*recorded).value("kind", std::string()));
            const QString state = *account.operationReadState;
            return Reply::data(operationJson(
                operationId, state == QLatin1String("not_found") ? std::nullopt : kind, state,
                std::nullopt, std::nullopt));
        }
        if (recorded != account.answers.constEnd())
            return Reply::data(parseOrderedJson(*recorded));
        return Reply::data(operationJson(operationId, std::nullopt, QStringLiteral("not_found"),
                                         std::nullopt, std::nullopt));
    }

    // Shows the appearance of the user in the path, not that of the caller.
    Reply projection(const RouteContext &route) const
    {
        bool ok = false;
        const qint64 userId = route.params.value(0).toLongLong(&ok);
        // Zero and negative numbers parse successfully, so they need their own test.
        if (!ok || userId <= 0)
            throw ApiError::invalidParameter(QStringLiteral("用户标识无效"));
        const std::optional<UserRecord> user = m.world.users.byId(userId);
        if (!user)
            throw ApiError::notFound(QStringLiteral("用户不存在"));
        // A user who never opened the appearance gets a fresh entry here, with no frame, no theme
        // and a hidden badge.
        const AppearanceAccount &account = m_world.account(user->id, user->phone);
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(m.now(), Qt::UTC);
        OrderedJson data = valuesJson(account.preferences);
        data["frame_uri"] = nullptr;
        data["theme_uri"] = nullptr;
        data["evaluated_at"] = toStdString(IsoDateTime::formatUtc(now));
        // Both times come from the same instant, so they differ by exactly the lifetime: with 600
        // seconds, an evaluation at 12:00:00 is valid until 12:10:00.
        data["valid_until"] =
            toStdString(IsoDateTime::formatUtc(now.addSecs(account.projectionSeconds)));
        return Reply::data(data);
    }

private:
    // Decides and carries out a command that has no record yet. Both rejections come before the
    // first write, so a rejected command changes neither the values nor the revision.
    OrderedJson apply(AppearanceAccount &account, const QString &operationId,
                      qint64 expectedRevision, const QString &kind, const QStringList &mask,
                      const AppearanceValuesRecord &requested) const
    {
        const auto rejected = [&](const char *symbol) {
            return operationJson(operationId, kind, QStringLiteral("rejected"), std::nullopt,
                                 QString::fromLatin1(symbol));
        };
        // Needs an exact match, so a revision ahead of the account's is a conflict too.
        if (expectedRevision != account.revision)
            return rejected("revision_conflict");
        if ((mask.contains(QStringLiteral("frame_id")) && requested.frameId &&
             !available(*requested.frameId)) ||
            (mask.contains(QStringLiteral("theme_id")) && requested.themeId &&
             !available(*requested.themeId)))
            return rejected("resource_unavailable");
        // Copies all three values even if the mask names one, so what can be restored is a
        // complete earlier choice.
        const AppearanceValuesRecord before = account.preferences;
        if (mask.contains(QStringLiteral("frame_id")))
            account.preferences.frameId = requested.frameId;
        if (mask.contains(QStringLiteral("badge_visible")))
            account.preferences.badgeVisible = requested.badgeVisible;
        if (mask.contains(QStringLiteral("theme_id")))
            account.preferences.themeId = requested.themeId;
        // This holds for restore_appearance as well, whose values come from the request. The
        // replaced choice becomes the restorable one, so a restore can itself be undone.
        account.restore = before;
        // Raised before the snapshot is built, so the answer carries the revision the next command
        // must expect.
        ++account.revision;
        return operationJson(operationId, kind, QStringLiteral("succeeded"),
                             appearanceSnapshotJson(account), std::nullopt);
    }

    EndpointContext &m;
    AppearanceWorld &m_world;
};

} // namespace

// Finds the account's state or creates it on first use. The phone matters only at creation, where
// it selects the seeded values; later calls return the stored state unchanged.
AppearanceAccount &AppearanceWorld::account(qint64 userId, const QString &phone)
{
    auto it = m_accounts.find(userId);
    if (it != m_accounts.end())
        return *it;
    AppearanceAccount account;
    if (phone == QLatin1String("13800000001")) {
        account.revision = 3;
        account.preferences = {QStringLiteral("member_frame_02"), true,
                               QStringLiteral("member_theme_01")};
        account.restore = AppearanceValuesRecord{QStringLiteral("member_frame_04"), false,
                                                 QStringLiteral("member_theme_02")};
    }
    return *m_accounts.insert(userId, account);
}

// Builds the full state that both the snapshot read and a succeeded command answer with.
// "effective" repeats the preferences, and the resources list the frames first, then the themes.
OrderedJson appearanceSnapshotJson(const AppearanceAccount &account)
{
    OrderedJson resources = OrderedJson::array();
    for (const QStringList *ids : {&frameIds(), &themeIds()}) {
        for (const QString &id : *ids) {
            OrderedJson item = OrderedJson::object();
            item["id"] = toStdString(id);
            item["available"] = available(id);
            item["revision"] = 1;
            resources.push_back(item);
        }
    }
    OrderedJson data = OrderedJson::object();
    data["revision"] = account.revision;
    data["preferences"] = valuesJson(account.preferences);
    data["effective"] = valuesJson(account.preferences);
    data["restore_preferences"] =
        account.restore ? valuesJson(*account.restore) : OrderedJson(nullptr);
    data["resources"] = resources;
    return data;
}

void addAppearanceRoutes(Router &router, EndpointContext &context, AppearanceWorld &world)
{
    // The handlers share this object and keep it alive; context and world are held by reference
    // and must outlive the router.
    auto routes = std::make_shared<AppearanceRoutes>(context, world);
    router.add("GET", QStringLiteral("/api/v1/membership/appearance/v2"), Access::SignedIn,
               [routes](const RouteContext &route) { return routes->snapshot(route); });
    router.add("POST", QStringLiteral("/api/v1/membership/appearance/v2/commands"),
               Access::SignedIn,
               [routes](const RouteContext &route) { return routes->command(route); });
    router.add("GET", QStringLiteral("/api/v1/membership/operations/v2/{id}"), Access::SignedIn,
               [routes](const RouteContext &route) { return routes->operation(route); });
    router.add("GET", QStringLiteral("/api/v1/users/{id}/membership-appearance/v2"),
               Access::SignedIn,
               [routes](const RouteContext &route) { return routes->projection(route); });
}

} // namespace orvat::standin
