/*
 * Each constructor keeps its text twice, as UTF-8 for what() and as the QString for message(), so
 * neither reader has to convert it.
 */
#include "chat_cache_errors.h"

namespace orvat {

ChatCacheFormatError::ChatCacheFormatError(const QString &message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{}

ChatCacheStateError::ChatCacheStateError(const QString &message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{}

ChatCacheStorageError::ChatCacheStorageError(const QString &message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{}

} // namespace orvat
