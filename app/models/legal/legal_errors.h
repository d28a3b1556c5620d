#pragma once

#include <QString>
#include <stdexcept>

namespace orvat {

// A legal release, update, cache or record that is not in the shape it must
// have. The message is a fixed English technical text for logs; screens show
// their own Chinese text instead.
class LegalFormatError : public std::runtime_error
{
public:
    explicit LegalFormatError(const QString &message);
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// A legal operation asked for in a state that does not allow it (no release
// loaded, no consent yet, a write that did not stick).
class LegalStateError : public std::runtime_error
{
public:
    explicit LegalStateError(const QString &message);
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

} // namespace orvat
