/*
 * Reads an account's phone and a named boolean from the request, then hands the account's IM user
 * and the value to a callback. The callback runs only after every check has passed, so a refused
 * request changes nothing.
 */
#include "unknown_outcome_control.h"

#include "http/json_body.h"
#include "social/social_errors.h"

#include <QRegularExpression>

namespace orvat::standin {

Reply leaveNextOutcomeUnknown(EndpointContext &context, const RouteContext &route, const char *flag,
                              const std::function<void(const QString &imUserId, bool)> &leave)
{
    static const QRegularExpression phone(QStringLiteral("^1[3-9][0-9]{9}$"));
    const Json body = jsonObjectBody(route.request);
    const Fields fields(body);
    const QString number = fields.text("phone", phone);
    // Only a JSON true or false will do; 1 or "true" is refused like a missing member.
    const auto value = body.find(flag);
    if (value == body.end() || !value->is_boolean())
        throw fields.invalid(flag);
    const auto user = context.world.users.byPhone(number);
    if (!user)
        throw ApiError::notFound(QStringLiteral("账号不存在"));
    leave(user->imUserId, value->get<bool>());
    OrderedJson data = OrderedJson::object();
    data["im_user_id"] = toStdString(user->imUserId);
    data[flag] = value->get<bool>();
    return Reply::data(data);
}

} // namespace orvat::standin
