/*
 * Lets a test tool script how one account's appearance behaves. Each route runs through the same
 * shell, which reads the body, finds the account by phone, and hands its state to a small callback
 * that changes it and adds to the answer. The callbacks write only to AppearanceAccount; the
 * appearance endpoints read these fields on later requests and use up the one-shot ones. So a
 * control call has to come before the request it is meant to affect.
 */
#include "appearance_control.h"

#include "appearance_endpoints.h"
#include "http/endpoint_context.h"
#include "http/json_body.h"
#include "social/social_errors.h"

namespace orvat::standin {

namespace {

using Change = std::function<void(AppearanceAccount &, const Json &, OrderedJson &)>;

// Registers one control route around the given change. The handler keeps its own copy of the
// callback but only references to context and world, so both must outlive the router.
void addControl(Router &router, EndpointContext &context, AppearanceWorld &world, const char *path,
                Change change)
{
    // Access is public because the account is named by the phone in the body and not by a session.
    router.add("PUT", QStringLiteral("/control/membership-appearance/") + QLatin1String(path),
               Access::Public, [&context, &world, change](const RouteContext &route) {
                   const Json body = jsonObjectBody(route.request);
                   const QString phone = Fields(body).text("phone", 32);
                   const auto user = context.world.users.byPhone(phone);
                   if (!user)
                       throw ApiError::notFound(QStringLiteral("账号不存在"));
                   OrderedJson data = OrderedJson::object();
                   data["phone"] = toStdString(phone);
                   // The account's state is created here if nothing has asked for it yet, so a
                   // script can be set before the first read. The callback adds its keys after
                   // "phone".
                   change(world.account(user->id, user->phone), body, data);
                   return Reply::data(data);
               });
}

// Reads an id that may be null, which clears the choice. Callers test that the key is present
// first, so an absent key means "leave as it is" and never reaches this point.
std::optional<QString> idField(const Json &body, const char *key, const QString &prefix, int count)
{
    const Json &value = body.at(key);
    if (value.is_null())
        return std::nullopt;
    if (!value.is_string())
        throw ApiError::invalidParameter(QString::fromLatin1(key) + QStringLiteral(" 无效"));
    const QString id = toQString(value.get<std::string>());
    // Only a theme may be "default"; the same text as a frame_id matches no numbered id below and
    // is refused.
    if (id == QLatin1String("default") && prefix.contains(QLatin1String("theme")))
        return id;
    // The prefix carries the leading zero, so "member_frame_0" with a count of 6 accepts
    // member_frame_01 to member_frame_06. The scheme holds for counts up to 9.
    for (int i = 1; i <= count; ++i) {
        if (id == prefix + QString::number(i))
            return id;
    }
    throw ApiError::invalidParameter(QString::fromLatin1(key) + QStringLiteral(" 无效"));
}

} // namespace

void addAppearanceControlRoutes(Router &router, EndpointContext &context, AppearanceWorld &world)
{
    addControl(router, context, world, "other-device",
               [](AppearanceAccount &account, const Json &body, OrderedJson &data) {
                   bool changed = false;
                   if (body.contains("frame_id")) {
                       account.preferences.frameId =
                           idField(body, "frame_id", QStringLiteral("member_frame_0"), 6);
                       changed = true;
                   }
                   if (body.contains("badge_visible")) {
                       account.preferences.badgeVisible = Fields(body).flag("badge_visible");
                       changed = true;
                   }
                   if (body.contains("theme_id")) {
                       account.preferences.themeId =
                           idField(body, "theme_id", QStringLiteral("member_theme_0"), 3);
                       changed = true;
                   }
                   if (!changed)
                       throw ApiError::invalidParameter(
                           QStringLiteral("至少给出 frame_id、badge_visible 或 theme_id"));
                   // One step for the whole request, however many fields it changed. A command
                   // still expecting the old revision is then rejected as a conflict. The
                   // restorable choice stays as it was, unlike after a command.
                   ++account.revision;
                   data["revision"] = account.revision;
               });
    addControl(router, context, world, "lose-next-answer",
               [](AppearanceAccount &account, const Json &body, OrderedJson &data) {
                   account.loseNextAnswer = Fields(body).flag("lose");
                   data["lose"] = account.loseNextAnswer;
               });
    addControl(router, context, world, "operation-reads",
               [](AppearanceAccount &account, const Json &body, OrderedJson &data) {
                   const QString state = Fields(body).text("state", 16);
                   if (state != QLatin1String("processing") && state != QLatin1String("not_found"))
                       throw ApiError::invalidParameter(
                           QStringLiteral("state 只能是 processing 或 not_found"));
                   const auto count = body.find("count");
                   // The type test comes first, so the number is only read from an integer. A
                   // count of 0 switches the script off.
                   if (count == body.end() || !count->is_number_integer() ||
                       count->get<qint64>() < 0 || count->get<qint64>() > 100)
                       throw ApiError::invalidParameter(
                           QStringLiteral("count 必须是 0 到 100 的整数"));
                   // Both values are stored only after both have passed, so a refused request
                   // leaves the earlier script running.
                   account.operationReadState = state;
                   account.operationReadsLeft = int(count->get<qint64>());
                   data["state"] = toStdString(state);
                   data["count"] = account.operationReadsLeft;
               });
    addControl(router, context, world, "projection-lifetime",
               [](AppearanceAccount &account, const Json &body, OrderedJson &data) {
                   const auto seconds = body.find("seconds");
                   // The lower bound keeps the projection's end later than its evaluation time.
                   if (seconds == body.end() || !seconds->is_number_integer() ||
                       seconds->get<qint64>() < 1 || seconds->get<qint64>() > 3600)
                       throw ApiError::invalidParameter(
                           QStringLiteral("seconds 必须是 1 到 3600 的整数"));
                   account.projectionSeconds = seconds->get<qint64>();
                   data["seconds"] = account.projectionSeconds;
               });
    addControl(router, context, world, "fail-next-snapshot",
               [](AppearanceAccount &account, const Json &body, OrderedJson &data) {
                   account.failNextSnapshot = Fields(body).flag("fail");
                   data["fail"] = account.failNextSnapshot;
               });
}

} // namespace orvat::standin
