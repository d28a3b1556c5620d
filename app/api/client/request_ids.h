#pragma once

#include <QString>

namespace orvat {

// Ids for idempotent writes and for decisions that must keep one id.
class RequestIds
{
public:
    // A fresh random UUID v4, lower case, 36 characters, no braces.
    static QString next();
    // Lower-case hexadecimal SHA-256 of the seed's UTF-8 bytes.
    static QString stable(const QString &seed);
};

} // namespace orvat
