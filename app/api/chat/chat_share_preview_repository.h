#pragma once

#include "app/api/client/network_client.h"
#include "app/models/chat/chat_share_preview.h"
#include "app/models/share/share_target.h"
#include "framework/async/cancellation_token.h"
#include "framework/state/provider.h"

#include <memory>
#include <qcoro/qcorotask.h>

namespace orvat {

// The public share resolver, as the chat's share-link cards read it.
class ChatSharePreviewRepository
{
public:
    virtual ~ChatSharePreviewRepository() = default;
    // Fails with ApiException; a token that is no share token fails with
    // FormatException "invalid share token" before anything is sent.
    virtual QCoro::Task<ChatSharePreview> load(QString token, CancellationToken cancel) = 0;
    // What the share opens. Fails with ApiException, with FormatException
    // "share target unavailable" unless the share is available, and with the
    // object decoder's error when `data` or its "app_target" is no object.
    virtual QCoro::Task<ShareTarget> resolveTarget(QString token) = 0;
};

// GET "/api/public/v1/shares/<token>" on the API host (outside the "/api/v1" base).
class NetworkChatSharePreviewRepository final : public ChatSharePreviewRepository
{
public:
    explicit NetworkChatSharePreviewRepository(std::shared_ptr<NetworkClient> client);

    QCoro::Task<ChatSharePreview> load(QString token, CancellationToken cancel) override;
    QCoro::Task<ShareTarget> resolveTarget(QString token) override;

    // The resolver address of `token` (one path segment, percent-encoded) on
    // the origin of `apiBaseUrl`.
    static QString resolverUrl(const QString &apiBaseUrl, const QString &token);

private:
    std::shared_ptr<NetworkClient> m_client;
};

std::shared_ptr<ChatSharePreviewRepository> makeChatSharePreviewRepository(Ref &ref);
inline const Provider<std::shared_ptr<ChatSharePreviewRepository>>
    chatSharePreviewRepositoryProvider(makeChatSharePreviewRepository);

} // namespace orvat
