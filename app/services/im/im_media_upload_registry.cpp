/*
 * Routes SDK upload progress to the send that owns the message, through a shared table from
 * message id to ticket. begin files a ticket under its starting ids, and report finds an open
 * ticket by any known id, binds the rest to it and passes on the percent. Registry and tickets
 * share the table, which holds tickets weakly, so the caller of begin must keep its ticket alive
 * to hear progress.
 */
#include "im_media_upload_registry.h"

namespace orvat {

ImMediaUploadTicket::ImMediaUploadTicket(std::weak_ptr<Routes> routes, Callback onUpdate)
    : m_routes(std::move(routes))
    , m_onUpdate(std::move(onUpdate))
{}

void ImMediaUploadTicket::notify(const ImMediaSendUpdate &update) const
{
    if (m_onUpdate)
        m_onUpdate(update);
}

void ImMediaUploadTicket::bind(const QString &messageId)
{
    if (m_closed || messageId.isEmpty() || m_messageIds.contains(messageId))
        return;
    // An id already routed to another ticket moves to this one, as insert replaces the entry.
    m_messageIds.insert(messageId);
    if (const auto routes = m_routes.lock())
        routes->insert(messageId, weak_from_this());
    ImMediaSendUpdate update;
    update.messageId = messageId;
    notify(update);
}

void ImMediaUploadTicket::close()
{
    if (m_closed)
        return;
    m_closed = true;
    const auto routes = m_routes.lock();
    if (!routes)
        return;
    for (const QString &id : std::as_const(m_messageIds)) {
        const auto it = routes->constFind(id);
        // A later ticket may have taken the id over; its route must survive this close.
        if (it != routes->constEnd() && it->lock().get() == this)
            routes->remove(id);
    }
}

ImMediaUploadRegistry::ImMediaUploadRegistry()
    : m_routes(std::make_shared<ImMediaUploadTicket::Routes>())
{}

std::shared_ptr<ImMediaUploadTicket>
ImMediaUploadRegistry::begin(const QStringList &messageIds, ImMediaUploadTicket::Callback onUpdate)
{
    std::shared_ptr<ImMediaUploadTicket> ticket(
        new ImMediaUploadTicket(m_routes, std::move(onUpdate)));
    for (const QString &id : messageIds) {
        if (id.isEmpty())
            continue;
        ticket->m_messageIds.insert(id);
        m_routes->insert(id, ticket);
    }
    return ticket;
}

void ImMediaUploadRegistry::report(const QStringList &messageIds, int percent)
{
    std::shared_ptr<ImMediaUploadTicket> ticket;
    for (const QString &id : messageIds) {
        if (id.isEmpty())
            continue;
        const auto it = m_routes->constFind(id);
        if (it == m_routes->constEnd())
            continue;
        ticket = it->lock();
        if (ticket && !ticket->isClosed())
            break;
        // A ticket dropped without closing routes nothing any more.
        m_routes->remove(id);
        ticket.reset();
    }
    if (!ticket)
        return;
    for (const QString &id : messageIds)
        ticket->bind(id);
    // The callback run by bind may have closed the ticket, so the percent is held back then.
    if (ticket->isClosed())
        return;
    ImMediaSendUpdate update;
    update.progress = percent;
    update.fromSdk = true;
    ticket->notify(update);
}

} // namespace orvat
