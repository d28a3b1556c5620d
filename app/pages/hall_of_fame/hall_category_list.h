#pragma once

#include "app/viewmodels/creator/hall_of_fame_view_model.h"
#include "framework/async/timer_handle.h"
#include "framework/widgets/provider_watcher.h"
#include "hall_row_widget.h"

#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

namespace orvat {

class Clock;
class HallCentredText;
class ProviderContainer;
template <typename Item> class OrvatPagedList;
template <typename Row> class RowListSource;

// What the page hands one category list on each build.
struct HallCategoryListInput
{
    HallOfFameKey family;
    // The tab's category; none for "全部".
    std::optional<QString> category;
    // The tab's state from the view model, or none.
    std::optional<HallOfFameState> tab;
    bool viewModelError = false;
    // The published state's query revision (0 before one).
    qint64 revision = 0;
    // The page is in front, the application resumed, and this is the tab shown.
    bool active = false;
    int activation = 0;
};

// One category of the hall: a single pooled list of ranking cards with the
// view model's notice above it. It reads hall summaries for the cards on
// screen (100 ms after the list settles, under a key of the query revision,
// the category and its refresh epoch), loads the next page 280 pixels before
// the end, refreshes on a pull or F5, and keeps the relative publication
// times fresh once a minute while the sort is by recent activity.
class HallCategoryList : public QWidget
{
    Q_OBJECT
public:
    static constexpr int loadMoreDistance = 280;
    static constexpr std::chrono::milliseconds visibilityDelay{100};
    static constexpr std::chrono::seconds repaintInterval{60};

    HallCategoryList(ProviderContainer &container, std::shared_ptr<const HallRowActions> actions,
                     QWidget *parent = nullptr);
    ~HallCategoryList() override;

    void setInput(HallCategoryListInput input);
    const HallCategoryListInput &input() const { return m_input; }

    // The key text of this list's summaries: "hall:<revision>:<category|null>:<epoch>".
    QString summaryKeyText() const;
    int refreshEpoch() const { return m_epoch; }

    OrvatPagedList<HallRow> *list() const { return m_list; }
    HallCentredText *notice() const { return m_notice; }
    const std::vector<HallRow> &rows() const { return m_rows; }
    // The pooled rows in view, top to bottom.
    QList<HallRowWidget *> rowWidgets() const;

    // A pull, F5 or the initial error's "再试一次".
    void pullToRefresh();
    // After the list moved on screen (the header folded): the cards shown changed.
    void viewportMoved();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void update();
    void publish();
    bool isCurrentQuery() const;
    bool includeActivity() const;
    void scheduleVisibilityCheck();
    void scheduleVisibilityCheckAfterFrame();
    void checkVisibility(const QString &scheduledKey);
    void scrolled();
    void activationChanged();
    void startRepaint();

    ProviderContainer &m_container;
    std::shared_ptr<Clock> m_clock;
    std::shared_ptr<const HallRowActions> m_actions;
    ProviderWatcher m_watcher;
    RowListSource<HallRow> *m_source = nullptr;
    OrvatPagedList<HallRow> *m_list = nullptr;
    HallCentredText *m_notice = nullptr;
    HallCategoryListInput m_input;
    bool m_hasInput = false;
    std::vector<HallRow> m_rows;
    int m_epoch = 0;
    QString m_watchedKey;
    TimerHandle m_visibility;
    TimerHandle m_repaint;
    bool m_checkQueued = false;
};

} // namespace orvat
