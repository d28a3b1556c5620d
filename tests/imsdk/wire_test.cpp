/*
 * Checks the IM wire format by encoding frames and decoding them again, and by feeding
 * hand-written bad text to the decoders. Client and server frames have separate decoders, each
 * returning a variant that holds either a typed frame or a FrameError. Bad input is therefore an
 * ordinary result to inspect, and a client-side error also carries the request id if it could be
 * read, so that a reply can name it.
 */
#include "imsdk/wire/im_wire.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::imwire;

namespace {

TEST(ImWireTest, FramesSurviveTheirOwnEncoding)
{
    const auto request =
        decodeClientFrame(encode(Request{7, QStringLiteral("login"), Json{{"user_id", "u1"}}}));
    ASSERT_TRUE(std::holds_alternative<Request>(request));
    EXPECT_EQ(std::get<Request>(request).id, 7);
    EXPECT_EQ(std::get<Request>(request).params["user_id"], "u1");

    // The empty Json encodes as null, so a failed response without data must still decode.
    const auto response =
        decodeServerFrame(encode(Response{7, 70001, QStringLiteral("expired"), Json()}));
    ASSERT_TRUE(std::holds_alternative<Response>(response));
    EXPECT_EQ(std::get<Response>(response).code, 70001);

    const auto push = decodeServerFrame(encode(Push{QStringLiteral("newMessage"), Json::object()}));
    ASSERT_TRUE(std::holds_alternative<Push>(push));
    // Names may carry digits after their first letter.
    EXPECT_TRUE(isValidName(QStringLiteral("setC2CReceiveMessageOpt")));
    EXPECT_TRUE(std::holds_alternative<Push>(
        decodeServerFrame(encode(Push{QStringLiteral("c2cReadReceipt"), Json::object()}))));
}

TEST(ImWireTest, BadClientFramesAreErrorsKeepingTheIdWhenReadable)
{
    struct Case
    {
        const char *frame;
        // The id the error should carry, or nullopt where the frame has no usable one.
        std::optional<qint64> id;
    };
    // An id is a positive whole number below 9007199254740992, which is 2^53, the point from which
    // a double no longer tells neighbouring integers apart. A bad version, method name or params
    // does not hide a good id: version 2 with id 3 still reports 3. A push is refused here because
    // it travels from server to client.
    const Case cases[] = {
        {"", std::nullopt},
        {"not json", std::nullopt},
        {"[1,2]", std::nullopt},
        {R"({"v":2,"type":"request","id":3,"method":"login","params":{}})", 3},
        {R"({"v":"1","type":"request","id":3,"method":"login","params":{}})", 3},
        {R"({"v":1,"type":"request","id":0,"method":"login","params":{}})", std::nullopt},
        {R"({"v":1,"type":"request","id":-4,"method":"login","params":{}})", std::nullopt},
        {R"({"v":1,"type":"request","id":1.5,"method":"login","params":{}})", std::nullopt},
        {R"({"v":1,"type":"request","id":9007199254740992,"method":"x","params":{}})",
         std::nullopt},
        {R"({"v":1,"type":"request","id":5,"method":"log in","params":{}})", 5},
        {R"({"v":1,"type":"request","id":5,"method":"","params":{}})", 5},
        {R"({"v":1,"type":"request","id":5,"method":"login","params":[]})", 5},
        {R"({"v":1,"type":"request","id":5,"method":"login"})", 5},
        {R"({"v":1,"type":"push","event":"x","data":{}})", std::nullopt},
        {R"({"v":1,"type":"hello","client":7})", std::nullopt},
        {R"({"v":1,"type":"request","id":5,"method":"2fast","params":{}})", 5},
    };
    for (const auto &c : cases) {
        const auto frame = decodeClientFrame(QByteArray(c.frame));
        ASSERT_TRUE(std::holds_alternative<FrameError>(frame)) << c.frame;
        EXPECT_EQ(std::get<FrameError>(frame).id, c.id) << c.frame;
    }
}

TEST(ImWireTest, BadServerFramesAreErrors)
{
    // Besides wrong types, these cover a response without desc, a code of 99999999999 that exceeds
    // 32 bits, a welcome without its time, a client's request sent the wrong way and a frame
    // without a version.
    const char *cases[] = {
        R"({"v":1,"type":"response","id":3,"code":"0","desc":"","data":null})",
        R"({"v":1,"type":"response","id":3,"code":0})",
        R"({"v":1,"type":"response","id":3,"code":99999999999,"desc":""})",
        // Past a signed 64-bit integer: once read as -1.
        R"({"v":1,"type":"response","id":3,"code":18446744073709551615,"desc":""})",
        R"({"v":1,"type":"error","code":18446744073709551615,"desc":""})",
        R"({"v":1,"type":"welcome","server_time":18446744073709551615})",
        R"({"v":1,"type":"push","event":"newMessage","data":"x"})",
        R"({"v":1,"type":"push","event":"new message","data":{}})",
        R"({"v":1,"type":"welcome"})",
        R"({"v":1,"type":"request","id":1,"method":"login","params":{}})",
        R"({"type":"response","id":3,"code":0,"desc":""})",
    };
    for (const char *text : cases)
        EXPECT_TRUE(std::holds_alternative<FrameError>(decodeServerFrame(QByteArray(text))))
            << text;
}

} // namespace
