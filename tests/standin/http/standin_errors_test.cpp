/*
 * Sends requests the service has to refuse and checks how it answers: wrong paths, methods, tokens
 * and bodies, hostile JSON, broken uploads and bytes that are not HTTP. The first and third tests
 * pin the status of each case, while the second sends every body to every listed route and asks
 * only for some 4xx. These three sign in first, so that a request carrying the token is refused
 * for its own defect and not for a missing sign-in. The second and the last test finish with an
 * ordinary GET that must answer 200, which shows that the server outlived what came before.
 */
#include "tests/standin/standin_fixture.h"

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

class StandinErrors : public StandinFixture
{
};

// Every refusal is the service's envelope with the status and code the
// client maps, and a null `data`.
TEST_F(StandinErrors, RefusalsAreEnvelopesWithTheMappedStatusAndCode)
{
    const SignedIn session = signIn(kCompletePhone);
    const QByteArray bearer = "Bearer " + session.accessToken.toLatin1();
    // One request with the refusal expected for it. The code refines the status: in each row its
    // first three digits are the status, and the last two tell refusals of the same status apart.
    struct Case
    {
        const char *what;
        QByteArray method;
        QString path;
        QByteArray body;
        StandinHttp::Headers headers;
        int status;
        long long code;
    };
    const StandinHttp::Headers jsonType{{"Content-Type", "application/json"}};
    // The two 400 codes split by how far reading got. 40000 is for a body that is no JSON at all:
    // cut off, empty, or with the byte 0xff, which UTF-8 never contains. 40001 is for input that
    // can be read but has the wrong shape: an array, a missing member, a phone sent as a number,
    // or a query key given twice. The trailing slash row carries a valid token, so its 404 is
    // about the path alone.
    const Case cases[] = {
        {"unknown path", "GET", "/api/v1/nothing-here", {}, {}, 404, 40400},
        {"trailing slash is another path",
         "GET",
         "/api/v1/me/",
         {},
         {{"Authorization", bearer}},
         404,
         40400},
        {"wrong method", "GET", "/api/v1/auth/sessions", {}, {}, 405, 40500},
        {"unlisted method", "PATCH", "/api/v1/me", {}, {{"Authorization", bearer}}, 405, 40500},
        {"malformed JSON", "POST", "/api/v1/auth/sessions", "{\"login_type\":", jsonType, 400,
         40000},
        {"invalid UTF-8 in JSON", "POST", "/api/v1/auth/sessions", "{\"a\":\"\xff\"}", jsonType,
         400, 40000},
        {"JSON that is no object", "POST", "/api/v1/auth/sessions", "[1,2]", jsonType, 400, 40001},
        {"empty body", "POST", "/api/v1/auth/sessions", "", jsonType, 400, 40000},
        {"another content type",
         "POST",
         "/api/v1/auth/sessions",
         "{}",
         {{"Content-Type", "text/plain"}},
         415,
         41500},
        {"no token", "GET", "/api/v1/me", {}, {}, 401, 40101},
        {"unknown token", "GET", "/api/v1/me", {}, {{"Authorization", "Bearer nope"}}, 401, 40101},
        {"token without scheme",
         "GET",
         "/api/v1/me",
         {},
         {{"Authorization", session.accessToken.toLatin1()}},
         401,
         40101},
        {"missing member", "POST", "/api/v1/auth/token/refresh", "{\"refresh_token\":\"x\"}",
         jsonType, 400, 40001},
        {"member of another type", "POST", "/api/v1/auth/sms-codes",
         "{\"phone_country_code\":\"+86\",\"phone\":13800000001,\"scene\":\"sign_in\"}", jsonType,
         400, 40001},
        {"repeated query key",
         "GET",
         "/api/v2/legal-updates?client_release_id=a&platform=macos"
         "&platform=ios",
         {},
         {},
         400,
         40001},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const HttpResult result = http->send(c.method, c.path, c.body, c.headers);
        EXPECT_EQ(result.status, c.status);
        // HTTP requires a 405 to list the methods the resource does support in Allow.
        if (c.status == 405) {
            EXPECT_TRUE(result.header("Allow").has_value());
        }
        EXPECT_EQ(result.code(), c.code);
        // Fatal, because the lookups by name below need an object.
        ASSERT_TRUE(result.json.is_object());
        EXPECT_TRUE(result.json["message"].is_string());
        EXPECT_FALSE(result.message().empty());
        EXPECT_TRUE(result.json["trace_id"].is_string());
        // contains() comes first so that a missing `data` fails as such; looking up an absent key
        // in a const json object is undefined.
        EXPECT_TRUE(result.json.contains("data") && result.json["data"].is_null());
    }
}

// Hostile bodies on every route that reads one: each is refused with a 4xx
// envelope and the server keeps answering.
TEST_F(StandinErrors, HostileBodiesNeverCrashAnyRoute)
{
    const SignedIn session = signIn(kCompletePhone);
    const QByteArray bearer = "Bearer " + session.accessToken.toLatin1();
    // The two image routes at the end expect multipart, so for them the JSON content type is
    // already wrong.
    const std::pair<QByteArray, QString> routes[] = {
        {"POST", "/api/v1/auth/sms-codes"},
        {"POST", "/api/v1/auth/sessions"},
        {"POST", "/api/v2/auth/sessions"},
        {"POST", "/api/v2/auth/registrations"},
        {"POST", "/api/v1/auth/password-setups"},
        {"POST", "/api/v2/auth/password-setups"},
        {"POST", "/api/v1/auth/provider-phone-bindings"},
        {"POST", "/api/v2/auth/provider-phone-bindings"},
        {"POST", "/api/v1/auth/password-resets"},
        {"POST", "/api/v1/auth/token/refresh"},
        {"PUT", "/api/v1/me/password"},
        {"POST", "/api/v1/me/auth-providers"},
        {"PUT", "/api/v1/me/onboarding"},
        {"POST", "/api/v1/im/session"},
        {"POST", "/api/v2/me/legal-consents"},
        {"POST", "/api/v2/me/legal-update-consents"},
        {"POST", "/api/v1/media/images"},
        {"POST", "/api/v2/post-images"},
    };
    // 200 000 bytes of balanced brackets, so the text is well-formed and only its depth is
    // extreme. A parser that recurses for each level without a limit could run out of stack here.
    const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
    // The same idea with objects: each of the 5 000 blanks becomes the five bytes {"a": and the
    // closing braces match them, which makes 30 001 bytes around a single 1.
    const QByteArray deepObject =
        QByteArray(5000, ' ').replace(' ', "{\"a\":") + "1" + QByteArray(5000, '}');
    // Well-formed and flat, but a little over 300 KiB, so size is tried apart from depth.
    const QByteArray oversized = "{\"a\":\"" + QByteArray(300 * 1024, 'x') + "\"}";
    // After the three large bodies come objects whose members have the wrong types, an escaped NUL
    // in a nickname, and valid JSON that is no object. The last entry gives its length of 10,
    // because without it the array would end at the leading zero byte and be empty.
    const QByteArray bodies[] = {
        deep,
        deepObject,
        oversized,
        "{\"auth\":[],\"legal_proof\":7,\"phone\":{},\"scene\":null,\"nickname\":[[]]}",
        "{\"interest_ids\":\"1,2,3\",\"nickname\":\"\\u0000\"}",
        "{\"legal_proof\":{\"documents\":[1,2,3]},\"scope\":{}}",
        "\"just a string\"",
        "null",
        QByteArray("\x00\x01\x02garbage", 10),
    };
    for (const auto &[method, path] : routes) {
        for (const QByteArray &body : bodies) {
            SCOPED_TRACE(path.toStdString() + " body of " + std::to_string(body.size()));
            // A valid token and the JSON content type go along, so that neither is the reason for
            // a refusal on the routes that read JSON.
            const HttpResult result =
                http->send(method, path, body,
                           {{"Content-Type", "application/json"}, {"Authorization", bearer}});
            // The exact status depends on the route and the body; what counts is that it never
            // becomes a 5xx, which would mean an error of the server's own.
            EXPECT_GE(result.status, 400);
            EXPECT_LT(result.status, 500);
            EXPECT_NE(result.code(), -1);
        }
    }
    // Asked once, after the last route and body, on a route that needs no token.
    EXPECT_EQ(http->get("/api/v1/interest-categories").status, 200);
}

// Broken multipart uploads: each refused with a 4xx envelope.
TEST_F(StandinErrors, BrokenUploadsAreRefused)
{
    const SignedIn session = signIn(kCompletePhone);
    const QByteArray bearer = "Bearer " + session.accessToken.toLatin1();
    // Starts with the PNG signature, so the bytes pass for a PNG by their first eight, though no
    // picture follows.
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + "rest-of-image";
    // Adds the closing delimiter, which the case without one leaves out by sending the bare part.
    auto form = [](const QByteArray &parts) { return parts + "--XyZ--\r\n"; };
    // One part: delimiter, header lines, an empty line, then the data. Several header lines have
    // to arrive already joined by a line break, and the final one belongs to the next delimiter,
    // not to the data.
    auto part = [](const QByteArray &headers, const QByteArray &data) {
        return "--XyZ\r\n" + headers + "\r\n\r\n" + data + "\r\n";
    };
    struct Case
    {
        const char *what;
        QByteArray contentType;
        QByteArray body;
        int status;
    };
    const QByteArray multipart = "multipart/form-data; boundary=XyZ";
    const QByteArray purpose = part("Content-Disposition: form-data; name=\"purpose\"", "avatar");
    // Most rows keep the purpose part valid and break one other thing. In the row with differing
    // types the header says JPEG while the bytes start as PNG. The last row closes its form and
    // then adds 10 485 760 bytes; the form has no file part either, which gave 400 further up, so
    // the 413 shows that size is judged before the parts.
    const Case cases[] = {
        {"not multipart", "application/json", "{}", 415},
        {"no boundary", "multipart/form-data", form(purpose), 400},
        {"no closing delimiter", multipart, purpose, 400},
        {"no file part", multipart, form(purpose), 400},
        {"file part without a file name", multipart,
         form(purpose + part("Content-Disposition: form-data; name=\"file\"\r\n"
                             "Content-Type: image/png",
                             png)),
         400},
        {"not an image", multipart,
         form(purpose + part("Content-Disposition: form-data; name=\"file\"; "
                             "filename=\"a.png\"\r\nContent-Type: image/png",
                             "hello")),
         400},
        {"declared type differs from the bytes", multipart,
         form(purpose + part("Content-Disposition: form-data; name=\"file\"; "
                             "filename=\"a.jpg\"\r\nContent-Type: image/jpeg",
                             png)),
         400},
        {"bad purpose", multipart,
         form(part("Content-Disposition: form-data; name=\"purpose\"", "../x") +
              part("Content-Disposition: form-data; name=\"file\"; filename=\"a.png\"", png)),
         400},
        {"part without disposition", multipart, form(part("Content-Type: text/plain", "x")), 400},
        {"repeated file part", multipart,
         form(purpose +
              part("Content-Disposition: form-data; name=\"file\"; filename=\"a.png\"", png) +
              part("Content-Disposition: form-data; name=\"file\"; filename=\"b.png\"", png)),
         400},
        {"too large", multipart, form(purpose) + QByteArray(10 * 1024 * 1024, 'x'), 413},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const HttpResult result =
            http->send("POST", "/api/v1/media/images", c.body,
                       {{"Content-Type", c.contentType}, {"Authorization", bearer}});
        EXPECT_EQ(result.status, c.status);
        EXPECT_NE(result.code(), -1);
    }
}

// Bytes that are not HTTP end that connection only.
TEST_F(StandinErrors, GarbageOnTheSocketLeavesTheServerUp)
{
    // Begins like a TLS handshake sent to the plain port. The length is given because the fifth
    // byte is zero and would end the text there.
    const QByteArray tlsHello("\x16\x03\x01\x02\x00 not http\r\n\r\n", 18);
    const auto tls = rawSend(server->port(), tlsHello);
    // The announced length does not fit a signed 64-bit integer, and only one byte of body
    // follows.
    const auto endless =
        rawSend(server->port(), "POST /api/v1/auth/sessions HTTP/1.1\r\nHost: x\r\n"
                                "Content-Length: 99999999999999999999\r\n\r\n{");
    // Stops inside the request line, so the server is left waiting for the rest. The three
    // connections are held in variables while the requests below are made.
    const auto half = rawSend(server->port(), "GET /api/v1/interest-cat");
    // Asked twice, so that an answer followed by a breakdown would show as well.
    EXPECT_EQ(http->get("/api/v1/interest-categories").status, 200);
    EXPECT_EQ(http->get("/api/v1/interest-categories").status, 200);
}

} // namespace
