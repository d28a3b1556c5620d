#pragma once

#include "app/api/client/network_client_provider.h"

namespace orvat {

// Asks for the second comment presentation on the GET paths of
// CommentPresentationPolicy (the query "comment_presentation=v2", also part
// of the display cache's key) and requires the service to confirm it: a
// successful reply without `data.comment_presentation` "v2" fails with
// "当前服务版本暂不支持评论展示规则，请稍后重试". A Reply-stage interceptor, so
// the check sees the reply after token recovery, as the caller would.
class CommentPresentationInterceptor final : public Interceptor
{
public:
    void onPrepare(HttpRequest &request) override;
    QCoro::Task<ResponseAction> onResponse(HttpResponse response) override;
};

// The interceptor as the app's HTTP client takes it.
AreaInterceptor commentPresentationInterceptor();

} // namespace orvat
