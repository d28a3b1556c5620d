#pragma once

#include <QString>

namespace orvat {

class Uuid
{
public:
    // A random version-4 UUID from the secure random source, in its canonical
    // 36-character lower-case form without braces.
    static QString v4();
};

} // namespace orvat
