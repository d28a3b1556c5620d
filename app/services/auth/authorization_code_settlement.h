#pragma once

#include "third_party_auth_exception.h"

#include <QString>
#include <coroutine>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// The authorization code an outside app's response settles: once, with the
// code or with a failure message. Later settlements are ignored.
class AuthorizationCodeSettlement
{
public:
    AuthorizationCodeSettlement();

    bool isSettled() const;
    void succeed(const QString &code);
    void fail(const QString &message);

    // The code, or ThirdPartyAuthException with the failure message.
    QCoro::Task<QString> code() const;

private:
    struct State
    {
        std::optional<QString> code;
        std::optional<QString> failure;
        std::coroutine_handle<> waiting;
    };
    struct Awaiter;

    static QCoro::Task<QString> await(std::shared_ptr<State> state);
    void settle();

    std::shared_ptr<State> m_state;
};

} // namespace orvat
