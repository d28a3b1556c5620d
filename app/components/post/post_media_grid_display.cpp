/*
 * Turns what is known of a post's images, the state of its media request and a little surrounding
 * context into a plain description of what the grid draws. postMediaGridDisplay first settles two
 * early exits, a post without content and the lone unavailable button, then handles pending,
 * failed and loaded results in turn. Cells come from the post's own addresses after certain
 * failures and from the loaded set after a success. Nothing is kept between calls, so the caller
 * must ask again when any input changes.
 */
#include "post_media_grid_display.h"

#include "app/core/errors/api_exception.h"
#include "app/utils/image_urls.h"
#include "post_media_grid_layout.h"

#include <algorithm>

namespace orvat {

namespace {

enum class FailureShow { Nothing, PostOwnImages, UnavailableOnly };

// The stored exception is rethrown so that its type can be matched. A missing status becomes 0,
// which matches none of the status tests and leaves the decision to the exception type.
FailureShow failureShow(const std::exception_ptr &error)
{
    if (!error)
        return FailureShow::Nothing;
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &e) {
        const int status = e.statusCode().value_or(0);
        // Checked first: a 401 without a usable code comes as a server failure.
        if (status == 401 || status == 403)
            return FailureShow::UnavailableOnly;
        if (status == 404 || status == 405 || e.type() == ApiExceptionType::connection ||
            e.type() == ApiExceptionType::timeout || e.type() == ApiExceptionType::server)
            return FailureShow::PostOwnImages;
    } catch (...) {
        // Not a service answer: the post shows no failure of its own.
    }
    return FailureShow::Nothing;
}

// A count of zero or less becomes "unknown".
std::optional<int> positive(std::optional<int> count)
{
    return count && *count > 0 ? count : std::nullopt;
}

// Blank addresses are skipped without using up one of the two places: " ", a, b, c gives a and b.
// The cover stands in only when no address is left.
QList<PostMediaGridCell> postOwnCells(const PostMediaGridInput &input)
{
    QStringList urls;
    for (const QString &url : input.assetUrls) {
        if (!url.trimmed().isEmpty())
            urls.append(url.trimmed());
        if (urls.size() == 2)
            break;
    }
    if (urls.isEmpty() && !input.coverUrl.trimmed().isEmpty())
        urls.append(input.coverUrl.trimmed());
    QList<PostMediaGridCell> cells;
    for (const QString &url : urls) {
        const QString original = originalOssStyleImageUrl(url);
        cells.append({url, original, original});
    }
    return cells;
}

// Images without a display address are skipped before the limit is tested, so the cells can be
// fewer than the set's images but never more than nine.
QList<PostMediaGridCell> setCells(const PostMediaSet &set)
{
    QList<PostMediaGridCell> cells;
    for (const PostMedia &media : set.images) {
        const QString grid = media.displayUrl();
        if (grid.isEmpty())
            continue;
        const QString original = originalOssStyleImageUrl(grid);
        cells.append(
            {grid, original, firstNonBlankImageUrl({media.previewUrl, media.downloadUrl, original})});
        if (cells.size() == PostMediaGridMetrics::maxCells)
            break;
    }
    return cells;
}

// An incomplete set with 5 images reads "图片未完整加载 · 共5张，点击重试". The total is tested again because a
// set's imageTotal does not pass through positive().
QString statusText(bool compatibilityMode, std::optional<int> total)
{
    QString text = compatibilityMode ? QStringLiteral("兼容显示") : QStringLiteral("图片未完整加载");
    if (total && *total > 0)
        text += QStringLiteral(" · 共%1张").arg(*total);
    return text + QStringLiteral("，点击重试");
}

} // namespace

PostMediaGridDisplay postMediaGridDisplay(const PostMediaGridInput &input,
                                          const PostMediaGridResult &result,
                                          const PostMediaGridContext &context)
{
    PostMediaGridDisplay display;
    if (!hasPostMediaContent(input))
        return display;
    const FailureShow failure = result.state == PostMediaGridResult::State::Failed
                                    ? failureShow(result.error)
                                    : FailureShow::Nothing;
    // The mark wins over every state, a loaded result included.
    if (context.markedUnavailable || failure == FailureShow::UnavailableOnly) {
        display.unavailableOnly = true;
        return display;
    }
    switch (result.state) {
    case PostMediaGridResult::State::Pending: {
        // A known count wins over the number of cells shown last time. A count of 12 draws 9
        // placeholders while the total stays 12.
        const int wanted = input.assetCount.value_or(0) > 0 ? *input.assetCount
                                                            : context.lastShownCount;
        display.placeholders = std::clamp(wanted, 0, PostMediaGridMetrics::maxCells);
        display.total = positive(input.assetCount);
        // With no placeholder to draw, this text is all that keeps the display from being empty.
        if (display.placeholders == 0)
            display.statusText = QStringLiteral("图片加载中…");
        return display;
    }
    case PostMediaGridResult::State::Failed:
        // Other failures leave the cells empty and show just the status line that retries.
        if (failure == FailureShow::PostOwnImages)
            display.cells = postOwnCells(input);
        display.total = positive(input.assetCount);
        display.statusText = statusText(context.compatibilityMode, display.total);
        display.statusTappable = true;
        return display;
    case PostMediaGridResult::State::Loaded:
        break;
    }
    if (!result.set || !result.set->available)
        return display;
    const PostMediaSet &set = *result.set;
    display.cells = setCells(set);
    // A complete set counts all its images, also those without a cell: 12 images give 9 cells and
    // a total of 12.
    if (set.complete)
        display.total = int(set.images.size());
    else if (set.imageTotal)
        display.total = set.imageTotal;
    else
        display.total = positive(input.assetCount);
    if (!set.complete) {
        display.statusText = statusText(context.compatibilityMode, display.total);
        display.statusTappable = true;
    }
    return display;
}

// The position counts from zero: 0 with a total of 9 reads "查看第1张图片，共9张".
QString postMediaCellAccessibleName(int position, std::optional<int> total)
{
    QString name = QStringLiteral("查看第%1张图片").arg(position + 1);
    if (total)
        name += QStringLiteral("，共%1张").arg(*total);
    return name;
}

} // namespace orvat
