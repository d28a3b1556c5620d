/*
 * Plays either side of a companion booking on request, and arms faults for an account's next
 * write. Booking routes pass through run, which wraps one CompanionMachine call in a transaction.
 * The act route turns an action name into an actor, a request body and a machine call, taking
 * versions and missing values from the stored booking. The next-write route stands apart, because
 * it concerns an account and not a booking.
 */
#include "companion_control.h"

#include "account/user_json.h"
#include "companion/companion_machine.h"
#include "http/control_request.h"
#include "http/endpoint_context.h"
#include "http/json_body.h"
#include "http/query_values.h"
#include "social/social_errors.h"
#include "world/database.h"
#include "world/stored_json.h"

namespace orvat::standin {

namespace {

// Used just for a claim that names no phone; the other service-side actions take the provider
// stored in the booking.
const QString kServicePhone = QStringLiteral("13800000004");

// Returns a pointer into list, or null when no entry matches, so list must stay alive and
// unchanged while the result is in use.
const Json *findById(const Json &list, qint64 id)
{
    for (const Json &entry : list)
        if (integerOf(entry, "id") == id)
            return &entry;
    return nullptr;
}

// Holds nothing but the context reference, so one instance can serve all the routes; whatever
// belongs to a request lives in the locals of its methods.
class CompanionControl
{
public:
    explicit CompanionControl(EndpointContext &context)
        : m(context)
    {}

    // Act is called with the machine, the booking id and the body, and its result must convert to
    // OrderedJson. A throw from it passes the commit by, so the reply exists only for committed
    // work.
    template <typename Act> Reply run(const RouteContext &route, Act act) const
    {
        const qint64 id = pathId(route.params.value(0));
        const Json body = optionalJsonObjectBody(route.request);
        Database::Transaction transaction(m.world.db());
        CompanionMachine machine(m.world, m.now());
        OrderedJson data = act(machine, id, body);
        transaction.commit();
        return Reply::data(data);
    }

    OrderedJson document(CompanionMachine &machine, qint64 id) const
    {
        const Json stored = machine.document(id);
        // The two JSON types differ, so the document is written out as bytes and parsed again; its
        // keys keep the order in which they were written.
        return parseOrderedJson(toJsonBytes(stored));
    }

    // Works in three steps: choose the actor, prepare a request with the booking's version, then
    // let the first matching branch complete it and call the machine. An unknown name falls
    // through all the branches and is refused at the end, before any machine action has run.
    OrderedJson act(CompanionMachine &machine, qint64 id, const Json &body) const
    {
        const Fields fields(body);
        const QString action = fields.text("action", 32);
        const Json stored = machine.document(id);
        const auto buyerId = integerOf(stored, "buyer_user_id");
        const auto providerId = integerOf(stored, "provider_user_id");
        const std::optional<qint64> grantId = machine.openGrantOf(id);
        // Points into stored, which therefore has to live unchanged until the grant branches below
        // are done. It is null when the booking has no open grant.
        const Json *grant = grantId ? findById(stored.at("grants"), *grantId) : nullptr;

        // Whose hand the action is by default.
        qint64 actor = buyerId;
        static const QStringList serviceActions{QStringLiteral("withdraw_claim"),
                                                QStringLiteral("start"),
                                                QStringLiteral("end"),
                                                QStringLiteral("change"),
                                                QStringLiteral("accept_cancellation"),
                                                QStringLiteral("reject_cancellation")};
        if (action == QLatin1String("claim"))
            actor = controlAccount(m, kServicePhone).id;
        else if (serviceActions.contains(action))
            actor = providerId;
        else if (action == QLatin1String("accept_delegate") ||
                 action == QLatin1String("reject_delegate"))
            actor = grant ? integerOf(*grant, "target_user_id") : 0;
        // A phone in the body overrides whichever default was chosen above, for every action.
        if (const auto phone = fields.optionalText("phone", 32))
            actor = controlAccount(m, *phone).id;
        // Zero means nobody. For example, accept_delegate without an open grant stops here, but
        // with a phone it gets past this test and is refused in the grant branch instead.
        if (actor == 0)
            throw stateConflict(QStringLiteral("这一步没有可代为操作的账号"));

        Json request = Json::object();
        // This is the booking's version. The branches that act on a cancellation request or a
        // grant replace it with that object's own version.
        request["expected_version"] = machine.versionOf(id);
        // Captures request by reference, so fields that a branch adds later are still sent.
        const auto segment = [&](const char *name) {
            return machine.act(id, actor, QString::fromLatin1(name), request);
        };
        const auto reason = [&](const char *fallback) {
            return toStdString(textOf(body, "reason", QString::fromUtf8(fallback)));
        };
        if (action == QLatin1String("claim"))
            return segment("claim");
        if (action == QLatin1String("withdraw_claim"))
            return segment("withdraw-claim");
        if (action == QLatin1String("accept") || action == QLatin1String("reject")) {
            request["decision"] = toStdString(action);
            return segment("candidate-decisions");
        }
        if (action == QLatin1String("confirm_zero_payment"))
            return segment("confirm-zero-payment");
        if (action == QLatin1String("cancel")) {
            request["reason"] = reason("行程有变");
            return segment("cancel");
        }
        if (action == QLatin1String("start_code") || action == QLatin1String("end_code")) {
            // Dropping the last five characters removes "_code": "start_code" becomes "start" and
            // "end_code" becomes "end".
            request["action"] = toStdString(action.chopped(5));
            return machine.confirmationCode(id, actor, request);
        }
        if (action == QLatin1String("start") || action == QLatin1String("end")) {
            // A code in the body wins; otherwise the one stored in the booking for this same
            // action is used. Start and end have separate entries, so a start code is not picked
            // up for end. With neither source the code is empty and the step is refused.
            const Json codes = stored.value("codes", Json::object());
            const Json issued = codes.value(toStdString(action), Json());
            const QString latest = issued.is_object() ? textOf(issued, "code", {}) : QString();
            const QString code = textOf(body, "code", latest);
            if (code.isEmpty())
                throw stateConflict(QStringLiteral("还没有出示过确认码"));
            request["action"] = toStdString(action);
            request["code"] = toStdString(code);
            return segment("fulfillment-events");
        }
        if (action == QLatin1String("confirm_complete")) {
            // Shares its segment with start and end, so the action field is what tells them apart;
            // no code is sent.
            request["action"] = "confirm_complete";
            return segment("fulfillment-events");
        }
        if (action == QLatin1String("dispute")) {
            request["reason"] = reason("实际服务与约定不符");
            return segment("disputes");
        }
        if (action == QLatin1String("review")) {
            request["rating"] = integerOf(body, "rating", 5);
            request["content"] = toStdString(textOf(body, "content", QStringLiteral("服务很好")));
            return segment("reviews");
        }
        // Values left out fall back to the booking's own, so a body with just duration_minutes
        // keeps the start time. A booking of 90 minutes stays at 90 unless the body says
        // otherwise; 60 applies when the booking has no duration either.
        if (action == QLatin1String("change")) {
            request["start_at"] =
                textOf(body, "start_at",
                       QString::fromStdString(isoUtc(integerOf(stored, "start_at", m.now()))))
                    .toStdString();
            request["duration_minutes"] =
                integerOf(body, "duration_minutes", integerOf(stored, "duration_minutes", 60));
            request["reason"] = reason("希望调整行程");
            return segment("changes");
        }
        if (action == QLatin1String("request_cancellation")) {
            request["reason"] = reason("临时有事，想提前结束");
            return machine.requestCancellation(id, actor, request);
        }
        if (action == QLatin1String("accept_cancellation") ||
            action == QLatin1String("reject_cancellation")) {
            const auto pending = machine.pendingRequestOf(id);
            if (!pending)
                throw stateConflict(QStringLiteral("没有待处理的取消申请"));
            const Json *found = findById(stored.at("cancellation_requests"), *pending);
            // The decision is about the cancellation request, so its version takes the place of
            // the booking's.
            request["expected_version"] = integerOf(*found, "version");
            request["decision"] = action.startsWith(QLatin1String("accept")) ? "accept" : "reject";
            return machine.decideCancellation(*pending, actor, request);
        }
        if (action == QLatin1String("delegate")) {
            // target_phone names the person who receives the grant, while phone still names the
            // actor. The id travels as decimal text, so 42 is sent as "42".
            request["target_user_id"] =
                QString::number(controlAccount(m, body, "target_phone").id).toStdString();
            return segment("delegate-grants");
        }
        if (action == QLatin1String("accept_delegate") ||
            action == QLatin1String("reject_delegate") ||
            action == QLatin1String("revoke_delegate")) {
            if (!grant)
                throw stateConflict(QStringLiteral("没有现场联系人授权"));
            request["expected_version"] = integerOf(*grant, "version");
            // Revoking returns early because it carries no decision; the other two actions derive
            // theirs from the start of the action name.
            if (action == QLatin1String("revoke_delegate"))
                return machine.revokeGrant(*grantId, actor, request);
            request["decision"] = action.startsWith(QLatin1String("accept")) ? "accept" : "reject";
            return machine.decideGrant(*grantId, actor, request);
        }
        throw fields.invalid("action");
    }

    // The fault key must be present: null clears the account's fault, while leaving the key out is
    // an error. That way an incomplete body can't clear a fault by accident.
    Reply nextWrite(const RouteContext &route) const
    {
        const Json body = jsonObjectBody(route.request);
        const Fields fields(body);
        const UserRecord user = controlAccount(m, body, "phone");
        std::optional<CompanionWriteFault> fault;
        const auto value = body.find("fault");
        if (value == body.end())
            throw fields.invalid("fault");
        if (!value->is_null()) {
            const QString kind = fields.text("fault", 16);
            fault = CompanionWriteFault{};
            if (kind == QLatin1String("drop")) {
                fault->kind = CompanionWriteFault::Kind::Drop;
            } else if (kind == QLatin1String("hold")) {
                fault->kind = CompanionWriteFault::Kind::Hold;
                fault->holdMillis = integerOf(body, "hold_ms");
                // A hold lasts from 1 to 600000 milliseconds, which is ten minutes; hold_ms is
                // read for this kind alone.
                if (fault->holdMillis <= 0 || fault->holdMillis > 10 * 60 * 1000)
                    throw fields.invalid("hold_ms");
            } else if (kind == QLatin1String("unavailable")) {
                fault->kind = CompanionWriteFault::Kind::Unavailable;
            } else {
                throw fields.invalid("fault");
            }
        }
        // Reached only after all checks have passed, so a refused body leaves the earlier setting
        // alone. An empty fault is passed when the body said null.
        CompanionMarket(m.world.db()).setWriteFault(user.id, fault);
        OrderedJson data = OrderedJson::object();
        data["phone"] = toStdString(user.phone);
        data["fault"] = value->is_null() ? OrderedJson() : OrderedJson(value->get<std::string>());
        return Reply::data(data);
    }

private:
    EndpointContext &m;
};

} // namespace

void addCompanionControlRoutes(Router &router, EndpointContext &context)
{
    // Each handler captures a copy of this shared pointer, which keeps the control alive after
    // this function returns. The context is only referenced and must outlive the routes.
    auto control = std::make_shared<CompanionControl>(context);
    const QString base = QStringLiteral("/control/companion/bookings/{id}");
    router.add("GET", base, Access::Public, [control](const RouteContext &r) {
        return control->run(r, [control](CompanionMachine &machine, qint64 id, const Json &) {
            return control->document(machine, id);
        });
    });
    router.add("POST", base + QStringLiteral("/pay"), Access::Public,
               [control](const RouteContext &r) {
                   return control->run(r, [](CompanionMachine &machine, qint64 id, const Json &) {
                       return machine.payAsBuyer(id);
                   });
               });
    router.add("POST", base + QStringLiteral("/act"), Access::Public,
               [control](const RouteContext &r) {
                   return control->run(
                       r, [control](CompanionMachine &machine, qint64 id, const Json &body) {
                           return control->act(machine, id, body);
                       });
               });
    router.add("POST", base + QStringLiteral("/lapse-hold"), Access::Public,
               [control](const RouteContext &r) {
                   return control->run(r, [](CompanionMachine &machine, qint64 id, const Json &) {
                       return machine.lapseHold(id);
                   });
               });
    router.add("POST", base + QStringLiteral("/resolve-dispute"), Access::Public,
               [control](const RouteContext &r) {
                   return control->run(
                       r, [](CompanionMachine &machine, qint64 id, const Json &body) {
                           const Fields fields(body);
                           // The amount is required and must be an integer, so a missing value,
                           // null or 1.5 is refused. Zero passes this check, which lets a dispute
                           // be put forward for resolution with no refund.
                           const auto refund = body.find("refund_minor");
                           if (refund == body.end() || !refund->is_number_integer())
                               throw fields.invalid("refund_minor");
                           return machine.resolveDispute(
                               id, refund->get<qint64>(),
                               fields.optionalText("resolution_text", 200)
                                   .value_or(QStringLiteral("平台已核实并完成处理。")));
                       });
               });
    router.add("PUT", QStringLiteral("/control/companion/next-write"), Access::Public,
               [control](const RouteContext &r) { return control->nextWrite(r); });
}

} // namespace orvat::standin
