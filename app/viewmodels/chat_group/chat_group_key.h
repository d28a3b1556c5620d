#pragma once

#include <QHashFunctions>

namespace orvat {

// A group id as a family key. A bare integer key is hashed by whichever
// qHash its translation unit happens to see, which differs between units
// and splits the family; a struct brings its own hash along.
struct ChatGroupKey
{
    qint64 groupId = 0;

    friend bool operator==(const ChatGroupKey &, const ChatGroupKey &) = default;
    friend size_t qHash(const ChatGroupKey &key, size_t seed = 0)
    {
        return qHashMulti(seed, key.groupId);
    }
};

} // namespace orvat
