/*
 * Writes a JSON value in one fixed spelling and hashes it. A recursive writer appends to a single
 * string, sorts the members of an object before writing them, and leaves scalars to the JSON
 * library; the digest covers exactly those bytes, so a change of spelling here changes digests.
 */
#include "canonical_json.h"

#include "framework/crypto/sha256.h"

#include <algorithm>
#include <vector>

namespace orvat {

namespace {
void write(const OrderedJson &value, std::string &out)
{
    if (value.is_object()) {
        // Holds pointers to the members so that sorting moves no subtrees; value must stay
        // unchanged while they are in use.
        std::vector<std::pair<QString, const OrderedJson *>> members;
        members.reserve(value.size());
        for (auto it = value.begin(); it != value.end(); ++it)
            members.emplace_back(toQString(it.key()), &it.value());
        // QString compares UTF-16 code units, the order the format fixes.
        std::sort(members.begin(), members.end(),
                  [](const auto &a, const auto &b) { return a.first < b.first; });
        out += '{';
        bool first = true;
        for (const auto &[key, member] : members) {
            if (!first)
                out += ',';
            first = false;
            // Dumping the key as a JSON string escapes quotes and control characters. The replace
            // handler puts U+FFFD in place of malformed UTF-8, where the default one would throw.
            out += OrderedJson(toStdString(key))
                       .dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
            out += ':';
            write(*member, out);
        }
        out += '}';
        return;
    }
    if (value.is_array()) {
        out += '[';
        bool first = true;
        for (const auto &element : value) {
            if (!first)
                out += ',';
            first = false;
            write(element, out);
        }
        out += ']';
        return;
    }
    out += value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}
} // namespace

QByteArray canonicalJsonText(const OrderedJson &value)
{
    std::string out;
    write(value, out);
    return QByteArray::fromStdString(out);
}

QString canonicalJsonDigest(const OrderedJson &value)
{
    return Sha256::hex(canonicalJsonText(value));
}

} // namespace orvat
