#pragma once

#include <QByteArray>
#include <QString>

namespace orvat {

class ChatJsonText;
struct ImSession;

// The names the chat cache is scoped by: lower-case hexadecimal SHA-256
// digests of the compact UTF-8 JSON text of an array, so that no part can run
// into the next.

// [scope, account user id]: one account of one service environment.
QString chatCacheNamespace(const QString &scope, const QString &userId);
// [namespace, IM environment, SDK app id (a number), IM user id]: one IM
// identity of that account. Names the key, the folder and the database.
QString chatCacheBinding(const QString &accountNamespace, const ImSession &session);
// 64 lower-case hexadecimal characters, and nothing else.
bool isChatCacheBinding(const QString &text);

// What a stored message row is sealed with: [1, binding, conversation, id],
// so a row opens only under the binding, conversation and id it was written for.
QByteArray chatCacheAssociatedData(const QString &binding, const QString &conversation,
                                   const QString &messageId);
// The same bytes into `out`, replacing what it held.
void writeChatCacheAssociatedData(const QString &binding, const QString &conversation,
                                  const QString &messageId, ChatJsonText &out);

} // namespace orvat
