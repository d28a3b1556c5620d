/*
 * Serves the control route that sends a generated voice message between two accounts. sendVoice
 * checks the whole request before sendSeededVoice makes the audio and sends it.
 */
#include "voice_control.h"

#include "http/control_request.h"
#include "http/endpoint_context.h"
#include "http/json_body.h"
#include "imsdk/sim/im_sim_service.h"
#include "seeded_voices.h"
#include "social/social_errors.h"

namespace orvat::standin {

namespace {

Reply sendVoice(EndpointContext &m, const RouteContext &route)
{
    const Json body = jsonObjectBody(route.request);
    const Fields fields(body);
    const UserRecord from = controlAccount(m, body, "from_phone");
    const UserRecord to = controlAccount(m, body, "to_phone");
    // Comparing account ids rules out a message to oneself.
    if (from.id == to.id)
        throw fields.invalid("to_phone");
    SeededVoiceFormat format = SeededVoiceFormat::aac;
    if (const std::optional<QString> name = fields.optionalText("format", 8)) {
        if (*name == QLatin1String("mp3"))
            format = SeededVoiceFormat::mp3;
        else if (*name != QLatin1String("aac"))
            throw fields.invalid("format");
    }
    int seconds = 3;
    if (fields.has("duration_seconds")) {
        const Json &value = body.at("duration_seconds");
        // The range is checked as 64 bits before narrowing, since 4294967299 could become 3 as an
        // int. Here 90 is refused, whereas sendSeededVoice would clamp it to 60.
        if (!value.is_number_integer() || value.get<qint64>() < 1 || value.get<qint64>() > 60)
            throw fields.invalid("duration_seconds");
        seconds = int(value.get<qint64>());
    }
    Json sent;
    try {
        sent = sendSeededVoice(m.im, from.imUserId, to.imUserId, format, seconds);
    } catch (const std::runtime_error &) {
        // sendSeededVoice throws when the service's reply code is not 0; the caller gets a state
        // conflict instead.
        throw stateConflict(QStringLiteral("IM 服务拒绝了语音消息"));
    }
    return Reply::data(OrderedJson::parse(sent.dump()));
}

} // namespace

void addVoiceControlRoutes(Router &router, EndpointContext &context)
{
    // The handler keeps this pointer, so the context must outlive the router's use of the route.
    EndpointContext *m = &context;
    router.add("POST", QStringLiteral("/control/voice-messages"), Access::Public,
               [m](const RouteContext &r) { return sendVoice(*m, r); });
}

} // namespace orvat::standin
