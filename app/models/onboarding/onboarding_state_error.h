#pragma once

#include <QString>
#include <stdexcept>

namespace orvat {

// An onboarding step that cannot go on in the current state (no signed-in
// user, another account, a missing avatar, a draft that cannot be stored).
// The message is the Chinese sentence the page shows.
class OnboardingStateError : public std::runtime_error
{
public:
    explicit OnboardingStateError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {}

    const QString &message() const { return m_message; }

private:
    QString m_message;
};

} // namespace orvat
