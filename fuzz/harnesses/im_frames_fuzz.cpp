// The frames between the IM SDK and the IM service (imsdk/wire), and the
// stand-in IM service answering what a device sends.
//
// Input: frames as parts (fuzz/support/fuzz_parts.h), each read both as a
// device's frame to the service and as the service's frame to a device; the
// device's requests are handled by a fresh service on a virtual clock, on a
// connection where "alice" is logged in (alice, bob and carol exist).
// Invariants:
// - decoding never throws, crashes or trips a sanitizer; bad text is a
//   FrameError;
// - a decoded frame says exactly what its text said: encoded again, it is the
//   text's own members (v, type and the frame's fields, missing response
//   data as null), and it decodes to itself;
// - the service answers every request without an internal error (that is
//   what it answers when a handler fails on parameters it did not check),
//   and its answers and pushes are frames that decode to themselves;
// - a user signature the service is handed is checked without crashing.

#include "framework/async/virtual_clock.h"
#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/fuzz_parts.h"
#include "imsdk/sdk/v2tim_error_codes.h"
#include "imsdk/sim/im_sim_service.h"
#include "imsdk/usersig/user_sig.h"
#include "imsdk/wire/im_wire.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>

using namespace orvat;

namespace {

const QByteArray kSecret = QByteArrayLiteral("fuzz-secret-0123456789abcdef");
constexpr qint64 kAppId = 1400000001;

// The members of the frame's text that its decoded form carries.
Json membersOf(const Json &text, std::initializer_list<const char *> keys)
{
    Json kept = Json::object();
    for (const char *key : keys) {
        const auto found = text.find(key);
        kept[key] = found == text.end() ? Json() : *found;
    }
    return kept;
}

template <typename Frame, typename Decode>
void checkRoundTrip(const Frame &frame, Decode decode)
{
    const QByteArray encoded = imwire::encode(frame);
    const auto again = decode(encoded);
    const Frame *same = std::get_if<Frame>(&again);
    fuzz::check(same != nullptr, "an encoded frame decodes to its own kind");
    fuzz::check(imwire::encode(*same) == encoded, "an encoded frame decodes to itself");
}

template <typename Frame>
void checkCarries(const Frame &frame, const QByteArray &text,
                  std::initializer_list<const char *> keys)
{
    // Compared as text: nlohmann's == takes 2^64 - 1 for -1.
    const Json source = parseJson(text);
    fuzz::check(toJsonBytes(parseJson(imwire::encode(frame))) ==
                    toJsonBytes(membersOf(source, keys)),
                "a decoded frame carries exactly what its text said");
}

void checkServerFrame(const QByteArray &text)
{
    const imwire::ServerFrame frame = imwire::decodeServerFrame(text);
    std::visit(
        [&text](const auto &decoded) {
            using Frame = std::decay_t<decltype(decoded)>;
            if constexpr (!std::is_same_v<Frame, imwire::FrameError>) {
                checkRoundTrip(decoded, imwire::decodeServerFrame);
                if constexpr (std::is_same_v<Frame, imwire::Welcome>)
                    checkCarries(decoded, text, {"v", "type", "server_time"});
                else if constexpr (std::is_same_v<Frame, imwire::Response>)
                    checkCarries(decoded, text, {"v", "type", "id", "code", "desc", "data"});
                else if constexpr (std::is_same_v<Frame, imwire::Push>)
                    checkCarries(decoded, text, {"v", "type", "event", "data"});
                else
                    checkCarries(decoded, text, {"v", "type", "code", "desc"});
            }
        },
        frame);
}

struct Service
{
    VirtualClock clock;
    ImSimService im;
    quint64 alice = 0;

    static ImSimConfig config()
    {
        ImSimConfig config;
        config.sdkAppId = kAppId;
        config.userSigSecret = kSecret;
        config.maxBlobBytes = 64 * 1024;
        return config;
    }

    Service()
        : im(clock, config())
    {
        for (const char *user : {"alice", "bob", "carol"})
            im.registerAccount(QString::fromLatin1(user));
        alice = im.openConnection(
            [](const QString &event, const Json &data) {
                checkRoundTrip(imwire::Push{event, data}, imwire::decodeServerFrame);
            },
            QStringLiteral("fuzz"));
        Json login = Json::object();
        login["sdk_app_id"] = kAppId;
        login["user_id"] = "alice";
        login["user_sig"] = toStdString(im.issueUserSig(QStringLiteral("alice"),
                                                        std::chrono::hours(1)));
        fuzz::check(im.handle(alice, QStringLiteral("login"), login).code == 0,
                    "alice logs in with a signature of her own");
    }
};

void handleClientFrame(Service &service, const QByteArray &text)
{
    const imwire::ClientFrame frame = imwire::decodeClientFrame(text);
    if (const auto *hello = std::get_if<imwire::Hello>(&frame)) {
        checkRoundTrip(*hello, imwire::decodeClientFrame);
        checkCarries(*hello, text, {"v", "type", "client"});
        return;
    }
    const auto *request = std::get_if<imwire::Request>(&frame);
    if (!request)
        return;
    checkRoundTrip(*request, imwire::decodeClientFrame);
    checkCarries(*request, text, {"v", "type", "id", "method", "params"});

    const SimReply reply = service.im.handle(service.alice, request->method, request->params);
    fuzz::check(reply.code != ERR_SDK_INTERNAL,
                "the IM service checks a request's parameters instead of failing on them");
    checkRoundTrip(imwire::Response{request->id, reply.code, reply.desc, reply.data},
                   imwire::decodeServerFrame);

    const auto sig = request->params.find("user_sig");
    if (sig != request->params.end() && sig->is_string())
        verifyUserSig(toQString(sig->get<std::string>()), kAppId, QStringLiteral("alice"),
                      service.clock.epochMillis() / 1000, kSecret);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const fuzz::FuzzParts frames(data, size);
    Service service;
    for (qsizetype i = 0; i < frames.size(); ++i) {
        const QByteArray text = frames.at(i);
        checkServerFrame(text);
        handleClientFrame(service, text);
    }
    return 0;
}
