/*
 * Turns a list state into the rows to show, without changing the state. The items come first,
 * followed by at most one extra row, chosen in the order failure, empty list, footer.
 */
#include "managed_comment_rows.h"

namespace orvat {

QString managedContentLabel(ManagedContentKind kind)
{
    return kind == ManagedContentKind::post ? QStringLiteral("帖子") : QStringLiteral("评论");
}

std::vector<ManagedCommentRow> managedCommentRows(const CreatorCommentsState &state,
                                                  const ManagedCommentRowsContext &context)
{
    const QString label = managedContentLabel(context.kind);
    std::vector<ManagedCommentRow> rows;
    rows.reserve(size_t(state.items.size()) + 1);
    // Loading or processing switches off the action on every item, not just on the one being
    // processed.
    const bool idle = !state.loading && !state.processing;
    for (const ManagedComment &item : state.items) {
        ManagedCommentRow row;
        // The type is part of the key so that items of different types with the same id stay
        // apart, and the prefix keeps them clear of "error", "status" and "more".
        row.key =
            QStringLiteral("item:") + item.targetType + QLatin1Char(':') + QString::number(item.id);
        row.item = item;
        row.label = label;
        row.own = context.signedInUserId && item.userId == context.signedInUserId;
        row.actionEnabled = idle && (row.own || context.canHide);
        rows.push_back(std::move(row));
    }
    // A failure takes the footer's place: 20 items with an error give 21 rows, the last offering
    // "重试" even if more pages remain.
    if (state.error) {
        ManagedCommentRow row;
        row.key = QStringLiteral("error");
        row.kind = ManagedCommentRow::Kind::message;
        row.text = *state.error;
        row.retry = true;
        rows.push_back(std::move(row));
        return rows;
    }
    if (state.items.isEmpty()) {
        ManagedCommentRow row;
        row.key = QStringLiteral("status");
        if (state.loading) {
            row.kind = ManagedCommentRow::Kind::loading;
        } else {
            row.kind = ManagedCommentRow::Kind::message;
            row.text = QStringLiteral("暂无") + label + QStringLiteral("记录");
        }
        rows.push_back(std::move(row));
        return rows;
    }
    if (state.loading || state.hasMore) {
        ManagedCommentRow row;
        row.key = QStringLiteral("more");
        row.kind = ManagedCommentRow::Kind::more;
        row.busy = state.loading;
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace orvat
