#pragma once

#include "im_media.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace orvat {

class ImMediaUploadRegistry;

// One media send's hold on the registry: the SDK's send progress reported
// under any of its ids reaches the send's caller until it is closed.
class ImMediaUploadTicket : public std::enable_shared_from_this<ImMediaUploadTicket>
{
public:
    using Notify = std::function<void(const ImMediaSendUpdate &update)>;

    // Adds `providerMessageId` to the ticket and tells the caller about it,
    // unless the ticket is closed or already knows the id.
    void bind(const QString &providerMessageId);
    // No update after this.
    void close();
    bool isClosed() const { return m_closed; }

private:
    friend class ImMediaUploadRegistry;
    struct Links;
    ImMediaUploadTicket(std::weak_ptr<Links> registry, Notify notify);
    // Known ids gain `id`; true when it was new.
    bool adopt(const QString &id);
    void send(const ImMediaSendUpdate &update) const;

    std::weak_ptr<Links> m_registry;
    Notify m_notify;
    QSet<QString> m_ids;
    bool m_closed = false;
};

// Routes the SDK's send progress, which names a message by its creation id,
// its SDK id or its service id, to the send that owns it.
class ImMediaUploadRegistry
{
public:
    ImMediaUploadRegistry();

    // A ticket registered under each given non-blank id.
    std::shared_ptr<ImMediaUploadTicket> begin(const QList<std::optional<QString>> &ids,
                                               ImMediaUploadTicket::Notify notify);
    // The ticket of the first known id binds both and hears the progress;
    // unknown ids do nothing.
    void report(const std::optional<QString> &id, const std::optional<QString> &providerMessageId,
                int progress);

private:
    std::shared_ptr<ImMediaUploadTicket::Links> m_links;
};

} // namespace orvat
