#pragma once

#include "app/components/search/search_result_cards.h"
#include "app/models/community/community_summary.h"
#include "app/viewmodels/search/search_results_tab_state.h"

#include <QString>
#include <functional>
#include <vector>

namespace orvat {

// One row of a results tab. The status texts, the section headers and the
// footer are rows too, so a tab is one pooled list.
struct SearchRow
{
    enum class Kind {
        spinner,        // the first load
        message,        // a centred text, with "重新加载" when `retry`
        refreshFailure, // "刷新失败，点击重试"
        section,        // "相关UP主" (with "查看全部") or "精彩内容"
        gap,
        creator,
        content,
        community,
        footer,
    };

    Kind kind = Kind::message;
    QString key;
    QString text;
    bool retry = false;
    bool enabled = true;
    bool showAll = false;
    // The free height a status row fills.
    int fillHeight = 0;
    SearchCreatorCardContent creator;
    SearchContentCardContent content;
    CommunitySummary community;
    bool joining = false;
    SearchResultsTabState::Footer footer = SearchResultsTabState::Footer::end;
    // The height the row in view last asked for, at that width.
    int measuredWidth = 0;
    int measuredHeight = 0;

    friend bool operator==(const SearchRow &, const SearchRow &) = default;
};

struct SearchRowsInput
{
    const SearchResultsTabState *state = nullptr;
    int fillHeight = 0;
    std::function<QString(const CreatorSummary &)> creatorName;
    std::function<QString(const FeedPost &)> authorName;
};

// The rows of a tab in the order the page shows them.
std::vector<SearchRow> searchRows(const SearchRowsInput &input);

} // namespace orvat
