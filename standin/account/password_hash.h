#pragma once

#include <QString>

namespace orvat::standin {

// Salted PBKDF2-HMAC-SHA256 password hashes, stored as
// "pbkdf2-sha256$<rounds>$<salt base64>$<hash base64>".
class PasswordHash
{
public:
    static QString make(const QString &password, int rounds);
    // False also for a stored value of another form.
    static bool verify(const QString &password, const QString &stored);
};

// The service's password rule: 8 to 64 UTF-16 units with an ASCII letter
// and an ASCII digit.
bool isAcceptablePassword(const QString &password);

} // namespace orvat::standin
