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

// Send order: by send time, then by sequence. The service stamps whole
// seconds, so the sequence is what orders the messages of one second; a
// message without one comes after those with one in its second.
bool imMessageSentBefore(const ImMessage &a, const ImMessage &b);

// `existing` then `incoming`, one message per identity, in send order (stable
// for equal keys). Copies of one provider message combine: a recalled copy
// wins, a capture notice and a known read state are kept. Messages whose
// identity or provider id is in `recalledMessageIds` come out recalled.
// Unchanged messages keep their pointers.
//
// Cheap when `existing` is a large list this thread merged last and the
// change is small (a message appended, replaced or recalled, an older page
// prepended).
QList<ImMessagePtr> mergeImMessages(const QList<ImMessagePtr> &existing,
                                    const QList<ImMessagePtr> &incoming,
                                    const QSet<QString> &recalledMessageIds = {});

// The list with the message of that (trimmed) id recalled; a blank id changes nothing.
QList<ImMessagePtr> recallImMessage(const QList<ImMessagePtr> &messages, const QString &messageId);

namespace detail {
// The same merge rebuilt from scratch every time: what the cheap merge must
// always agree with.
QList<ImMessagePtr> mergeImMessagesFromScratch(const QList<ImMessagePtr> &existing,
                                               const QList<ImMessagePtr> &incoming,
                                               const QSet<QString> &recalledMessageIds);
// Forgets what this thread remembers of its last merged list.
void forgetImMessageMergeIndex();
// How many merges of this thread took the cheap way.
qint64 imMessageMergesByIndex();
} // namespace detail

} // namespace orvat
