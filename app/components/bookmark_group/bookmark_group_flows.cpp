#include "bookmark_group_flows.h"

#include "app/session/session_store.h"
#include "app/stores/bookmark_group/bookmark_group_controller.h"
#include "bookmark_confirmations.h"
#include "framework/routing/router.h"

#include <QPointer>
#include <QWidget>

namespace orvat {

namespace {

QCoro::Task<> leave(QPointer<QWidget> context, QString fallback)
{
    Router *router = context ? Router::of(context) : nullptr;
    if (!router)
        co_return;
    if (!router->canPop()) {
        router->go(fallback);
        co_return;
    }
    auto popping = router->pop();
    co_await std::move(popping);
}

QCoro::Task<std::optional<bool>> runDelete(QPointer<QWidget> context, ProviderContainer *container,
                                           BookmarkGroup group)
{
    const SessionIdentity identity = container->read(sessionIdentityProvider);
    auto asking =
        confirmBookmarkAction(context, QStringLiteral("保留分组"), QStringLiteral("删除分组"),
                              bookmarkGroupDeleteMessage(group),
                              QStringLiteral("删除「") + group.name + QStringLiteral("」？"), true);
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !context || !(container->read(sessionIdentityProvider) == identity))
        co_return std::nullopt;
    auto deleting =
        container->read(bookmarkGroupControllerProvider.notifier()).deleteGroup(group.id);
    const bool deleted = co_await std::move(deleting);
    co_return deleted;
}

} // namespace

QString bookmarkGroupDeleteMessage(const BookmarkGroup &group)
{
    const QString rest = QStringLiteral("组内全部内容会回到「未分组」，仍保留收藏。");
    if (!group.count)
        return rest;
    return QStringLiteral("当前可查看 ") + QString::number(*group.count) + QStringLiteral(" 条。") +
           rest;
}

QCoro::Task<> leaveBookmarkPage(QWidget *context, QString fallback)
{
    return leave(QPointer<QWidget>(context), std::move(fallback));
}

QCoro::Task<std::optional<bool>> deleteBookmarkGroup(QWidget *context, ProviderContainer &container,
                                                     BookmarkGroup group)
{
    return runDelete(QPointer<QWidget>(context), &container, std::move(group));
}

} // namespace orvat
