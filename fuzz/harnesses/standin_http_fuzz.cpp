// The stand-in service's reading of HTTP requests: the request as its HTTP
// front builds it (path segments, query, headers, bearer token, body), the
// JSON and multipart bodies, and every route of the REST API and the control,
// with its handler, in a seeded world.
//
// Input, in parts (fuzz/support/fuzz_parts.h):
//   0  the request line's method and target: "POST /api/v1/posts?x=1"
//   1  headers, one "Name: value" a line; "{token}" stands for the access
//      token of the signed-in demo account 13800000001
//   2… the body (the rest of the input, separators included)
// The world is made once per process (test mode, control on, time standing
// still) and lives on from one input to the next, as a running stand-in does.
// Invariants:
// - nothing crashes or trips a sanitizer;
// - every refusal is the service's own (ApiError): no handler fails with
//   another error, which the stand-in would answer with a bare 500;
// - every JSON answer is an envelope: an object with an integer code and a
//   message, whose code is not 0 when the status is a refusal;
// - the body readers refuse only with ApiError.

#include "framework/async/virtual_clock.h"
#include "fuzz/support/fuzz_application.h"
#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/fuzz_parts.h"
#include "http/json_body.h"
#include "http/multipart_form.h"
#include "http/router.h"
#include "standin_server.h"

#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>
#include <cstddef>
#include <cstdint>
#include <memory>

using namespace orvat;
using namespace orvat::standin;

namespace {

const QByteArray kTokenMark = QByteArrayLiteral("{token}");

Request jsonRequest(const QByteArray &method, const QString &path, const Json &body,
                    const QByteArray &token = {})
{
    Request request;
    request.method = method;
    request.segments = Request::segmentsOf(path);
    request.headers.append({QByteArray("content-type"), QByteArray("application/json")});
    if (!token.isEmpty())
        request.headers.append({QByteArray("authorization"), "Bearer " + token});
    request.body = toJsonBytes(body);
    return request;
}

struct Standin
{
    QTemporaryDir folder;
    std::unique_ptr<StandinServer> server;
    QByteArray token;

    Standin()
    {
        fuzz::ensureApplication();
        StandinConfig config;
        config.dataDir = folder.path();
        config.reset = true;
        config.testMode = true;
        config.control = true;
        config.passwordIterations = 1000;
        config.clock = std::make_shared<VirtualClock>();
        config.imUserSigSecret = QByteArrayLiteral("fuzz-secret-0123456789abcdef");
        server = std::make_unique<StandinServer>(std::move(config));
        signIn();
    }

    // A demo account's session; a request that signed it out, spent the
    // token or closed the account makes the next input sign in again, with
    // the next account that still can.
    void signIn()
    {
        static const char *const phones[] = {"13800000001", "13800000004", "13800000005",
                                             "13800000006", "13800000007"};
        token.clear();
        for (const char *phone : phones) {
            signIn(QString::fromLatin1(phone));
            if (!token.isEmpty())
                return;
        }
    }

    void signIn(const QString &phone)
    {
        server->router().dispatch(jsonRequest(
            "POST", QStringLiteral("/api/v1/auth/sms-codes"),
            {{"phone_country_code", "+86"}, {"phone", toStdString(phone)}, {"scene", "sign_in"}}));
        const auto result = server->router().dispatch(jsonRequest(
            "POST", QStringLiteral("/api/v1/auth/sessions"),
            {{"auth_request_id", toStdString(QUuid::createUuid().toString(QUuid::WithoutBraces))},
             {"login_type", "sms"},
             {"phone_country_code", "+86"},
             {"phone", toStdString(phone)},
             {"sms_code", "123456"}}));
        const std::optional<Json> reply = tryParseJson(result.reply.body);
        if (reply && reply->is_object() && (*reply)["data"].is_object() &&
            (*reply)["data"]["access_token"].is_string())
            token = QByteArray::fromStdString((*reply)["data"]["access_token"].get<std::string>());
    }
};

Standin &theStandin()
{
    static Standin *world = new Standin; // lives as long as the fuzzing does
    return *world;
}

Request requestOf(const fuzz::FuzzParts &parts, const QByteArray &token, bool &carriesToken)
{
    Request request;
    const QByteArray line = parts.at(0).trimmed();
    const qsizetype space = line.indexOf(' ');
    request.method = space < 0 ? line : line.left(space);
    const QByteArray target = space < 0 ? QByteArray("/") : line.mid(space + 1).trimmed();
    // As the HTTP front reads it: the target against the server's origin.
    const QUrl url = QUrl::fromEncoded("http://127.0.0.1" + target);
    request.segments = Request::segmentsOf(url.path(QUrl::FullyEncoded));
    request.query = QUrlQuery(url);
    carriesToken = false;
    for (const QByteArray &header : parts.at(1).split('\n')) {
        const qsizetype colon = header.indexOf(':');
        if (colon <= 0)
            continue;
        QByteArray value = header.mid(colon + 1).trimmed();
        if (value.contains(kTokenMark)) {
            carriesToken = true;
            value.replace(kTokenMark, token);
        }
        request.headers.append({header.left(colon).trimmed().toLower(), value});
    }
    request.body = parts.from(2);
    return request;
}

void checkReply(const Router::Result &result)
{
    fuzz::check(result.fault.isEmpty(),
                ("every refusal is the service's own, yet " + result.route + " failed with: " +
                 result.fault)
                    .toStdString());
    const Reply &reply = result.reply;
    if (!reply.contentType.startsWith("application/json"))
        return;
    const std::optional<Json> body = tryParseJson(reply.body);
    fuzz::check(body && body->is_object(), "a JSON answer is an envelope object");
    const auto code = body->find("code");
    const auto message = body->find("message");
    fuzz::check(code != body->end() && code->is_number_integer() && message != body->end() &&
                    message->is_string(),
                "an envelope has an integer code and a message");
    if (reply.status >= 400)
        fuzz::check(*code != 0, "a refusal's envelope does not say success");
}

template <typename Read> void checkBodyReader(const char *reader, Read read)
{
    try {
        read();
    } catch (const ApiError &) {
    } catch (const std::exception &e) {
        fuzz::fail(std::string(reader) + " refuses only with ApiError, not with: " + e.what());
    }
}

} // namespace

// libFuzzer calls this before it starts timing inputs: seeding the world takes
// longer under the sanitizers than its limit for one input, and its alarm,
// firing inside an allocation, hangs the fuzzer. The replay program makes the
// world with its first input instead.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    theStandin();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Standin &world = theStandin();
    const fuzz::FuzzParts parts(data, size);
    bool carriesToken = false;
    const Request request = requestOf(parts, world.token, carriesToken);

    request.bearerToken();
    checkBodyReader("the JSON body", [&] { return jsonObjectBody(request); });
    checkBodyReader("the multipart form", [&] {
        return MultipartForm::parse(request.header("content-type").value_or(QByteArray()),
                                    request.body);
    });

    const Router::Result result = world.server->router().dispatch(request);
    checkReply(result);
    if (carriesToken && result.reply.status == 401)
        world.signIn();
    return 0;
}
