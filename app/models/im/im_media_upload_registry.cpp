/*
 * Routes upload progress to the send that owns a message id. The registry and its tickets share
 * one id map, which holds tickets weakly, while tickets hold the map weakly; neither keeps the
 * other alive. The caller must therefore keep the ticket returned by begin, and close it to end
 * updates and free its ids.
 */
#include "im_media_upload_registry.h"

namespace orvat {

struct ImMediaUploadTicket::Links
{
    QHash<QString, std::weak_ptr<ImMediaUploadTicket>> byId;
};

namespace {
std::optional<QString> usable(const std::optional<QString> &id)
{
    if (!id || id->trimmed().isEmpty())
        return std::nullopt;
    return id->trimmed();
}
} // namespace

ImMediaUploadTicket::ImMediaUploadTicket(std::weak_ptr<Links> registry, Notify notify)
    : m_registry(std::move(registry))
    , m_notify(std::move(notify))
{}

bool ImMediaUploadTicket::adopt(const QString &id)
{
    if (m_ids.contains(id))
        return false;
    m_ids.insert(id);
    return true;
}

void ImMediaUploadTicket::send(const ImMediaSendUpdate &update) const
{
    if (!m_closed && m_notify)
        m_notify(update);
}

void ImMediaUploadTicket::bind(const QString &providerMessageId)
{
    const auto id = usable(providerMessageId);
    if (m_closed || !id || !adopt(*id))
        return;
    // The id is mapped before the caller is notified, so a report made from inside the callback
    // already finds this ticket. If the registry is gone, the caller is still told.
    if (auto links = m_registry.lock())
        links->byId.insert(*id, weak_from_this());
    send({*id, std::nullopt});
}

void ImMediaUploadTicket::close()
{
    if (m_closed)
        return;
    m_closed = true;
    if (auto links = m_registry.lock()) {
        for (const QString &id : std::as_const(m_ids)) {
            // A later ticket may have taken over the same id, and its entry must survive this
            // close.
            if (links->byId.value(id).lock().get() == this)
                links->byId.remove(id);
        }
    }
}

ImMediaUploadRegistry::ImMediaUploadRegistry()
    : m_links(std::make_shared<ImMediaUploadTicket::Links>())
{}

std::shared_ptr<ImMediaUploadTicket>
ImMediaUploadRegistry::begin(const QList<std::optional<QString>> &ids,
                             ImMediaUploadTicket::Notify notify)
{
    // The constructor is private and open to this class as a friend, which std::make_shared is
    // not. Shared ownership is also what lets weak_from_this work in bind.
    std::shared_ptr<ImMediaUploadTicket> ticket(
        new ImMediaUploadTicket(m_links, std::move(notify)));
    for (const auto &candidate : ids) {
        if (const auto id = usable(candidate); id && ticket->adopt(*id))
            m_links->byId.insert(*id, ticket);
    }
    return ticket;
}

void ImMediaUploadRegistry::report(const std::optional<QString> &id,
                                   const std::optional<QString> &providerMessageId, int progress)
{
    std::shared_ptr<ImMediaUploadTicket> ticket;
    // The first id is tried before the service id, so it decides when the two belong to different
    // tickets. An expired ticket counts as unknown.
    for (const auto &candidate : {usable(id), usable(providerMessageId)}) {
        if (candidate) {
            ticket = m_links->byId.value(*candidate).lock();
            if (ticket)
                break;
        }
    }
    if (!ticket || ticket->isClosed())
        return;
    // Both ids are bound so that later reports carrying just one of them still arrive.
    for (const auto &candidate : {usable(id), usable(providerMessageId)}) {
        if (candidate && ticket->adopt(*candidate))
            m_links->byId.insert(*candidate, ticket);
    }
    ticket->send({usable(providerMessageId), progress});
}

} // namespace orvat
