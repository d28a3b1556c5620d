#pragma once

#include "app/viewmodels/creator_content/creator_comments_view_model.h"

#include <QString>
#include <vector>

namespace orvat {

// Which list a page shows: posts ("帖子") or comments ("评论").
enum class ManagedContentKind { post, comment };

QString managedContentLabel(ManagedContentKind kind);

// One row of a managed list: an item card, what stands in for the list
// (spinner, a line with or without "重试"), or the footer (a spinner while
// the next page loads, else "加载更多").
struct ManagedCommentRow
{
    enum class Kind { item, loading, message, more };

    QString key;
    Kind kind = Kind::item;
    ManagedComment item;
    QString label; // "帖子" or "评论"
    bool own = false;
    bool actionEnabled = false;
    QString text;
    bool retry = false;
    bool busy = false;

    friend bool operator==(const ManagedCommentRow &, const ManagedCommentRow &) = default;
};

struct ManagedCommentRowsContext
{
    ManagedContentKind kind = ManagedContentKind::comment;
    std::optional<qint64> signedInUserId;
    bool canHide = false;
};

// The rows for a state: the items, then the failure line with "重试" or the
// footer; in place of an empty list the spinner, the failure or "暂无…记录".
std::vector<ManagedCommentRow> managedCommentRows(const CreatorCommentsState &state,
                                                  const ManagedCommentRowsContext &context);

} // namespace orvat
