/*
 * Wraps a PostDetailPage in comments-sheet mode in a bottom sheet and shows it over the calling
 * widget's window. The opener finds the provider container through that widget, so a widget
 * without one opens nothing.
 */
#include "post_comments_sheet.h"

#include "app/components/common/overlay/orvat_bottom_sheet.h"
#include "framework/widgets/provider_scope.h"
#include "post_detail_page.h"

#include <QPointer>

namespace orvat {

namespace {

constexpr qreal kSheetHeight = 0.9;

QCoro::Task<> showSheet(QWidget *context, FeedPost post)
{
    QPointer<QWidget> alive(context);
    ProviderContainer *container = alive ? ProviderScope::containerOf(alive.data()) : nullptr;
    if (!container)
        co_return;
    OrvatBottomSheet *sheet = makePostCommentsSheet(*container, post.id);
    const QWidget *at = alive.data();
    co_await showOrvatBottomSheet(at, sheet);
}

} // namespace

OrvatBottomSheet *makePostCommentsSheet(ProviderContainer &container, qint64 postId)
{
    // The page starts without a parent and goes straight into the sheet. The nullopt means there
    // is no linked comment to scroll to.
    auto *page =
        new PostDetailPage(container, postId, std::nullopt, PostDetailPage::Mode::commentsSheet);
    auto *sheet = new OrvatBottomSheet(page);
    sheet->setObjectName(QStringLiteral("post_comments_bottom_sheet"));
    sheet->setMaxHeightFraction(kSheetHeight);
    QPointer<OrvatBottomSheet> guard(sheet);
    // The page only signals that it wants to close; the sheet does the closing.
    QObject::connect(page, &PostDetailPage::closeRequested, sheet, [guard] {
        if (guard)
            guard->close();
    });
    return sheet;
}

QCoro::Task<> openPostCommentsSheet(QWidget *context, FeedPost post)
{
    return showSheet(context, std::move(post));
}

PostCommentsSheetOpener postCommentsSheetOpener(Ref &)
{
    return openPostCommentsSheet;
}

} // namespace orvat
