/*
 * Answers two lookups from data the world already holds: what a share token opens, and the preview
 * of a web address. Both first check the form of the input and then look it up. They differ on a
 * miss: an unknown token is an error, while an unknown page is a normal reply with status
 * "unavailable".
 */
#include "http/endpoint_context.h"
#include "http/json_body.h"
#include "share_presentation_json.h"

#include <QRegularExpression>
#include <QUrl>

namespace orvat::standin {

namespace {
constexpr qsizetype kLongestPreviewUrl = 2048;

// The 32 random bytes behind a token are 256 bits, which at 6 bits a character take 43 characters
// without padding. Changing the token size means changing this pattern too. The static compiles it
// once.
const QRegularExpression &shareTokenPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{43}$"));
    return pattern;
}

class ShareRoutes
{
public:
    explicit ShareRoutes(EndpointContext &context)
        : m(context)
    {}

    // The public resolver: anyone holding the link may see what it opens.
    Reply resolve(const RouteContext &route)
    {
        const QString token = route.params.value(0);
        // A malformed token is an invalid parameter and never reaches the store; a well-formed one
        // that is unknown is not found.
        if (!shareTokenPattern().match(token).hasMatch())
            throw ApiError::invalidParameter(QStringLiteral("分享链接无效"));
        const auto share = m.world.shares.byToken(token);
        if (!share)
            throw ApiError::notFound(QStringLiteral("分享内容不存在或已失效"));
        OrderedJson data = OrderedJson::object();
        data["status"] = toStdString(share->status);
        // A link that is no longer available gives its status and nothing about its target.
        if (share->status != QLatin1String("available"))
            return Reply::data(data);
        data["disclosure_mode"] = toStdString(share->disclosureMode);
        data["app_target"] = shareTargetJson(*share);
        data["presentation"] = sharePresentationJson(*share);
        return Reply::data(data);
    }

    // The previewer never fetches: it answers from the pages it holds.
    Reply webPreview(const RouteContext &route)
    {
        const Json body = jsonObjectBody(route.request);
        // Together with the required url field below, a size of one means that url is the only
        // key.
        if (body.size() != 1)
            throw ApiError::invalidParameter(QStringLiteral("该接口只接受 url 参数"));
        const QString address = Fields(body).text("url", kLongestPreviewUrl);
        const QUrl url(address, QUrl::StrictMode);
        const QString scheme = url.scheme();
        if (!url.isValid() ||
            (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
            url.host().isEmpty() || !url.userInfo().isEmpty())
            throw ApiError::invalidParameter(QStringLiteral("链接无效"));
        OrderedJson data = OrderedJson::object();
        // The lookup uses the address as sent, not the parsed form.
        const auto page = m.world.webPages.byUrl(address);
        if (!page) {
            data["status"] = "unavailable";
            return Reply::data(data);
        }
        data["status"] = "available";
        data["site_name"] = toStdString(page->siteName);
        data["title"] = toStdString(page->title);
        data["description"] = toStdString(page->description);
        return Reply::data(data);
    }

private:
    EndpointContext &m;
};
} // namespace

void addShareRoutes(Router &router, EndpointContext &context)
{
    // Both handlers hold a share of the one object, which keeps it alive as long as either is
    // registered. The context inside is only a reference and must live longer.
    auto routes = std::make_shared<ShareRoutes>(context);
    router.add("GET", QStringLiteral("/api/public/v1/shares/{token}"), Access::Public,
               [routes](const RouteContext &r) { return routes->resolve(r); });
    router.add("POST", QStringLiteral("/api/v1/chat/web-preview"), Access::SignedIn,
               [routes](const RouteContext &r) { return routes->webPreview(r); });
}

} // namespace orvat::standin
