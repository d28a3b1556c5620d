#include "http/endpoint_context.h"
#include "http/json_body.h"
#include "imsdk/sim/im_sim_service.h"
#include "social/social_errors.h"
#include "unknown_outcome_control.h"

#include <QRegularExpression>

namespace orvat::standin {

namespace {
// Past the app's 20 s limit for a share sent into a chat, within the SDK's 30 s.
constexpr qint64 kDefaultSendHoldSeconds = 25;
constexpr qint64 kMinSendHoldSeconds = 21;
constexpr qint64 kMaxSendHoldSeconds = 120;

// Sets what POST /im/session answers an account, by its phone number:
// {"phone", "account_status", "retry_after_seconds" (optional, 0 to 60)}.
Reply setImSessionStatus(EndpointContext &context, const RouteContext &route)
{
    static const QRegularExpression phone(QStringLiteral("^1[3-9][0-9]{9}$"));
    const Json body = jsonObjectBody(route.request);
    const Fields fields(body);
    ImAccountState state;
    const QString number = fields.text("phone", phone);
    state.accountStatus = fields.text("account_status", 32);
    if (!ImAccountStates::isAccountStatus(state.accountStatus))
        throw fields.invalid("account_status");
    if (fields.has("retry_after_seconds")) {
        const Json &retry = body.at("retry_after_seconds");
        if (!retry.is_number_integer() || retry.get<qint64>() < 0 ||
            retry.get<qint64>() > ImAccountStates::kMaxRetryAfterSeconds)
            throw fields.invalid("retry_after_seconds");
        state.retryAfterSeconds = static_cast<int>(retry.get<qint64>());
    }
    const auto user = context.world.users.byPhone(number);
    if (!user)
        throw ApiError::notFound(QStringLiteral("账号不存在"));
    context.world.imAccountStates.set(user->id, state);

    const ImAccountState now = context.world.imAccountStates.of(user->id);
    OrderedJson data = OrderedJson::object();
    data["user_id"] = QString::number(user->id).toStdString();
    data["im_user_id"] = toStdString(user->imUserId);
    data["account_status"] = toStdString(now.accountStatus);
    data["retry_after_seconds"] = now.retryAfterSeconds;
    return Reply::data(data);
}

// Sets the words content review refuses in a sent text: {"words": [...]},
// at most 100 of at most 32 characters each; an empty list refuses nothing.
Reply setRefusedWords(EndpointContext &context, const RouteContext &route)
{
    const Json body = jsonObjectBody(route.request);
    const auto words = body.find("words");
    if (words == body.end() || !words->is_array() || words->size() > 100)
        throw Fields(body).invalid("words");
    QStringList list;
    for (const Json &word : *words) {
        if (!word.is_string())
            throw Fields(body).invalid("words");
        const QString text = QString::fromStdString(word.get<std::string>()).trimmed();
        if (text.isEmpty() || text.size() > 32)
            throw Fields(body).invalid("words");
        list.append(text);
    }
    context.im.setRefusedWords(list);
    OrderedJson data = OrderedJson::object();
    data["words"] = OrderedJson::array();
    for (const QString &word : context.im.refusedWords())
        data["words"].push_back(toStdString(word));
    return Reply::data(data);
}
// Leaves the outcome of an account's next recall unknown to its device:
// {"phone", "recalled"}. The device hears a time-out; the message is recalled
// on the service when "recalled" is true, else it stays.
Reply leaveNextRecallUnknown(EndpointContext &context, const RouteContext &route)
{
    return leaveNextOutcomeUnknown(context, route, "recalled",
                                   [&context](const QString &imUserId, bool recalled) {
                                       context.im.leaveNextRecallUnknown(imUserId, recalled);
                                   });
}

// Holds the reply to an account's next sent message past the app's 20 s
// limit: {"phone", "hold_seconds" (optional, 21 to 120, default 25)}. The
// message is delivered at once; only the sending device waits.
Reply holdNextSend(EndpointContext &context, const RouteContext &route)
{
    static const QRegularExpression phone(QStringLiteral("^1[3-9][0-9]{9}$"));
    const Json body = jsonObjectBody(route.request);
    const Fields fields(body);
    const QString number = fields.text("phone", phone);
    qint64 seconds = kDefaultSendHoldSeconds;
    if (fields.has("hold_seconds")) {
        const Json &hold = body.at("hold_seconds");
        if (!hold.is_number_integer() || hold.get<qint64>() < kMinSendHoldSeconds ||
            hold.get<qint64>() > kMaxSendHoldSeconds)
            throw fields.invalid("hold_seconds");
        seconds = hold.get<qint64>();
    }
    const auto user = context.world.users.byPhone(number);
    if (!user)
        throw ApiError::notFound(QStringLiteral("账号不存在"));
    context.im.holdNextSend(user->imUserId, std::chrono::seconds(seconds));
    OrderedJson data = OrderedJson::object();
    data["im_user_id"] = toStdString(user->imUserId);
    data["hold_seconds"] = seconds;
    return Reply::data(data);
}

// The texts of the private chat of two accounts, oldest first, as the IM
// service holds them: ?phone=&peer_phone=. Lets a test see what reached a peer.
Reply privateChatTexts(EndpointContext &context, const RouteContext &route)
{
    static const QRegularExpression phone(QStringLiteral("^1[3-9][0-9]{9}$"));
    const QString first = route.request.query.queryItemValue(QStringLiteral("phone"));
    const QString second = route.request.query.queryItemValue(QStringLiteral("peer_phone"));
    if (!phone.match(first).hasMatch())
        throw ApiError::invalidParameter(QStringLiteral("phone"));
    if (!phone.match(second).hasMatch())
        throw ApiError::invalidParameter(QStringLiteral("peer_phone"));
    const auto a = context.world.users.byPhone(first);
    const auto b = context.world.users.byPhone(second);
    if (!a || !b)
        throw ApiError::notFound(QStringLiteral("账号不存在"));
    OrderedJson texts = OrderedJson::array();
    for (const QString &text : context.im.c2cTexts(a->imUserId, b->imUserId))
        texts.push_back(toStdString(text));
    OrderedJson data = OrderedJson::object();
    data["texts"] = texts;
    return Reply::data(data);
}
} // namespace

void addImControlRoutes(Router &router, EndpointContext &context)
{
    router.add("PUT", QStringLiteral("/control/im/refused-words"), Access::Public,
               [&context](const RouteContext &r) { return setRefusedWords(context, r); });
    router.add("POST", QStringLiteral("/control/im-session-status"), Access::Public,
               [&context](const RouteContext &r) { return setImSessionStatus(context, r); });
    router.add("POST", QStringLiteral("/control/im/recall-outcome"), Access::Public,
               [&context](const RouteContext &r) { return leaveNextRecallUnknown(context, r); });
    router.add("POST", QStringLiteral("/control/im/send-hold"), Access::Public,
               [&context](const RouteContext &r) { return holdNextSend(context, r); });
    router.add("GET", QStringLiteral("/control/im/private-chat-texts"), Access::Public,
               [&context](const RouteContext &r) { return privateChatTexts(context, r); });
}

} // namespace orvat::standin
