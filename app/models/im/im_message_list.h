#pragma once

#include "im_message.h"

#include <QList>
#include <QSet>
#include <QString>

namespace orvat {

// The stable identity of a message across copies: the capture identity of a
// capture notice, else its trimmed provider id, else a composite of sender,
// time, kind, text and file name. Equal messages give equal identities.
QString imMessageIdentity(const ImMessage &message);

// `existing` then `incoming`, one message per identity, oldest first (stable
// for equal times). Copies of one provider message combine: a recalled copy
// wins, a capture notice and a known read state are kept. Messages whose
// identity or provider id is in `recalledMessageIds` come out recalled.
// Unchanged messages keep their pointers.
QList<ImMessagePtr> mergeImMessages(const QList<ImMessagePtr> &existing,
                                    const QList<ImMessagePtr> &incoming,
                                    const QSet<QString> &recalledMessageIds = {});

// The list with the message of that (trimmed) id recalled; a blank id changes nothing.
QList<ImMessagePtr> recallImMessage(const QList<ImMessagePtr> &messages, const QString &messageId);

} // namespace orvat
