/*
 * Checks which measured heights the pool reuses and which it takes again. The fixture's bind
 * callback gives a widget the height held in the int it is handed and counts binds made while that
 * widget is hidden, so the counts show how often an item was measured. The tests call retain()
 * with the list on show, then height(), and compare counts or heights.
 */
#include "app/components/common/paged_list/paged_row_widget_pool.h"

#include <QWidget>
#include <gtest/gtest.h>
#include <map>

namespace orvat {
namespace {

// Items are ints whose value is the row's height; every bind of the measuring
// widget is a measure.
class PagedRowWidgetPoolTest : public ::testing::Test
{
protected:
    QWidget viewport;
    std::map<const void *, int> measures;
    // Declared after viewport and measures, which it points into, so that it is destroyed before
    // them.
    PagedRowWidgetPool pool{[](QWidget *parent) { return new QWidget(parent); },
                            [this](QWidget *widget, const void *item) {
                                const int h = *static_cast<const int *>(item);
                                widget->setFixedHeight(h);
                                if (widget->isHidden())
                                    ++measures[item];
                            },
                            &viewport};
    int items[5] = {10, 20, 30, 40, 50};

    PagedListEntries listOf(std::initializer_list<int> indices)
    {
        PagedListEntries out;
        for (int i : indices)
            out.push_back({QString::number(i), &items[i]});
        return out;
    }

    void measureAll(const PagedListEntries &list)
    {
        // The width stays 300 throughout, so a second measure can't come from a changed width.
        for (const PagedListEntry &entry : list)
            EXPECT_EQ(pool.height(entry.item, 300), *static_cast<const int *>(entry.item));
    }
};

TEST_F(PagedRowWidgetPoolTest, ItemsStillShownKeepTheirMeasuresAndOthersAreMeasuredAgain)
{
    pool.retain(listOf({0, 1, 2}));
    measureAll(listOf({0, 1, 2}));

    // Appended, then one gone from the middle, then back.
    const struct
    {
        const char *name;
        PagedListEntries list;
        std::map<int, int> measuresAfter; // item index -> times measured in all
    } steps[] = {
        {"appended", listOf({0, 1, 2, 3, 4}), {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}},
        {"one gone", listOf({0, 2, 3, 4}), {{0, 1}, {2, 1}, {3, 1}, {4, 1}}},
        {"back again", listOf({0, 1, 2, 3, 4}), {{0, 1}, {1, 2}, {2, 1}, {3, 1}, {4, 1}}},
    };
    // The steps share one pool and the counts add up. Item 1 drops out in the second step, which
    // loses its measure, so its count reaches 2 once it returns.
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        pool.retain(step.list);
        measureAll(step.list);
        for (const auto &[index, times] : step.measuresAfter)
            EXPECT_EQ(measures[&items[index]], times) << "item " << index;
    }
}

TEST_F(PagedRowWidgetPoolTest, AnItemMeasuredBeforeItIsRetainedIsMeasuredAfresh)
{
    pool.retain(listOf({0}));
    EXPECT_EQ(pool.height(&items[1], 300), 20);
    // This list leaves out items[1], so the 20 measured above must not survive it.
    pool.retain(listOf({0}));
    items[1] = 25; // another item at the same place in memory
    EXPECT_EQ(pool.height(&items[1], 300), 25);
}

} // namespace
} // namespace orvat
