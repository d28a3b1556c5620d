#pragma once

#include "app/api/client/network_client.h"
#include "framework/async/cancellation_token.h"
#include "framework/json/json.h"
#include "framework/state/provider.h"

#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// The small card the service makes of a web page.
struct WebPagePreview
{
    QString siteName;    // at most 80 code points
    QString title;       // at most 200
    QString description; // at most 300

    // Nothing unless `status` is "available"; a field that is missing, not
    // text or too long fails with FormatException "Invalid web preview".
    // `data` that is no object fails like ApiDecoders::object.
    static std::optional<WebPagePreview> decode(const Json &data);

    friend bool operator==(const WebPagePreview &, const WebPagePreview &) = default;
};

// The service that previews web pages for the chat.
class WebPagePreviewRepository
{
public:
    virtual ~WebPagePreviewRepository() = default;
    // Fails with the network client's ApiException.
    virtual QCoro::Task<std::optional<WebPagePreview>> load(QString url,
                                                            CancellationToken cancel) = 0;
};

// POST "/chat/web-preview" with {"url": url}.
class NetworkWebPagePreviewRepository final : public WebPagePreviewRepository
{
public:
    explicit NetworkWebPagePreviewRepository(std::shared_ptr<NetworkClient> client);

    QCoro::Task<std::optional<WebPagePreview>> load(QString url, CancellationToken cancel) override;

private:
    std::shared_ptr<NetworkClient> m_client;
};

std::shared_ptr<WebPagePreviewRepository> makeWebPagePreviewRepository(Ref &ref);
inline const Provider<std::shared_ptr<WebPagePreviewRepository>>
    webPagePreviewRepositoryProvider(makeWebPagePreviewRepository);

} // namespace orvat
