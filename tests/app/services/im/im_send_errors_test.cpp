/*
 * Checks that classifyImSendError turns the listed codes into an ImSendRejectedException that
 * keeps the message, code and kind, and hands other failures back untouched.
 */
#include "app/services/im/im_send_errors.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

std::exception_ptr sendFailure(int code)
{
    return std::make_exception_ptr(ImClientException(
        imSdkErrorMessage(QStringLiteral("发送消息失败"), code), code, ImFailureKind::transient));
}

TEST(ImSendErrors, ContentRejectionCodesBecomeRejections)
{
    for (const int code : {10007, 10010, 10017, 20003, 20006, 20007, 20009, 20010, 20011, 20012,
                           80001, 80002}) {
        try {
            std::rethrow_exception(classifyImSendError(sendFailure(code), code));
        } catch (const ImSendRejectedException &e) {
            EXPECT_EQ(e.message(), QStringLiteral("发送消息失败（错误码：%1）").arg(code));
            EXPECT_EQ(e.code(), code);
            EXPECT_EQ(e.kind(), ImFailureKind::transient);
        } catch (...) {
            ADD_FAILURE() << code << " was not classified as a rejection";
        }
    }
}

TEST(ImSendErrors, OtherFailuresPassUnchanged)
{
    const auto other = sendFailure(6014);
    // Comparing exception pointers tests identity, so a rewrapped copy with equal contents would
    // fail.
    EXPECT_EQ(classifyImSendError(other, 6014), other);
    // 80001 is one of the rejection codes above, so this shows that the code alone is not enough:
    // the exception must be an IM one.
    const auto notIm = std::make_exception_ptr(std::runtime_error("x"));
    EXPECT_EQ(classifyImSendError(notIm, 80001), notIm);
}

} // namespace
