#pragma once

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// Where the chat cache keeps its keys, bindings and pending clean-up list:
// the platform's secure key store. An absent entry is a value; a store that
// fails throws.
class ChatCacheKeyStore
{
public:
    virtual ~ChatCacheKeyStore() = default;

    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    // Removing an absent entry succeeds.
    virtual QCoro::Task<> remove(QString key) = 0;
};

} // namespace orvat
