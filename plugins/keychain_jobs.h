#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

namespace orvat {

// How one keychain job ended.
struct KeychainResult
{
    enum class Status { Ok, NotFound, Unavailable, Failed };
    Status status = Status::Ok;
    QString text;    // the secret read
    QString message; // why it failed
};

// The system keychain's jobs as awaitable steps. Never a plain-text fallback.
QCoro::Task<KeychainResult> readKeychainEntry(QString service, QString key);
QCoro::Task<KeychainResult> writeKeychainEntry(QString service, QString key, QString value);
QCoro::Task<KeychainResult> deleteKeychainEntry(QString service, QString key);

} // namespace orvat
