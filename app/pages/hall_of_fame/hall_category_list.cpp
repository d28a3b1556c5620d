/*
 * Shows one category of the creator ranking as a paged list whose rows are computed from the input
 * given by its owner and from summaries fetched for the cards in view. setInput stores the input
 * and runs update, which builds the rows, hands them to the row source and queues a visibility
 * check. That check waits for a delay, collects the ids of the cards that overlap the viewport and
 * reports them to the summary view model, whose changes run update again. A text key made of
 * revision, category and epoch ties delayed work to the query it was scheduled for, so outdated
 * checks drop out.
 */
#include "hall_category_list.h"

#include "app/components/common/paged_list/orvat_paged_list.h"
#include "app/components/common/paged_list/row_list_source.h"
#include "app/components/friend/user_display_name_scope.h"
#include "app/core/platform/platform_providers.h"
#include "app/models/creator/creator_summary.h"
#include "app/session/session_store.h"
#include "app/viewmodels/creator/hall_summary_view_model.h"
#include "framework/async/spawn.h"
#include "hall_status_blocks.h"

#include <QCoreApplication>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>

namespace orvat {

namespace {

// Adds the identity to the text, so two identities never share summaries for the same query.
HallSummaryKey summaryKey(const QString &text, const HallOfFameKey &family)
{
    return HallSummaryKey{text, family.identity};
}

// Key and ids are taken by value, because the coroutine can outlive the call that spawned it.
QCoro::Task<> reportVisible(ProviderContainer *container, HallSummaryKey key, QList<qint64> ids,
                            bool includeActivity)
{
    QCoro::Task<> round =
        container->read(hallSummaryViewModelProvider(key).notifier()).visible(ids, includeActivity);
    co_await std::move(round);
}

QCoro::Task<> refreshViewModel(ProviderContainer *container, HallOfFameKey family)
{
    QCoro::Task<> refresh = container->read(hallOfFameViewModelProvider(family).notifier()).refresh();
    co_await std::move(refresh);
}

QCoro::Task<> loadMoreOf(ProviderContainer *container, HallOfFameKey family)
{
    QCoro::Task<> more = container->read(hallOfFameViewModelProvider(family).notifier()).loadMore();
    co_await std::move(more);
}

} // namespace

HallCategoryList::HallCategoryList(ProviderContainer &container,
                                   std::shared_ptr<const HallRowActions> actions, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_clock(container.read(clockProvider))
    , m_actions(std::move(actions))
    , m_watcher(this, [this] { update(); })
{
    m_watcher.useContainer(container);
    auto source = std::make_unique<RowListSource<HallRow>>();
    // Ownership of the source moves into the list state below, so the raw pointer for publish()
    // has to be taken first.
    m_source = source.get();
    QPointer<HallCategoryList> self(this);
    m_source->setOnReload([self] {
        if (self)
            self->pullToRefresh();
    });
    auto state = std::make_shared<OrvatPagedListState>(std::move(source));
    const std::shared_ptr<const HallRowActions> handlers = m_actions;
    OrvatWidgetRows<HallRow, HallRowWidget> rows{
        .create = [handlers](QWidget *parent) { return new HallRowWidget(handlers, parent); },
        .bind = [](HallRowWidget &widget, const HallRow &row) { widget.bind(row); },
        .text = [](const HallRow &row) {
            switch (row.kind) {
            case HallRow::Kind::card:
                return QStringLiteral("当前结果第%1名，%2").arg(row.card.rank).arg(row.card.name);
            case HallRow::Kind::error:
                return QStringLiteral("名人堂暂时没有加载出来");
            case HallRow::Kind::empty:
                return QStringLiteral("暂无符合条件的创作者");
            default:
                return QStringLiteral("正在加载");
            }
        },
    };
    m_list = new OrvatPagedList<HallRow>(std::move(state), std::move(rows), this);
    m_list->setEndOfListShown(false);
    m_list->setClock(m_clock.get());
    m_notice = new HallCentredText(HallCentredText::Look::notice);
    m_list->setHeaderWidget(m_notice);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);

    // A range change counts as scrolling too: when new rows lengthen the list, the bar's value may
    // stay the same, yet the distance to the end has to be checked again.
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &HallCategoryList::scrolled);
    connect(m_list->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            &HallCategoryList::scrolled);
}

HallCategoryList::~HallCategoryList()
{
    // Stops the two delayed callbacks; they also hold guarded pointers.
    m_visibility.cancel();
    m_repaint.cancel();
}

QString HallCategoryList::summaryKeyText() const
{
    // With revision 3, no category and epoch 1 the text is "hall:3:null:1". A change in any of the
    // three parts gives a different key and so a different set of summaries.
    return QStringLiteral("hall:%1:%2:%3")
        .arg(m_input.revision)
        .arg(m_input.category.value_or(QStringLiteral("null")))
        .arg(m_epoch);
}

QList<HallRowWidget *> HallCategoryList::rowWidgets() const
{
    QList<HallRowWidget *> out;
    for (QWidget *widget : m_list->rowWidgets()) {
        if (auto *row = qobject_cast<HallRowWidget *>(widget))
            out.append(row);
    }
    // Puts the rows in their order on screen, from top to bottom.
    std::sort(out.begin(), out.end(),
              [](const QWidget *a, const QWidget *b) { return a->y() < b->y(); });
    return out;
}

void HallCategoryList::setInput(HallCategoryListInput input)
{
    // Compared before the new input overwrites the old one. The first input has nothing to compare
    // with and does not count as a change.
    const bool activationMoved =
        m_hasInput && (input.active != m_input.active || input.activation != m_input.activation);
    m_input = std::move(input);
    m_hasInput = true;
    if (activationMoved)
        activationChanged();
    m_watcher.updateNow();
}

// Leaving the page stops summary reads; coming back reads the cards in view again.
void HallCategoryList::activationChanged()
{
    // Both timers belong to the earlier activation. Clearing the repaint handle lets startRepaint
    // arm a new one later.
    m_visibility.cancel();
    m_repaint.cancel();
    m_repaint = {};
    const QString key = summaryKeyText();
    const bool active = m_input.active;
    QPointer<HallCategoryList> self(this);
    // Runs on a later event loop turn, after setInput has finished its own update. If the key has
    // changed by then, the reset is skipped, because it was meant for the earlier query.
    QMetaObject::invokeMethod(
        this,
        [self, key, active] {
            if (!self || self->summaryKeyText() != key)
                return;
            self->m_container
                .read(hallSummaryViewModelProvider(summaryKey(key, self->m_input.family)).notifier())
                .reset(active);
        },
        Qt::QueuedConnection);
}

void HallCategoryList::update()
{
    if (!m_hasInput)
        return;
    // Has to be worked out before the watch below, which subscribes to the summaries of this key.
    m_watchedKey = summaryKeyText();
    const HallSummaryMap &summaries =
        m_watcher.watch(hallSummaryViewModelProvider(summaryKey(m_watchedKey, m_input.family)));

    HallRowsInput rowsInput;
    // Points into m_input and not at a copy, so rowsInput must not be kept beyond this call.
    rowsInput.tab = m_input.tab ? &*m_input.tab : nullptr;
    rowsInput.viewModelError = m_input.viewModelError;
    const int width = m_list->viewport()->width();
    // Height left for a block that fills the list: a viewport of 600 with a visible notice of 40
    // gives 560. The lower bound of 0 covers a notice taller than the viewport.
    rowsInput.fillHeight = std::max(0, m_list->viewport()->height() -
                                           (m_notice->isVisibleTo(m_list) ? m_notice->heightForWidth(width) : 0));
    rowsInput.now = m_clock->nowUtc();
    // Returns null for a creator whose summary has not been fetched, so the row is built without
    // one.
    rowsInput.summaryOf = [&summaries](qint64 id) -> const HallSummary * {
        const HallCardData *card = summaries.find(id);
        return card ? &card->summary : nullptr;
    };
    rowsInput.nameOf = [this](const CreatorSummary &creator) {
        UserNameQuery query;
        query.creatorId = creator.id;
        return userName(this, creator.displayName, query);
    };
    m_rows = hallRows(rowsInput);

    // The message is shown only above actual results; while loading, or with an empty list, the
    // notice text is cleared.
    const std::optional<QString> message =
        m_input.tab && m_input.tab->loaded && !m_input.tab->items.isEmpty() ? m_input.tab->message
                                                                           : std::nullopt;
    // Runs only when the text differs, which avoids a new layout on every update. The event queue
    // takes ownership of the posted event.
    if (m_notice->text() != message.value_or(QString())) {
        m_notice->setText(message.value_or(QString()));
        QCoreApplication::postEvent(m_notice, new QEvent(QEvent::LayoutRequest));
    }
    publish();

    bool anyActivity = false;
    for (const HallRow &row : m_rows)
        anyActivity = anyActivity || row.card.hasActivity();
    // The timer is needed only if the sort is by recent activity, the page is active and at least
    // one card has an activity time to show.
    if (includeActivity() && m_input.active && anyActivity)
        startRepaint();
    // Freshly published rows may still lack their final geometry, so the check is put off by one
    // turn.
    if (m_input.tab && m_input.tab->loaded && !m_input.tab->isRefreshing)
        scheduleVisibilityCheckAfterFrame();
}

void HallCategoryList::publish()
{
    m_source->setRows(m_rows);
}

bool HallCategoryList::includeActivity() const
{
    return m_input.tab && m_input.tab->selection.sort == HomeCreatorSort::recentActivity;
}

// Tells whether this list still stands for the query the view model holds: it must be active, with
// the same identity, category and revision. While the view model has no state yet there is nothing
// to contradict it, so the answer is true.
bool HallCategoryList::isCurrentQuery() const
{
    if (!m_hasInput || !m_input.active)
        return false;
    if (m_container.read(sessionIdentityProvider) != m_input.family.identity)
        return false;
    const AsyncValue<HallOfFameState> value =
        m_container.read(hallOfFameViewModelProvider(m_input.family));
    if (const HallOfFameState *state = value.valueOrNull()) {
        return state->selection.category == m_input.category &&
               state->queryRevision == m_input.revision;
    }
    return true;
}

// Once a minute while the sort is by recent activity: "3分钟前" moves on.
void HallCategoryList::startRepaint()
{
    if (m_repaint.isActive())
        return;
    QPointer<HallCategoryList> self(this);
    m_repaint = m_clock->singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(repaintInterval),
                                    [self] {
                                        if (!self)
                                            return;
                                        // Cleared before update(), which calls startRepaint again;
                                        // this is how the single shot repeats. If the list is
                                        // inactive or hidden, the chain ends here until another
                                        // update starts it.
                                        self->m_repaint = {};
                                        if (!self->m_input.active || !self->isVisible())
                                            return;
                                        self->update();
                                    });
}

void HallCategoryList::scheduleVisibilityCheckAfterFrame()
{
    // Several updates in one turn share a single queued check.
    if (m_checkQueued)
        return;
    m_checkQueued = true;
    QPointer<HallCategoryList> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self)
                return;
            self->m_checkQueued = false;
            self->scheduleVisibilityCheck();
        },
        Qt::QueuedConnection);
}

void HallCategoryList::scheduleVisibilityCheck()
{
    if (!m_input.active)
        return;
    // Each call restarts the delay, so continuous scrolling leads to one check after it pauses,
    // not one for each step.
    m_visibility.cancel();
    const QString key = summaryKeyText();
    QPointer<HallCategoryList> self(this);
    m_visibility = m_clock->singleShot(visibilityDelay, [self, key] {
        if (self)
            self->checkVisibility(key);
    });
}

void HallCategoryList::checkVisibility(const QString &scheduledKey)
{
    // A route on top hides the page: it reads nothing then.
    if (!isCurrentQuery() || summaryKeyText() != scheduledKey || !m_list->isVisible())
        return;
    QWidget *viewport = m_list->viewport();
    if (viewport->width() <= 0 || viewport->height() <= 0)
        return;
    // Viewport and cards are both mapped to global coordinates, so they can be compared although
    // they have different parents.
    const QRect shown(viewport->mapToGlobal(QPoint(0, 0)), viewport->size());
    QList<qint64> ids;
    for (HallRowWidget *row : rowWidgets()) {
        HallRankingCard *card = row->card();
        if (!card || !row->isVisible() || card->width() <= 0)
            continue;
        const QRect rect(card->mapToGlobal(QPoint(0, 0)), card->size());
        // QRect::right() is left + width - 1, so adding 1 gives the true edge. A card at x = 0
        // with width 100 ends at 100; against a viewport starting at 100 the test 100 > 100 fails,
        // so cards that merely touch do not count.
        const bool overlaps = rect.right() + 1 > shown.left() && shown.right() + 1 > rect.left() &&
                              rect.bottom() + 1 > shown.top() && shown.bottom() + 1 > rect.top();
        if (overlaps)
            ids.append(card->content().creatorId);
    }
    // The list of ids may be empty here, and the view model is still told that no card is in view.
    spawn(reportVisible(&m_container, summaryKey(scheduledKey, m_input.family), ids,
                        includeActivity()),
          QStringLiteral("hall.summaries"));
}

void HallCategoryList::scrolled()
{
    if (!isCurrentQuery() || !m_input.tab || !m_input.tab->loaded || m_input.tab->isRefreshing)
        return;
    scheduleVisibilityCheck();
    const QScrollBar *bar = m_list->verticalScrollBar();
    // The distance is what remains below the current position: a maximum of 1000 at value 900
    // leaves 100. The next page is requested before the user reaches the end.
    if (std::max(0, bar->maximum() - bar->value()) < loadMoreDistance)
        spawn(loadMoreOf(&m_container, m_input.family), QStringLiteral("hall.load_more"));
}

// Same conditions as scrolled(), but it only schedules the check and never loads a further page.
void HallCategoryList::viewportMoved()
{
    if (isCurrentQuery() && m_input.tab && m_input.tab->loaded && !m_input.tab->isRefreshing)
        scheduleVisibilityCheck();
}

void HallCategoryList::pullToRefresh()
{
    if (!isCurrentQuery())
        return;
    // Without a tab there are no results to refresh, so the provider is invalidated to start over.
    if (!m_input.tab) {
        m_container.invalidate(hallOfFameViewModelProvider(m_input.family));
        return;
    }
    // Must come before the epoch is raised, because it addresses the summaries under the current
    // key.
    m_container.read(hallSummaryViewModelProvider(summaryKey(summaryKeyText(), m_input.family)).notifier())
        .reset(true);
    // Turns "hall:3:null:1" into "hall:3:null:2". The next update watches a new set of summaries,
    // and a check still waiting with the old key does nothing.
    ++m_epoch;
    // The rows change on the next turn: this may run inside the list's own reload.
    m_watcher.scheduleUpdate();
    spawn(refreshViewModel(&m_container, m_input.family), QStringLiteral("hall.refresh"));
}

// The update recomputes the fill height from the new viewport size. It is scheduled rather than
// called, so the rows are not replaced during the resize itself.
void HallCategoryList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The error and empty blocks fill the list's free height.
    if (m_hasInput && !m_rows.empty() &&
        (m_rows.front().kind == HallRow::Kind::error || m_rows.front().kind == HallRow::Kind::empty))
        m_watcher.scheduleUpdate();
}

} // namespace orvat
