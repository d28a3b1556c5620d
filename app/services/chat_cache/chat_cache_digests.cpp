#include "chat_cache_digests.h"

#include "app/api/im/im_session.h"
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
    return toJsonBytes(Json::array({1, binding, conversation, messageId}));
}

} // namespace orvat
