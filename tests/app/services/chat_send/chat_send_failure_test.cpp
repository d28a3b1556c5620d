/*
 * Checks how an exception from a send or from a check before it is sorted into a kind, a code, a
 * transient flag and a text. One table drives a single loop over classifyChatSendFailure(). IM
 * errors keep their code and text, REST errors keep only the message, and the rest, including no
 * exception at all, end with an empty message.
 */
#include "app/core/errors/api_exception.h"
#include "app/models/im/im_client_exception.h"
#include "app/services/chat_send/chat_send_failure.h"
#include "framework/async/async_errors.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace orvat;

namespace {

using Kind = ChatSendFailure::Kind;

struct FailureCase
{
    const char *name;
    std::exception_ptr failure;
    Kind kind;
    // Set for IM failures that carry a code. The business refusal has the code 40301, yet expects
    // none here.
    std::optional<int> code;
    bool transient;
    QString message;
    // Not the same as having a message: the REST cases keep their message but still expect false.
    bool ownText;
};

// The first two cases are both marked transient by their failure kind, but only the plain IM
// failure stays so, since a refusal is final.
TEST(ChatSendFailureTest, EachFailureFallsIntoTheClassItsCallersTellApart)
{
    const QString im = QStringLiteral("发送失败");
    const QString api = QStringLiteral("网络连接失败，请检查网络设置");
    const FailureCase cases[] = {
        {"a refusal keeps its code though the SDK calls it transient",
         std::make_exception_ptr(ImSendRejectedException(im, 80001, ImFailureKind::transient)),
         Kind::rejected, 80001, false, im, true},
        {"a transient IM failure may wait for the connection",
         std::make_exception_ptr(ImClientException(im, 6014, ImFailureKind::transient)), Kind::im,
         6014, true, im, true},
        {"any other IM failure is final",
         std::make_exception_ptr(ImClientException(im, std::nullopt, ImFailureKind::unknown)),
         Kind::im, std::nullopt, false, im, true},
        {"a lost connection on a check is transient",
         std::make_exception_ptr(ApiException(ApiExceptionType::connection, api)), Kind::api,
         std::nullopt, true, api, false},
        {"a timed-out check is transient",
         std::make_exception_ptr(ApiException(ApiExceptionType::timeout, api)), Kind::api,
         std::nullopt, true, api, false},
        {"a business refusal of a check is not",
         std::make_exception_ptr(ApiException::business(40301, api, 200, std::nullopt)), Kind::api,
         std::nullopt, false, api, false},
        {"a time limit is neither IM nor REST",
         std::make_exception_ptr(TimeoutException()),
         Kind::timeout,
         std::nullopt,
         false,
         {},
         false},
        {"anything else has no text of its own",
         std::make_exception_ptr(std::runtime_error("boom")),
         Kind::other,
         std::nullopt,
         false,
         {},
         false},
        {"no failure at all", nullptr, Kind::other, std::nullopt, false, {}, false},
    };
    for (const FailureCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The last case hands over a null pointer, which std::rethrow_exception does not accept,
        // so the function has to deal with it before throwing anything again.
        const ChatSendFailure failure = classifyChatSendFailure(c.failure);
        EXPECT_EQ(failure.kind, c.kind);
        EXPECT_EQ(failure.code, c.code);
        EXPECT_EQ(failure.transient, c.transient);
        EXPECT_EQ(failure.message, c.message);
        EXPECT_EQ(failure.hasOwnText(), c.ownText);
    }
}

} // namespace
