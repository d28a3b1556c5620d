#pragma once

#include "hall_ranking_card.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace orvat {

struct HallOfFameState;

// One row of a category's list. The status blocks (skeletons, the initial
// error, the empty text, the spinner of a further page) are rows too, so a
// category is one pooled list.
struct HallRow
{
    enum class Kind { skeleton, error, empty, card, loadingMore };

    Kind kind = Kind::card;
    QString key;
    // Space above and below inside the row: the list's 14 on top and 28 at
    // the bottom, 8 between cards.
    int top = 0;
    int bottom = 0;
    // The free height the error and empty blocks fill.
    int fillHeight = 0;
    HallRankingCardContent card;

    friend bool operator==(const HallRow &, const HallRow &) = default;
};

struct HallRowsInput
{
    // The tab's state, or none before the view model has one for it.
    const HallOfFameState *tab = nullptr;
    bool viewModelError = false;
    int fillHeight = 0;
    QDateTime now;
    // The summary of a creator, or null.
    std::function<const HallSummary *(qint64 creatorId)> summaryOf;
    // The name a creator shows (a friend's remark wins).
    std::function<QString(const CreatorSummary &)> nameOf;
};

// The rows of a category: five skeletons while a first page loads, the
// initial error when it failed, the empty text when it has no creators,
// else the ranking cards (and a spinner row while a further page loads).
std::vector<HallRow> hallRows(const HallRowsInput &input);

} // namespace orvat
