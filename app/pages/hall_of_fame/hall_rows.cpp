/*
 * Turns the state of one category into the flat list of rows that a pooled list shows. hallRows()
 * settles the cases in order: no state yet, a first page not loaded, no creators, and last the
 * ranked cards. The gaps at the list's ends and between cards are stored in the rows themselves,
 * so row heights add up without separate spacers.
 */
#include "hall_rows.h"

#include "app/models/creator/creator_summary.h"
#include "app/viewmodels/creator/hall_of_fame_view_model.h"
#include "hall_status_blocks.h"

namespace orvat {

namespace {

constexpr int kListTop = 14;
constexpr int kListBottom = 28;
constexpr int kSkeletonBottom = 24;
constexpr int kCardGap = 8;

std::vector<HallRow> skeletons()
{
    std::vector<HallRow> rows;
    for (int i = 0; i < HallSkeletonColumn::count; ++i) {
        HallRow row;
        row.kind = HallRow::Kind::skeleton;
        row.key = QStringLiteral("skeleton-%1").arg(i);
        row.top = i == 0 ? kListTop : 0;
        row.bottom = i == HallSkeletonColumn::count - 1 ? kSkeletonBottom : 0;
        rows.push_back(std::move(row));
    }
    return rows;
}

HallRow block(HallRow::Kind kind, const QString &key, int fillHeight)
{
    HallRow row;
    row.kind = kind;
    row.key = key;
    row.fillHeight = fillHeight;
    return row;
}

} // namespace

std::vector<HallRow> hallRows(const HallRowsInput &input)
{
    const HallOfFameState *tab = input.tab;
    if (!tab) {
        if (input.viewModelError)
            return {block(HallRow::Kind::error, QStringLiteral("error"), input.fillHeight)};
        return skeletons();
    }
    if (!tab->loaded) {
        if (tab->isRefreshing)
            return skeletons();
        // Neither loaded nor refreshing is taken as a failed first page.
        return {block(HallRow::Kind::error, QStringLiteral("error"), input.fillHeight)};
    }
    if (tab->items.isEmpty())
        return {block(HallRow::Kind::empty, QStringLiteral("empty"), input.fillHeight)};

    std::vector<HallRow> rows;
    rows.reserve(size_t(tab->items.size()) + 1);
    const HomeCreatorSort sort = tab->selection.sort;
    int rank = 0;
    for (const CreatorSummary &creator : tab->items) {
        ++rank;
        HallRow row;
        row.kind = HallRow::Kind::card;
        row.key = QStringLiteral("card-%1").arg(creator.id);
        // The rank counts from 1 in list order; the first card takes the list's 14 and later ones
        // the 8 of a card gap.
        row.top = rank == 1 ? kListTop : kCardGap;
        const HallSummary *summary = input.summaryOf ? input.summaryOf(creator.id) : nullptr;
        row.card = hallRankingCardContent(rank, creator, sort, summary, input.now);
        // nameOf replaces the name that hallRankingCardContent() put in, so it has to run after
        // row.card is set.
        if (input.nameOf)
            row.card.name = input.nameOf(creator);
        rows.push_back(std::move(row));
    }
    if (tab->isLoadingMore) {
        HallRow more;
        more.kind = HallRow::Kind::loadingMore;
        more.key = QStringLiteral("more");
        more.top = kCardGap;
        more.bottom = kListBottom;
        rows.push_back(std::move(more));
    } else {
        // back() needs a row to exist, and the return for empty items above ensures it; with a
        // spinner row the bottom gap goes there instead.
        rows.back().bottom = kListBottom;
    }
    return rows;
}

} // namespace orvat
