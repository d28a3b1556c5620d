#pragma once

#include "app/models/creator/home_creator_filter_selection.h"
#include "framework/widgets/provider_watcher.h"

#include <QList>
#include <QWidget>
#include <optional>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace orvat {

class FilterOptionButton;
class FilterOptionGrid;
class OrvatInputField;
class OrvatSecondaryAppBar;
class ProviderContainer;
class SortOptionRow;

// "筛选与排序" ("/home/filter-sort"): how the hall ranks creators, with the
// sort, one category and a follower range. It starts from the selection the
// route brings and closes with a new one on "确认筛选"; back closes it with
// nothing, so the hall keeps what it had.
class HomeFilterSortPage : public QWidget
{
    Q_OBJECT
public:
    // The follower presets: the minimum each writes.
    static constexpr qint64 presetValues[] = {1000, 10000, 50000, 100000};

    HomeFilterSortPage(ProviderContainer &container,
                       std::optional<HomeCreatorFilterSelection> initial, QWidget *parent = nullptr);
    ~HomeFilterSortPage() override;

    // What "确认筛选" hands back now: not from the hall, blank or
    // unparsable fields giving no bound.
    HomeCreatorFilterSelection selection() const;
    HomeCreatorSort sort() const { return m_sort; }
    std::optional<QString> category() const { return m_category; }
    std::optional<int> selectedPreset() const { return m_preset; }
    bool fromHall() const { return m_fromHall; }

    // The label of `sort`, in the hall's wording when `fromHall`.
    static QString sortLabel(HomeCreatorSort sort, bool fromHall);
    // The category chips' labels, "全部" first.
    QStringList categoryLabels() const;
    // The footer sits under the scrolling content only when the page is tall
    // enough for it: 160 plus 1.2 times the scaled 16-pixel text.
    static bool footerFits(int availableHeight, qreal textScale);
    bool isFooterPinned() const { return m_footerPinned; }

    QLineEdit *minimumEdit() const;
    QLineEdit *maximumEdit() const;
    FilterOptionGrid *categoryGrid() const { return m_categoryGrid; }
    FilterOptionGrid *presetGrid() const { return m_presetGrid; }

    // The page's actions, as the bar and the footer run them.
    void reset();
    void confirm();
    void goBack();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildCategories();
    void chooseSort(HomeCreatorSort sort);
    void chooseCategory(const std::optional<QString> &code, bool wasSelected);
    void choosePreset(int index);
    void showState();
    void placeFooter();
    QWidget *section(const QString &title, QWidget *content, QWidget *after = nullptr);

    ProviderWatcher m_watcher;
    bool m_fromHall = false;
    HomeCreatorSort m_sort = HomeCreatorSort::comprehensive;
    std::optional<QString> m_category;
    std::optional<int> m_preset;
    bool m_footerPinned = true;
    // The codes of the chips after "全部", in catalogue order.
    QList<QString> m_categoryCodes;

    OrvatSecondaryAppBar *m_appBar;
    QScrollArea *m_scroll;
    QWidget *m_content;
    QVBoxLayout *m_contentLayout;
    QVBoxLayout *m_pageLayout;
    QButtonGroup *m_sortGroup;
    QList<SortOptionRow *> m_sortRows;
    FilterOptionGrid *m_categoryGrid;
    FilterOptionGrid *m_presetGrid;
    OrvatInputField *m_minimum;
    OrvatInputField *m_maximum;
    QWidget *m_footer;
    QPushButton *m_confirm;
};

} // namespace orvat
