/*
 * Rethrows a stored exception and sorts it by type into a kind, a retry hint and, where there is
 * one, a code and a text.
 */
#include "chat_send_failure.h"

#include "app/core/errors/api_exception.h"
#include "app/models/im/im_client_exception.h"
#include "framework/async/async_errors.h"

namespace orvat {

ChatSendFailure classifyChatSendFailure(const std::exception_ptr &failure)
{
    ChatSendFailure result;
    // rethrow_exception() on a null pointer is undefined behaviour, so no failure returns the
    // default `other`.
    if (!failure)
        return result;
    try {
        std::rethrow_exception(failure);
    } catch (const ImSendRejectedException &e) {
        // Handlers are tried from top to bottom, so a refusal is picked out ahead of the general
        // IM failure. `transient` stays false here.
        result.kind = ChatSendFailure::Kind::rejected;
        result.code = e.code();
        result.message = e.message();
    } catch (const ImClientException &e) {
        result.kind = ChatSendFailure::Kind::im;
        result.code = e.code();
        result.transient = e.kind() == ImFailureKind::transient;
        result.message = e.message();
    } catch (const ApiException &e) {
        result.kind = ChatSendFailure::Kind::api;
        result.transient =
            e.type() == ApiExceptionType::connection || e.type() == ApiExceptionType::timeout;
        result.message = e.message();
    } catch (const TimeoutException &) {
        result.kind = ChatSendFailure::Kind::timeout;
    } catch (...) {
        // An unknown failure stays `other`: the caller shows its general send error.
    }
    return result;
}

} // namespace orvat
