/*
 * Hashes the identity of an account and of its IM session into fixed-length names, and builds the
 * bytes that tie a sealed row to its place. The two digests form a chain: the account namespace is
 * the first element under the binding, so another scope or user changes both. All the functions
 * here keep no state, and equal input gives equal output.
 */
#include "chat_cache_digests.h"

#include "app/api/im/im_session.h"
#include "chat_json_text.h"
#include "framework/crypto/sha256.h"
#include "framework/json/json.h"

#include <algorithm>

namespace orvat {

namespace {

QString digestOf(const Json &array)
{
    return Sha256::hex(toJsonBytes(array));
}

} // namespace

QString chatCacheNamespace(const QString &scope, const QString &userId)
{
    // The quotes keep the split visible: ("ab", "c") hashes ["ab","c"] while ("a", "bc") hashes
    // ["a","bc"].
    return digestOf(Json::array({scope, userId}));
}

QString chatCacheBinding(const QString &accountNamespace, const ImSession &session)
{
    return digestOf(
        Json::array({accountNamespace, session.environment, session.sdkAppId, session.imUserId}));
}

bool isChatCacheBinding(const QString &text)
{
    // Checked by hand: a "$" anchor would also let a trailing newline through.
    if (text.size() != 64)
        return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
    });
}

QByteArray chatCacheAssociatedData(const QString &binding, const QString &conversation,
                                   const QString &messageId)
{
    ChatJsonText out;
    writeChatCacheAssociatedData(binding, conversation, messageId, out);
    return out.bytes();
}

void writeChatCacheAssociatedData(const QString &binding, const QString &conversation,
                                  const QString &messageId, ChatJsonText &out)
{
    out.clear();
    out.beginArray();
    // A stored row opens only with these exact bytes, so the leading 1, the order and the escaping
    // must stay as they are.
    out.integer(1);
    out.text(binding);
    out.text(conversation);
    out.text(messageId);
    out.endArray();
}

} // namespace orvat
