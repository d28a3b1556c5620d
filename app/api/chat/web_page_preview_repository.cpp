/*
 * Asks the service for a card of a web page and checks the answer before it reaches the chat.
 * load() passes its arguments to a free coroutine that posts the address, and the client runs
 * decode() on the reply. A page without a preview comes back as an empty optional, while a
 * malformed card is an error.
 */
#include "web_page_preview_repository.h"

#include "app/api/client/network_client_provider.h"
#include "app/core/json/api_decoders.h"
#include "app/models/im/payload/im_display_text.h"

namespace orvat {

namespace {
// The limit itself still passes: a title of 200 code points is accepted, one of 201 throws. Code
// points differ from QString::size(), which counts UTF-16 units: 80 emoji outside the basic plane
// have size 160 and still fit a limit of 80.
QString limitedText(const Json &object, const char *key, qsizetype limit)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        throw FormatException(QStringLiteral("Invalid web preview"));
    const QString text = toQString(it->get<std::string>());
    if (codePointCount(text) > limit)
        throw FormatException(QStringLiteral("Invalid web preview"));
    return text;
}

// Holds the client by value, so the request can finish after the repository is gone.
QCoro::Task<std::optional<WebPagePreview>> post(std::shared_ptr<NetworkClient> client, QString url,
                                                CancellationToken cancel)
{
    RequestArgs args;
    Json body = Json::object();
    body["url"] = toStdString(url);
    args.data = body;
    args.cancelToken = cancel;
    co_return co_await client->post(QStringLiteral("/chat/web-preview"), &WebPagePreview::decode,
                                    std::move(args));
}
} // namespace

std::optional<WebPagePreview> WebPagePreview::decode(const Json &data)
{
    const Json &object = ApiDecoders::object(data);
    const auto status = object.find("status");
    // Tested before the text fields, so a reply with another status may lack them without causing
    // an error.
    if (status == object.end() || !status->is_string() || *status != "available")
        return std::nullopt;
    return WebPagePreview{limitedText(object, "site_name", 80), limitedText(object, "title", 200),
                          limitedText(object, "description", 300)};
}

NetworkWebPagePreviewRepository::NetworkWebPagePreviewRepository(
    std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{}

QCoro::Task<std::optional<WebPagePreview>>
NetworkWebPagePreviewRepository::load(QString url, CancellationToken cancel)
{
    return post(m_client, std::move(url), std::move(cancel));
}

std::shared_ptr<WebPagePreviewRepository> makeWebPagePreviewRepository(Ref &ref)
{
    return std::make_shared<NetworkWebPagePreviewRepository>(ref.watch(networkClientProvider));
}

} // namespace orvat
