/*
 * Shows the search entry screen and turns a typed word, a hot chip or a history row into a search.
 * The watcher calls refresh() when the provider's state changes, and refresh() switches between
 * the content and the status area and updates chips and rows. User actions go back through the
 * view model in spawned coroutines. Those are static and hold the page through a QPointer, because
 * the page can be destroyed while they wait. Searches pass through the action guard; history
 * changes do not.
 */
#include "search_page.h"

#include "app/components/common/buttons/orvat_icon_button.h"
#include "app/components/common/image/orvat_image_spinner.h"
#include "app/components/common/layout/wrap_layout.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/text/orvat_label.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/components/search/search_header_bar.h"
#include "app/components/search/search_icons.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/platform/platform_providers.h"
#include "app/utils/action_guard.h"
#include "app/viewmodels/search/search_view_model.h"
#include "framework/async/spawn.h"
#include "framework/routing/router.h"
#include "framework/state/provider_container.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

namespace orvat {

namespace {

// The focus border takes 2px on each side, so the padding shrinks by the same amount (5 to 3 and
// 14 to 12) and a chip keeps its size when it gains the focus. Changing one of these numbers means
// changing the others.
const char kChipStyle[] =
    "QPushButton { background: #F1F0EC; color: #1C1F1B; border: none; border-radius: 15px;"
    " padding: 5px 14px; font-size: 14px; }"
    "QPushButton:hover { background: #E8F2ED; }"
    "QPushButton:focus { border: 2px solid #1E5E44; padding: 3px 12px; }";
// Focus is marked by colour and underline instead of a border, so the text does not shift.
const char kEntryStyle[] =
    "QPushButton { background: transparent; color: #1C1F1B; border: none; text-align: left;"
    " padding: 8px 0px; font-size: 15px; }"
    "QPushButton:hover { color: #1E5E44; }"
    "QPushButton:focus { color: #1E5E44; text-decoration: underline; }";

QLabel *sectionTitle(const QString &text, QWidget *parent)
{
    auto *label = new OrvatLabel(text, parent);
    label->setFont(OrvatTextStyles::titleMedium.font());
    return label;
}

QLabel *iconLabel(SearchIcon icon, const QColor &color, QWidget *parent)
{
    auto *label = new OrvatLabel(parent);
    label->setPixmap(searchIcon(icon, color).pixmap(QSize(20, 20)));
    label->setFixedSize(20, 20);
    label->setAccessibleName(QString());
    return label;
}

// Takes the router as a QPointer by value, so the coroutine owns its copy and does nothing if the
// router is already gone.
QCoro::Task<> popPage(QPointer<Router> router)
{
    if (router)
        co_await router->pop();
}

// takeAt() hands over the layout item but not its widget, so both are deleted here. The widgets go
// at once rather than through deleteLater(), since new rows reuse object names such as
// "search-history-0" and findChild() could otherwise return an old one.
void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            delete widget;
        delete item;
    }
}

} // namespace

// Members are built in declaration order, so m_content and m_status must be declared before the
// widgets that take them as parent. m_content starts without a parent and is owned by m_scroll
// from setWidget() on.
SearchPage::SearchPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_watcher(this, [this] { refresh(); })
    , m_guard(std::make_unique<ActionGuard>(*container.read(clockProvider)))
    , m_header(new SearchHeaderBar(SearchHeaderBar::Kind::entry, this))
    , m_scroll(new QScrollArea(this))
    , m_content(new QWidget)
    , m_hotBox(new QWidget(m_content))
    , m_historyBox(new QWidget(m_content))
    , m_historyEmpty(new OrvatLabel(QStringLiteral("暂无搜索历史"), m_content))
    , m_clearHistory(new OrvatIconButton(OrvatGlyph::Search, QStringLiteral("清空历史"), m_content))
    , m_status(new QWidget(this))
    , m_statusText(new OrvatLabel(m_status))
    , m_retry(new QPushButton(QStringLiteral("重试"), m_status))
    , m_spinner(new OrvatImageSpinner(OrvatColors::brand, 28, m_status))
{
    setObjectName(QStringLiteral("search-page"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, OrvatColors::surface);
    setPalette(palette);
    m_watcher.useContainer(container);

    m_clearHistory->setCustomIcon(searchIcon(SearchIcon::clearAll, OrvatColors::secondaryText));
    m_clearHistory->setGlyphSize(20);
    m_clearHistory->setObjectName(QStringLiteral("search-clear-history"));
    m_historyEmpty->setObjectName(QStringLiteral("search-history-empty"));
    m_historyEmpty->setFont(OrvatTextStyles::bodySmall.font());
    QPalette muted = m_historyEmpty->palette();
    muted.setColor(QPalette::WindowText, OrvatColors::secondaryText);
    m_historyEmpty->setPalette(muted);
    m_retry->setObjectName(QStringLiteral("search-retry"));
    OrvatTheme::applyButtonVariant(m_retry, OrvatButtonVariant::Filled);
    m_statusText->setAlignment(Qt::AlignCenter);
    m_statusText->setFont(OrvatTextStyles::bodyMedium.font());
    auto *statusColumn = new QVBoxLayout(m_status);
    statusColumn->addStretch(1);
    statusColumn->addWidget(m_spinner, 0, Qt::AlignHCenter);
    statusColumn->addWidget(m_statusText);
    statusColumn->addSpacing(12);
    statusColumn->addWidget(m_retry, 0, Qt::AlignHCenter);
    statusColumn->addStretch(1);

    auto *hotTitle = new QWidget(m_content);
    auto *hotRow = new QHBoxLayout(hotTitle);
    hotRow->setContentsMargins(0, 0, 0, 0);
    hotRow->setSpacing(6);
    hotRow->addWidget(iconLabel(SearchIcon::hot, OrvatColors::error, hotTitle));
    hotRow->addWidget(sectionTitle(QStringLiteral("热门搜索"), hotTitle));
    hotRow->addStretch(1);
    // showHot() reaches this layout later through m_hotBox->layout(), so no member is kept for it.
    new WrapLayout(10, 10, m_hotBox);

    auto *historyTitle = new QWidget(m_content);
    auto *historyRow = new QHBoxLayout(historyTitle);
    historyRow->setContentsMargins(0, 0, 0, 0);
    historyRow->setSpacing(6);
    historyRow->addWidget(iconLabel(SearchIcon::history, OrvatColors::secondaryText, historyTitle));
    historyRow->addWidget(sectionTitle(QStringLiteral("历史记录"), historyTitle));
    historyRow->addStretch(1);
    m_clearHistory->setParent(historyTitle);
    historyRow->addWidget(m_clearHistory);
    // Holds one widget per history entry and no stretch or spacer, because showHistory() compares
    // its count() with the number of entries.
    auto *historyList = new QVBoxLayout(m_historyBox);
    historyList->setContentsMargins(0, 0, 0, 0);
    historyList->setSpacing(0);

    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(12);
    column->addWidget(hotTitle);
    column->addWidget(m_hotBox);
    column->addSpacing(16);
    column->addWidget(historyTitle);
    column->addWidget(m_historyBox);
    column->addWidget(m_historyEmpty);
    column->addStretch(1);
    m_content->setAutoFillBackground(false);
    m_scroll->setWidget(m_content);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setObjectName(QStringLiteral("search-entry-scroll"));

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(m_header);
    // The scroll area and the status area have the same stretch and refresh() shows one of them at
    // a time, so the visible one fills the space under the header.
    root->addWidget(m_scroll, 1);
    root->addWidget(m_status, 1);

    connect(m_header, &SearchHeaderBar::submitted, this,
            [this](const QString &text) { spawn(submit(text), QStringLiteral("search.submit")); });
    connect(m_header, &SearchHeaderBar::cancelled, this, &SearchPage::leave);
    // textEdited fires for typing but not for QLineEdit::setText(), so text set by code does not
    // come back as an edit. Typing before the state has a value is not passed to the view model.
    connect(m_header->field(), &QLineEdit::textEdited, this, [this](const QString &text) {
        if (m_container.read(searchViewModelProvider).hasValue())
            viewModel().updateQuery(text);
    });
    connect(m_retry, &QPushButton::clicked, this,
            [this] { m_container.invalidate(searchViewModelProvider); });
    // With `all` set the keyword argument is not read, so an empty string is enough.
    connect(m_clearHistory, &QAbstractButton::clicked, this, [this] {
        spawn(runHistoryChange(QPointer<SearchPage>(this), QString(), true),
              QStringLiteral("search.history"));
    });
    // Must come after the widgets and layouts are set up: it makes the first watch() call and
    // fills the hot and history boxes through their layouts.
    refresh();
}

SearchPage::~SearchPage() = default;

SearchViewModel &SearchPage::viewModel()
{
    return m_container.read(searchViewModelProvider.notifier());
}

// Shows the content whenever there is a value, even an older one during a reload or beside an
// error, so a reload does not blank the page. Without a value, the status area shows the spinner
// while loading and the message with the retry button after an error.
void SearchPage::refresh()
{
    const AsyncValue<SearchViewState> state = m_watcher.watch(searchViewModelProvider);
    const bool data = state.hasValue() && !state.isLoading();
    const bool failed = !data && state.hasError() && !state.isLoading();
    // Comes down to hasValue(): `failed` needs both no loading and no `data`, which cannot hold
    // while a value exists.
    const bool content = data || (state.hasValue() && !failed);
    m_scroll->setVisible(content);
    m_status->setVisible(!content);
    // Also true while the content is shown, but the spinner is a child of m_status and stays
    // hidden with it.
    m_spinner->setVisible(!failed);
    m_statusText->setVisible(failed);
    m_retry->setVisible(failed);
    m_statusText->setText(failed ? QStringLiteral("热门搜索加载失败") : QString());
    if (const SearchViewState *value = state.valueOrNull()) {
        showHot(value->hotKeywords);
        showHistory(value->history);
    }
}

void SearchPage::showHot(const QStringList &keywords)
{
    // Skips the rebuild when nothing changed, so the chips keep their focus. An empty list has no
    // buttons to find and falls through, which lets the last line hide the box.
    if (keywords == m_shownHot && !m_hotBox->findChildren<QPushButton *>().isEmpty())
        return;
    m_shownHot = keywords;
    clearLayout(m_hotBox->layout());
    for (qsizetype i = 0; i < keywords.size(); ++i) {
        auto *chip = new QPushButton(keywords[i], m_hotBox);
        chip->setObjectName(QStringLiteral("search-hot-%1").arg(i));
        chip->setStyleSheet(QString::fromLatin1(kChipStyle));
        chip->setCursor(Qt::PointingHandCursor);
        // Copied for the lambda, because `keywords` is a reference that may be gone by the time of
        // the click.
        const QString keyword = keywords[i];
        connect(chip, &QPushButton::clicked, this,
                [this, keyword] { spawn(submit(keyword), QStringLiteral("search.chip")); });
        m_hotBox->layout()->addWidget(chip);
        // A child created under a parent that is already on screen starts hidden.
        chip->show();
    }
    m_hotBox->setVisible(!keywords.isEmpty());
}

void SearchPage::showHistory(const QStringList &history)
{
    // These three calls must run before the early return. On a first call with an empty history
    // both lists are empty and the count 0 equals the size 0, so the method returns at once, yet
    // the placeholder must show and the clear button must be disabled.
    m_clearHistory->setEnabled(!history.isEmpty());
    m_historyEmpty->setVisible(history.isEmpty());
    m_historyBox->setVisible(!history.isEmpty());
    if (history == m_shownHistory && m_historyBox->layout()->count() == history.size())
        return;
    m_shownHistory = history;
    clearLayout(m_historyBox->layout());
    for (qsizetype i = 0; i < history.size(); ++i) {
        auto *row = new QWidget(m_historyBox);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto *entry = new QPushButton(history[i], row);
        // The index is the position in the list; historyEntries() finds the button again by this
        // name.
        entry->setObjectName(QStringLiteral("search-history-%1").arg(i));
        entry->setStyleSheet(QString::fromLatin1(kEntryStyle));
        entry->setCursor(Qt::PointingHandCursor);
        auto *remove = new OrvatIconButton(OrvatGlyph::Search, QStringLiteral("删除"), row);
        remove->setCustomIcon(searchIcon(SearchIcon::remove, OrvatColors::secondaryText));
        remove->setGlyphSize(18);
        remove->setObjectName(QStringLiteral("search-history-remove-%1").arg(i));
        line->addWidget(entry, 1);
        line->addWidget(remove);
        const QString keyword = history[i];
        connect(entry, &QPushButton::clicked, this,
                [this, keyword] { spawn(submit(keyword), QStringLiteral("search.history")); });
        // Removes by keyword and not by index, so the click does not depend on row positions that
        // a rebuild shifts.
        connect(remove, &QAbstractButton::clicked, this, [this, keyword] {
            spawn(runHistoryChange(QPointer<SearchPage>(this), keyword, false),
                  QStringLiteral("search.history"));
        });
        m_historyBox->layout()->addWidget(row);
        row->show();
    }
}

// Chips are created directly under m_hotBox, so looking at direct children is enough.
QList<QPushButton *> SearchPage::hotChips() const
{
    return m_hotBox->findChildren<QPushButton *>(Qt::FindDirectChildrenOnly);
}

// Entries are nested in row widgets, so they are looked up by name. This leaves out the remove
// buttons and returns the entries in display order.
QList<QPushButton *> SearchPage::historyEntries() const
{
    QList<QPushButton *> out;
    for (qsizetype i = 0; i < m_shownHistory.size(); ++i) {
        if (auto *entry = m_historyBox->findChild<QPushButton *>(
                QStringLiteral("search-history-%1").arg(i)))
            out.append(entry);
    }
    return out;
}

// isVisibleTo() asks whether the label would show if the page did, so the answer holds even before
// the page itself is on screen. Outside the failed state the result is empty.
QString SearchPage::statusText() const
{
    return m_statusText->isVisibleTo(this) ? m_statusText->text() : QString();
}

// The action carries its own copy of the keyword and a QPointer instead of `this`, so it stays
// valid if the page goes away before or while it runs.
QCoro::Task<> SearchPage::submit(QString keyword)
{
    ActionGuard::Action action = [self = QPointer<SearchPage>(this), keyword] {
        return runSubmit(self, keyword);
    };
    return m_guard->run(std::move(action));
}

// Trims first, so " qt " searches for "qt" and a blank string does nothing. The view model's
// submit() has to succeed before the results open; if it throws, the page stays, with the keyword
// in its field and a toast.
QCoro::Task<> SearchPage::runSubmit(QPointer<SearchPage> self, QString keyword)
{
    const QString trimmed = keyword.trimmed();
    if (!self || trimmed.isEmpty())
        co_return;
    self->m_header->setText(trimmed);
    bool stored = true;
    try {
        co_await self->viewModel().submit(trimmed);
    } catch (...) {
        stored = false;
    }
    // The page may have been closed during the await, so `self` is checked again before its
    // members are touched.
    if (!self)
        co_return;
    if (!stored) {
        OrvatToast::show(self, QStringLiteral("搜索暂时失败，请重试"), OrvatToastType::Error);
        co_return;
    }
    self->m_header->field()->clearFocus();
    const QString location = AppRoutes::searchResultsPath(trimmed, std::nullopt);
    const QPointer<QWidget> context(self.data());
    co_await GuardedNavigation::pushGuarded(context, location);
}

// Rows are not edited here: they change when refresh() sees a new state, so what is left to handle
// is a failure, reported by a toast if the page still exists.
QCoro::Task<> SearchPage::runHistoryChange(QPointer<SearchPage> self, QString removed, bool all)
{
    if (!self)
        co_return;
    try {
        if (all)
            co_await self->viewModel().clearHistory();
        else
            co_await self->viewModel().removeHistory(removed);
    } catch (...) {
        if (self)
            OrvatToast::show(self, QStringLiteral("操作失败，请重试"), OrvatToastType::Error);
    }
}

// Goes back when there is a page to return to; when there is none, it goes home instead. Without a
// router nothing happens.
void SearchPage::leave()
{
    if (Router *router = Router::of(this)) {
        if (router->canPop())
            spawn(popPage(QPointer<Router>(router)), QStringLiteral("search.leave"));
        else
            router->go(AppRoutes::home);
    }
}

void SearchPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget gets a show event each time it is shown again. The flag limits the focus request to
    // the first one, so showing the page again does not pull the focus into the field.
    if (m_focused)
        return;
    m_focused = true;
    // After the first frame, so the field is on screen when it takes the focus.
    QTimer::singleShot(0, this, [self = QPointer<SearchPage>(this)] {
        if (self)
            self->m_header->field()->setFocus(Qt::OtherFocusReason);
    });
}

} // namespace orvat
