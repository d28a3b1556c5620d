#pragma once

#include "im_message.h"

#include <QList>
#include <QSet>
#include <QString>
#include <memory>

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
// Unchanged messages keep their pointers. Rebuilt from scratch every time.
QList<ImMessagePtr> mergeImMessages(const QList<ImMessagePtr> &existing,
                                    const QList<ImMessagePtr> &incoming,
                                    const QSet<QString> &recalledMessageIds = {});

// The list with the message of that (trimmed) id recalled; a blank id changes nothing.
QList<ImMessagePtr> recallImMessage(const QList<ImMessagePtr> &messages, const QString &messageId);

// The same merge for one list merged again and again (an open chat): it
// keeps an index of the last large list it gave, so a small change to that
// very list (a message appended, replaced or recalled, an older page
// prepended) costs little. Any other list is merged from scratch. The result
// is always what mergeImMessages() gives.
class ImMessageMerger
{
public:
    ImMessageMerger();
    ~ImMessageMerger();
    ImMessageMerger(const ImMessageMerger &) = delete;
    ImMessageMerger &operator=(const ImMessageMerger &) = delete;

    QList<ImMessagePtr> merge(const QList<ImMessagePtr> &existing,
                              const QList<ImMessagePtr> &incoming,
                              const QSet<QString> &recalledMessageIds = {});
    QList<ImMessagePtr> recall(const QList<ImMessagePtr> &messages, const QString &messageId);
    // How many merges took the cheap way.
    qint64 cheapMerges() const { return m_cheapMerges; }

private:
    struct Index;
    std::unique_ptr<Index> m_index;
    qint64 m_cheapMerges = 0;
};

} // namespace orvat
