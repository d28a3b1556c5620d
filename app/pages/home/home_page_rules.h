#pragma once

#include "app/models/home/home_content.h"

#include <QList>
#include <QString>
#include <exception>
#include <optional>

namespace orvat {

struct HomeRefreshStatus;

// The tabs shown: the content's categories, or the single "推荐" while there
// is no content or it has none.
QList<HomeCategory> homeShownCategories(const HomeViewState *state);
// The selected tab, clamped into `count` tabs (0 without a state).
int homeShownCategoryIndex(const HomeViewState *state, int count);
// Banners, operations, featured creators and posts all empty (the tabs do
// not count).
bool isHomeContentEmpty(const HomeContent &content);
// The state card's title for a first load that failed.
QString homeErrorTitle(const std::exception_ptr &error);

// What the entry section shows above the banners.
struct HomeEntryShape
{
    std::optional<QString> notice;
    // The failure card's title, only while there is no content at all.
    std::optional<QString> errorTitle;
    bool emptyCard = false;
    bool refreshing = false;
};

HomeEntryShape homeEntryShape(const HomeViewState *state, const std::exception_ptr &error,
                              const HomeRefreshStatus &status);

// Where a banner or a category operation leads.
struct HomeOperationTarget
{
    enum class Kind { none, push, link };

    Kind kind = Kind::none;
    QString location;             // push
    std::optional<QString> link;  // link: what the banner opener is asked to open

    friend bool operator==(const HomeOperationTarget &, const HomeOperationTarget &) = default;
};

HomeOperationTarget homeOperationTarget(const HomeBanner &banner);

} // namespace orvat
