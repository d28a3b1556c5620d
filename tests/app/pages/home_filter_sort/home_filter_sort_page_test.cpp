// The filter and sort page in a routed window: what it shows for the hall and
// for everyone else, how presets and typing meet, what it answers on
// "确认筛选" and on back, and how its grids and footer fit the space.
#include "app/components/common/bars/orvat_secondary_app_bar.h"
#include "app/pages/home_filter_sort/filter_option_grid.h"
#include "app/pages/home_filter_sort/home_filter_sort_page.h"
#include "app/pages/home_filter_sort/sort_option_row.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/app/pages/support/routed_page_screen.h"
#include "tests/support/task_probe.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace orvat::test {
namespace {

const QString kCatalogue = QStringLiteral("/api/v1/interest-categories");
const QString kRoute = QStringLiteral("/home/filter-sort");

// The codes become part of the chips' object names, as in home-filter-category-food, and the
// interests get the ids 101 to 103 as strings. With the page's own "全部" chip these three make the
// four labels the screen waits for.
nlohmann::json catalogue()
{
    nlohmann::json categories = nlohmann::json::array();
    int id = 100;
    for (const auto &[code, name] : {std::pair{"outing", "出游陪伴"}, std::pair{"food", "美食探店"},
                                     std::pair{"games", "游戏动漫"}}) {
        ++id;
        categories.push_back({{"code", code},
                              {"name", name},
                              {"interests", {{{"id", std::to_string(id)}, {"name", "兴趣"}}}}});
    }
    return categories;
}

// Registers the catalogue's answer, builds the window, pushes the page and keeps the push as a
// task, since that task finishes with whatever the page answers when it closes. Constructing one
// leaves the page open and, when the catalogue loads, its final chips in place, so tests can look
// widgets up at once.
class FilterScreen : public RoutedPageScreen
{
public:
    FilterScreen(std::optional<HomeCreatorFilterSelection> initial, bool catalogueLoads = true,
                 QSize size = QSize(390, 760))
    {
        if (catalogueLoads)
            server.on("GET", kCatalogue, FakeReply::envelope(catalogue()));
        else
            server.on("GET", kCatalogue, FakeReply::raw(500));
        build(
            {},
            [](ProviderContainer &c) {
                return std::vector<RouteEntry>{
                    Route{.path = kRoute, .builder = [&c](const RouteState &state) {
                              const auto *selection = state.extraAs<HomeCreatorFilterSelection>();
                              return new HomeFilterSortPage(c, selection ? std::optional(*selection)
                                                                         : std::nullopt);
                          }}};
            },
            size);
        std::any extra;
        if (initial)
            extra = *initial;
        // Kept and not awaited: the push completes only when the page closes, and closedWith()
        // reads the result then.
        pushing = std::make_unique<TaskProbe<std::any>>(router().push(kRoute, extra));
        settle();
        EXPECT_TRUE(waitFor([&] { return page() != nullptr; }));
        // The arriving catalogue replaces the first chips, so a chip looked up earlier could be
        // one about to be deleted. When the load fails there are no four labels to wait for.
        if (catalogueLoads) {
            EXPECT_TRUE(waitFor([&] { return page()->categoryLabels().size() == 4; }));
        }
    }

    HomeFilterSortPage *page() const { return RoutedPageScreen::page<HomeFilterSortPage>(); }
    template <typename W> W *find(const QString &name) { return window().findChild<W *>(name); }
    SortOptionRow *sortRow(const char *key)
    {
        return find<SortOptionRow>(QStringLiteral("home-filter-sort-") + QString::fromLatin1(key));
    }
    // The shown chip: one the catalogue's arrival replaced waits for deletion.
    FilterOptionButton *option(const QString &name)
    {
        for (FilterOptionButton *button : window().findChildren<FilterOptionButton *>(name))
            if (button->isVisible())
                return button;
        return nullptr;
    }
    void tap(QWidget *widget)
    {
        // A failed assertion here ends only this helper; the calling test carries on.
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        settle();
    }
    // Keys are added to what the field already holds, without clearing it first. An empty text
    // sends no keys and leaves the field alone.
    void type(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        QTest::keyClicks(edit, text);
        settle();
    }
    // The value the page closed with, once it closed.
    std::any closedWith()
    {
        // An empty result has two meanings, a page that closed without answering or one that did
        // not close in time; this expectation fails only in the second case.
        EXPECT_TRUE(waitFor([&] { return pushing->done(); }));
        return pushing->done() ? pushing->value() : std::any();
    }

    std::unique_ptr<TaskProbe<std::any>> pushing;
};

HomeCreatorFilterSelection fromHall(HomeCreatorSort sort = HomeCreatorSort::comprehensive)
{
    HomeCreatorFilterSelection selection;
    selection.fromHall = true;
    selection.sort = sort;
    return selection;
}

QStringList sortLabels(FilterScreen &screen)
{
    QStringList labels;
    for (const char *key : {"comprehensive", "followers", "posts", "recent-activity"})
        labels << screen.sortRow(key)->text();
    return labels;
}

TEST(HomeFilterSortPage, TheHallGetsItsWordingAndNoteEveryoneElseThePlainOnes)
{
    struct Case
    {
        std::optional<HomeCreatorFilterSelection> initial;
        QStringList labels;
        bool note;
    };
    // The expected texts differ in the first and last rows only; the two in the middle are the
    // same for both audiences.
    const Case cases[] = {
        {fromHall(), {"综合推荐", "粉丝数从高到低", "作品数从多到少", "最近更新优先"}, true},
        {std::nullopt, {"综合排序", "粉丝数从高到低", "作品数从多到少", "最近活跃优先"}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.note);
        FilterScreen screen(c.initial);
        EXPECT_EQ(sortLabels(screen), c.labels);
        EXPECT_EQ(screen.find<QLabel>(QStringLiteral("home-filter-hall-note")) != nullptr, c.note);
        EXPECT_TRUE(screen.sortRow("comprehensive")->isChecked());
        EXPECT_TRUE(screen.page()->minimumEdit()->text().isEmpty());
        EXPECT_TRUE(screen.page()->maximumEdit()->text().isEmpty());
        EXPECT_TRUE(screen.option(QStringLiteral("home-filter-category-all"))->isSelected());
        EXPECT_EQ(screen.page()->categoryLabels(),
                  (QStringList{"全部", "出游陪伴", "美食探店", "游戏动漫"}));
        saveSnapshots(screen.window(), c.note ? QStringLiteral("home_filter_sort_from_hall")
                                              : QStringLiteral("home_filter_sort_plain"));
    }
}

TEST(HomeFilterSortPage, ItStartsFromTheSelectionTheRouteBrings)
{
    HomeCreatorFilterSelection initial = fromHall(HomeCreatorSort::posts);
    initial.category = QStringLiteral("food");
    initial.minimumFollowers = 1000;
    // Zero is a real upper bound and must show as "0", not as an empty field. The range is also
    // upside down, 1000 to 0, and the page is expected to show it as given.
    initial.maximumFollowers = 0;
    FilterScreen screen(initial);
    EXPECT_TRUE(screen.sortRow("posts")->isChecked());
    EXPECT_FALSE(screen.sortRow("comprehensive")->isChecked());
    EXPECT_TRUE(screen.option(QStringLiteral("home-filter-category-food"))->isSelected());
    EXPECT_FALSE(screen.option(QStringLiteral("home-filter-category-all"))->isSelected());
    EXPECT_EQ(screen.page()->minimumEdit()->text(), QStringLiteral("1000"));
    EXPECT_EQ(screen.page()->maximumEdit()->text(), QStringLiteral("0"));
    EXPECT_FALSE(screen.page()->selectedPreset().has_value());
}

TEST(HomeFilterSortPage, APresetOverwritesTheRangeAndTypingDropsIt)
{
    FilterScreen screen(fromHall());
    QLineEdit *minimum = screen.page()->minimumEdit();
    QLineEdit *maximum = screen.page()->maximumEdit();
    // The field drops the a and the - as they are typed, so 2, 0 and 0 remain. The 200 also gives
    // the preset below something to overwrite.
    screen.type(maximum, QStringLiteral("2a0-0"));
    EXPECT_EQ(maximum->text(), QStringLiteral("200")) << "digits only";

    FilterOptionButton *preset = screen.option(QStringLiteral("home-filter-preset-50000"));
    screen.tap(preset);
    EXPECT_EQ(minimum->text(), QStringLiteral("50000"));
    EXPECT_TRUE(maximum->text().isEmpty());
    EXPECT_TRUE(preset->isSelected());
    // selectedPreset() is a position, not an amount: counted from zero through 1000, 10000 and
    // 50000, this one is 2.
    EXPECT_EQ(screen.page()->selectedPreset(), 2);
    EXPECT_FALSE(screen.option(QStringLiteral("home-filter-preset-10000"))->isSelected());

    // Typing in either field ends the preset, but the minimum it filled in stays. Further down the
    // typed 1 lands behind the preset's 10000, which makes 100001.
    screen.type(maximum, QStringLiteral("9"));
    EXPECT_FALSE(preset->isSelected());
    EXPECT_FALSE(screen.page()->selectedPreset().has_value());
    EXPECT_EQ(minimum->text(), QStringLiteral("50000"));

    screen.tap(screen.option(QStringLiteral("home-filter-preset-10000")));
    screen.type(minimum, QStringLiteral("1"));
    EXPECT_FALSE(screen.page()->selectedPreset().has_value());
    EXPECT_EQ(minimum->text(), QStringLiteral("100001"));
}

TEST(HomeFilterSortPage, ConfirmingAnswersTheChoicesNotFromTheHall)
{
    struct Case
    {
        const char *minimum;
        const char *maximum;
        std::optional<qint64> low;
        std::optional<qint64> high;
    };
    // An empty field means no bound, whereas "0" is a bound of zero. Twenty nines do not fit a
    // qint64, whose largest value is 9223372036854775807, so that minimum drops out while the 5
    // beside it still counts.
    const Case cases[] = {
        {"", "", std::nullopt, std::nullopt},
        {"10000", "", 10000, std::nullopt},
        {"", "0", std::nullopt, 0},
        // Past what a count holds: no bound, the service is not asked to guess.
        {"99999999999999999999", "5", std::nullopt, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.minimum);
        FilterScreen screen(fromHall());
        screen.tap(screen.sortRow("recent-activity"));
        screen.tap(screen.option(QStringLiteral("home-filter-category-games")));
        screen.type(screen.page()->minimumEdit(), QString::fromLatin1(c.minimum));
        screen.type(screen.page()->maximumEdit(), QString::fromLatin1(c.maximum));
        screen.tap(screen.find<QPushButton>(QStringLiteral("home-filter-confirm")));

        const std::any value = screen.closedWith();
        // The pointer form of any_cast gives null for an empty or differently typed value, so the
        // assertion can report it instead of an exception ending the test. The result points into
        // value, which has to stay alive for the checks below.
        const auto *selection = std::any_cast<HomeCreatorFilterSelection>(&value);
        ASSERT_NE(selection, nullptr);
        // The page was opened from the hall, yet its answer does not carry that flag on.
        EXPECT_FALSE(selection->fromHall);
        EXPECT_EQ(selection->sort, HomeCreatorSort::recentActivity);
        EXPECT_EQ(selection->category, QStringLiteral("games"));
        EXPECT_EQ(selection->minimumFollowers, c.low);
        EXPECT_EQ(selection->maximumFollowers, c.high);
    }
}

TEST(HomeFilterSortPage, BackAnswersNothingWhateverWasChosen)
{
    FilterScreen screen(fromHall());
    // Choices are changed first, so an empty answer shows that back throws them away and not
    // merely that there was nothing to send.
    screen.tap(screen.sortRow("followers"));
    screen.type(screen.page()->minimumEdit(), QStringLiteral("5"));
    auto *bar = screen.page()->findChild<OrvatSecondaryAppBar *>();
    ASSERT_NE(bar, nullptr);
    screen.tap(bar->backButton());
    const std::any value = screen.closedWith();
    EXPECT_FALSE(value.has_value());
}

TEST(HomeFilterSortPage, ChipsSelectOneCategoryAndResetClearsEverything)
{
    FilterScreen screen(fromHall());
    FilterOptionButton *food = screen.option(QStringLiteral("home-filter-category-food"));
    FilterOptionButton *all = screen.option(QStringLiteral("home-filter-category-all"));
    screen.tap(food);
    EXPECT_TRUE(food->isSelected());
    EXPECT_FALSE(all->isSelected());
    EXPECT_EQ(screen.page()->category(), QStringLiteral("food"));
    // Deselecting is every category again.
    screen.tap(food);
    EXPECT_FALSE(food->isSelected());
    EXPECT_TRUE(all->isSelected());
    EXPECT_EQ(screen.page()->category(), std::nullopt);

    // Moves the category, the sort and both bounds off their defaults, so the reset has something
    // to undo in each. The preset sets the minimum to 1000 and the typed 20 then sets the maximum.
    screen.tap(food);
    screen.tap(screen.sortRow("posts"));
    screen.tap(screen.option(QStringLiteral("home-filter-preset-1000")));
    screen.type(screen.page()->maximumEdit(), QStringLiteral("20"));
    screen.tap(screen.find<QAbstractButton>(QStringLiteral("home-filter-reset")));
    const HomeCreatorFilterSelection cleared = screen.page()->selection();
    EXPECT_EQ(cleared, HomeCreatorFilterSelection{});
    EXPECT_TRUE(screen.sortRow("comprehensive")->isChecked());
    EXPECT_TRUE(all->isSelected());
    EXPECT_FALSE(screen.page()->selectedPreset().has_value());
}

TEST(HomeFilterSortPage, WithoutTheCatalogueOnlyAllIsOfferedAndTheRestWorks)
{
    FilterScreen screen(std::nullopt, false);
    // The catalogue's chips are also absent before it has been asked for, so the check waits until
    // the request was made and then lets the 500 reach the page. The count may exceed one if the
    // request is repeated.
    ASSERT_TRUE(screen.waitFor([&] { return screen.server.count("GET", kCatalogue) >= 1; }));
    screen.settle();
    EXPECT_EQ(screen.page()->categoryLabels(), QStringList{QStringLiteral("全部")});
    screen.tap(screen.option(QStringLiteral("home-filter-preset-100000")));
    screen.tap(screen.find<QPushButton>(QStringLiteral("home-filter-confirm")));
    const std::any value = screen.closedWith();
    ASSERT_NE(std::any_cast<HomeCreatorFilterSelection>(&value), nullptr);
    EXPECT_EQ(std::any_cast<HomeCreatorFilterSelection>(value).minimumFollowers, 100000);
}

TEST(HomeFilterSortPage, OptionGridsTakeOneToFourColumnsByWidth)
{
    struct Case
    {
        qreal width;
        qreal cell;
        int columns;
    };
    // The limits follow from cells of the given width with gaps of 8: two need 72 + 8 + 72 = 152,
    // three need 232 and four need 312, so 151 still gives one and 231 two. With cells of 100,
    // three need 316, which 300 misses and 320 meets. Width 0 still gives one column, and 900
    // stops at four.
    const Case cases[] = {
        {0, 72, 1},   {151, 72, 1}, {152, 72, 2},  {231, 72, 2},  {232, 72, 3},
        {312, 72, 4}, {900, 72, 4}, {300, 100, 2}, {320, 100, 3},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(FilterOptionGrid::columnsFor(c.width, c.cell), c.columns)
            << c.width << " / " << c.cell;
    }

    // A long label widens every cell; short ones keep the 72 floor.
    EXPECT_EQ(FilterOptionGrid::minimumCellWidth({QStringLiteral("全部")}, 1.0), 72);
    const qreal wide = FilterOptionGrid::minimumCellWidth(
        {QStringLiteral("全部"), QStringLiteral("一个特别特别长的分类名字")}, 1.0);
    EXPECT_GT(wide, 72);
    EXPECT_GT(FilterOptionGrid::minimumCellWidth({QStringLiteral("一个特别特别长的分类名字")}, 1.5),
              wide);

    // On the page: the grids follow the window's width.
    for (const auto &[width, columns] : {std::pair{390, 4}, std::pair{300, 3}, std::pair{210, 2}}) {
        // Even at the 72 floor four columns need 312 and three need 232, so a window of 300 has
        // room for three at most and one of 210 for two. A new screen is built for each width.
        FilterScreen screen(fromHall(), true, QSize(width, 760));
        screen.settle();
        EXPECT_EQ(screen.page()->presetGrid()->columns(), columns) << width;
        const QList<FilterOptionButton *> &presets = screen.page()->presetGrid()->options();
        EXPECT_EQ(presets.at(0)->width(), presets.at(columns - 1)->width()) << "equal columns";
    }
}

TEST(HomeFilterSortPage, TheFooterStaysPinnedOnlyWhenThereIsRoom)
{
    // 180 is the smallest height that fits at 1.0, and the same height is too small once the
    // second argument grows to 1.5.
    EXPECT_TRUE(HomeFilterSortPage::footerFits(180, 1.0));
    EXPECT_FALSE(HomeFilterSortPage::footerFits(179, 1.0));
    EXPECT_FALSE(HomeFilterSortPage::footerFits(180, 1.5));

    FilterScreen tall(fromHall());
    EXPECT_TRUE(tall.page()->isFooterPinned());
    FilterScreen shortWindow(fromHall(), true, QSize(390, 200));
    shortWindow.settle();
    EXPECT_FALSE(shortWindow.page()->isFooterPinned());
    // Still reachable: it now follows the content in the scroll.
    auto *footer = shortWindow.find<QWidget>(QStringLiteral("home-filter-footer"));
    auto *content = shortWindow.find<QWidget>(QStringLiteral("home-filter-content"));
    ASSERT_NE(footer, nullptr);
    EXPECT_TRUE(content->isAncestorOf(footer));
}

TEST(HomeFilterSortPage, AssistiveTechnologyHearsRolesNamesAndStatesAndCanChoose)
{
    FilterScreen screen(fromHall());
    // Qt owns the interfaces that queryAccessibleInterface() returns, so they are not deleted
    // here. The same one is asked again after the action, and state() reports the row as it is at
    // that moment.
    QAccessibleInterface *row = QAccessible::queryAccessibleInterface(screen.sortRow("posts"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->role(), QAccessible::RadioButton);
    EXPECT_EQ(row->text(QAccessible::Name), QStringLiteral("作品数从多到少"));
    EXPECT_FALSE(row->state().checked);
    row->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    screen.settle();
    EXPECT_EQ(screen.page()->sort(), HomeCreatorSort::posts);
    EXPECT_TRUE(row->state().checked);

    QAccessibleInterface *chip = QAccessible::queryAccessibleInterface(
        screen.option(QStringLiteral("home-filter-category-food")));
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->text(QAccessible::Name), QStringLiteral("美食探店"));
    EXPECT_TRUE(chip->state().checkable);
    chip->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    screen.settle();
    EXPECT_EQ(screen.page()->category(), QStringLiteral("food"));
    EXPECT_TRUE(chip->state().checked);

    QAccessibleInterface *minimum =
        QAccessible::queryAccessibleInterface(screen.page()->minimumEdit());
    ASSERT_NE(minimum, nullptr);
    EXPECT_EQ(minimum->text(QAccessible::Name), QStringLiteral("最低粉丝数"));
}

// Chips replaced when the catalogue arrives leave the view (and assistive
// tools) at once, though their deletion waits for a later turn.
TEST(HomeFilterSortPage, ReplacedChipsHideBeforeTheyAreDeleted)
{
    // A bare grid without a page: nothing in this test runs the event loop, so the moment between
    // replacing a chip and deleting it can be observed.
    FilterOptionGrid grid;
    auto *loading =
        new FilterOptionButton(QStringLiteral("全部"), FilterOptionButton::Look::outlined);
    grid.setOptions({loading});
    // Shown before the swap, because isVisible() is false for a child of a hidden parent and the
    // visibility checks would then tell nothing about the swap.
    grid.show();
    // Goes null by itself when the chip is deleted, so the assertion below proves the old chip
    // still exists before it is asked whether it is visible.
    QPointer<FilterOptionButton> old(loading);
    auto *all = new FilterOptionButton(QStringLiteral("全部"), FilterOptionButton::Look::outlined);
    grid.setOptions({all});
    ASSERT_FALSE(old.isNull());
    EXPECT_FALSE(old->isVisible());
    EXPECT_TRUE(all->isVisible());
}

} // namespace
} // namespace orvat::test
