#pragma once

#include <QString>
#include <stdexcept>

namespace orvat {

// Stored or given data that is not in the shape the chat cache writes: a bad
// binding digest, a payload of another version. The text is English, for logs.
class ChatCacheFormatError : public std::runtime_error
{
public:
    explicit ChatCacheFormatError(const QString &message);
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// The chat cache asked to do something its state does not allow: another
// schema, another namespace, a key of the wrong size, a binding still being
// destroyed.
class ChatCacheStateError : public std::runtime_error
{
public:
    explicit ChatCacheStateError(const QString &message);
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// SQLite or the file system refused. The text names the step and SQLite's
// reason, never a stored value.
class ChatCacheStorageError : public std::runtime_error
{
public:
    explicit ChatCacheStorageError(const QString &message);
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

} // namespace orvat
