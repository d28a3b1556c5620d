#pragma once

#include "im_media_draft.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>

namespace orvat {

class ImMediaUploadRegistry;

// The progress route of one media send: the ids the SDK knows its message by
// and where their updates go. Nothing arrives once it is closed.
class ImMediaUploadTicket : public std::enable_shared_from_this<ImMediaUploadTicket>
{
public:
    using Callback = std::function<void(const ImMediaSendUpdate &)>;

    // Adds a new non-empty id and sends an update carrying it.
    void bind(const QString &messageId);
    // Forgets the ticket's ids; later reports for them are dropped.
    void close();

    bool isClosed() const { return m_closed; }
    const QSet<QString> &messageIds() const { return m_messageIds; }

private:
    friend class ImMediaUploadRegistry;
    using Routes = QHash<QString, std::weak_ptr<ImMediaUploadTicket>>;

    ImMediaUploadTicket(std::weak_ptr<Routes> routes, Callback onUpdate);
    void notify(const ImMediaSendUpdate &update) const;

    std::weak_ptr<Routes> m_routes;
    Callback m_onUpdate;
    QSet<QString> m_messageIds;
    bool m_closed = false;
};

// Routes the SDK's upload progress, which names a message by its ids only, to
// the send that made the message.
class ImMediaUploadRegistry
{
public:
    ImMediaUploadRegistry();

    // A ticket under every non-empty id known at the start of a send.
    std::shared_ptr<ImMediaUploadTicket> begin(const QStringList &messageIds,
                                               ImMediaUploadTicket::Callback onUpdate);
    // The first id of an open ticket selects it; every id of the report is
    // bound to it and it hears the percent. Reports nobody owns are dropped.
    void report(const QStringList &messageIds, int percent);

private:
    std::shared_ptr<ImMediaUploadTicket::Routes> m_routes;
};

} // namespace orvat
