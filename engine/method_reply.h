#pragma once

#include "method_result.h"

#include <functional>
#include <memory>

namespace orvat {

// The handler side of one method call. Copyable; the first answer wins and later
// ones are ignored. If every copy is dropped without an answer, the caller gets
// the error "no_reply" so that no call can hang.
class MethodReply
{
public:
    using Deliver = std::function<void(MethodResult)>;

    explicit MethodReply(Deliver deliver);

    void success(QVariant value = {}) const;
    void error(const QString &code, const QString &message, QVariant details = {}) const;
    void notImplemented() const;
    void answer(MethodResult result) const;

    bool answered() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace orvat
