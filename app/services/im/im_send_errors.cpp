/*
 * Recasts client errors whose code marks a content refusal as ImSendRejectedException, and appends
 * codes to error texts.
 */
#include "im_send_errors.h"

#include <array>
#include <algorithm>

namespace orvat {

bool isImContentRejectionCode(int code)
{
    static constexpr std::array<int, 12> codes{10007, 10010, 10017, 20003, 20006, 20007,
                                               20009, 20010, 20011, 20012, 80001, 80002};
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

std::exception_ptr classifyImSendError(std::exception_ptr error, int code)
{
    // Rethrowing a null exception_ptr is undefined, so null goes straight back.
    if (!error || !isImContentRejectionCode(code))
        return error;
    try {
        // Rethrowing is how the type behind the pointer is found. The derived type must be caught
        // first; the base handler would match it too and wrap it again.
        std::rethrow_exception(error);
    } catch (const ImSendRejectedException &) {
        return error;
    } catch (const ImClientException &e) {
        return std::make_exception_ptr(ImSendRejectedException(e.message(), code, e.kind()));
    } catch (...) {
        return error;
    }
}

QString imSdkErrorMessage(const QString &message, int code)
{
    return message + QStringLiteral("（错误码：") + QString::number(code) + QStringLiteral("）");
}

} // namespace orvat
