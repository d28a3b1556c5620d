/*
 * Lets the user pick a creator sort order, one category and a follower range, and hands the choice
 * back by popping the page with it. The sort, category and preset live in members, while the
 * bounds live in the two text fields. Handlers change that state and then call showState, which
 * brings the controls in line with it. The category chips are rebuilt from the watched catalogue,
 * and the footer moves between the page and the scrolled content as the height changes.
 */
#include "home_filter_sort_page.h"

#include "app/api/interests/interest_catalog_repository.h"
#include "app/components/common/bars/orvat_app_bar_text_action.h"
#include "app/components/common/bars/orvat_secondary_app_bar.h"
#include "app/components/common/input/orvat_input_field.h"
#include "app/components/common/text/orvat_label.h"
#include "app/components/home/home_text_scale.h"
#include "app/components/mine/mine_section_card.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "filter_option_grid.h"
#include "framework/async/spawn.h"
#include "framework/routing/router.h"
#include "framework/state/provider_container.h"
#include "sort_option_row.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <any>
#include <array>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("home.filter_sort");

// The sorts offered, in the order of the rows. newCreator is not among them, yet m_sort may still
// hold it from the initial selection; showState handles that case.
constexpr std::array kSorts{HomeCreatorSort::comprehensive, HomeCreatorSort::followers,
                            HomeCreatorSort::posts, HomeCreatorSort::recentActivity};

// Read with the same index as presetValues, so the two lists must keep the same length and order.
const char *const kPresetLabels[] = {"1千以上", "1万以上", "5万以上", "10万以上"};

QString sortKeyName(HomeCreatorSort sort)
{
    switch (sort) {
    case HomeCreatorSort::comprehensive:
        return QStringLiteral("comprehensive");
    case HomeCreatorSort::followers:
        return QStringLiteral("followers");
    case HomeCreatorSort::posts:
        return QStringLiteral("posts");
    case HomeCreatorSort::recentActivity:
        return QStringLiteral("recent-activity");
    case HomeCreatorSort::newCreator:
        return QStringLiteral("new-creator");
    }
    return QString();
}

QString boundText(const std::optional<qint64> &bound)
{
    return bound ? QString::number(*bound) : QString();
}

// Blank, or digits past what a count can hold, is no bound.
std::optional<qint64> parsedBound(const QString &text)
{
    // ok is false for empty text as well as for overflow, so both end as no bound; "007" reads as
    // 7.
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// The guarded pointer covers a page deleted before this runs; without a page or a router nothing
// is popped. The page may go away during the pop, so nothing after the await touches it.
QCoro::Task<> popPage(QPointer<QWidget> page, std::any value)
{
    if (Router *router = page ? Router::of(page) : nullptr) {
        // Held in a local so that the task lives in the coroutine's frame until the pop is done.
        auto popping = router->pop(std::move(value));
        co_await std::move(popping);
    }
}

// White, with the page's line along its top.
class FooterBar : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), OrvatColors::surface);
        // Painted after the fill, which would otherwise cover it.
        painter.fillRect(QRect(0, 0, width(), 1), OrvatColors::outline);
    }
};

class SectionTitle : public OrvatLabel
{
public:
    explicit SectionTitle(const QString &text, QWidget *parent = nullptr)
        : OrvatLabel(text, parent)
    {
        applyStyle();
    }

protected:
    void changeEvent(QEvent *event) override
    {
        QLabel::changeEvent(event);
        // The text scale is read from the parent, so a new parent means restyling. Font changes
        // must not lead here: applyStyle sets the font itself and would trigger itself again.
        if (event->type() == QEvent::ParentChange)
            applyStyle();
    }

private:
    void applyStyle()
    {
        const qreal scale = parentWidget() ? homeTextScale(parentWidget()) : 1.0;
        setFont(orvatFont(13 * scale, 700));
        QPalette colours = palette();
        colours.setColor(QPalette::WindowText, OrvatColors::secondaryText);
        setPalette(colours);
    }
};

// The inner edit gets the plain name and the surrounding field the name with "-field", so they can
// be found separately. The pattern also accepts empty text, which stands for no bound.
OrvatInputField *followerField(const QString &label, const QString &name)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(name);
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    edit->setInputMethodHints(Qt::ImhDigitsOnly);
    auto *field = new OrvatInputField(edit, orvatInputDecoration(QStringLiteral("不限"), label));
    field->setObjectName(name + QStringLiteral("-field"));
    field->setMinimumHeight(44);
    return field;
}

} // namespace

// The order of construction matters: the initial sort, category and origin are taken over first
// because they shape the labels, and the watcher's first update comes last because buildCategories
// needs the grids and rows to exist.
HomeFilterSortPage::HomeFilterSortPage(ProviderContainer &container,
                                       std::optional<HomeCreatorFilterSelection> initial,
                                       QWidget *parent)
    : QWidget(parent)
    , m_watcher(this, [this] { buildCategories(); })
{
    m_watcher.useContainer(container);
    setObjectName(QStringLiteral("home-filter-sort-page"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#home-filter-sort-page { background: %1; }")
                      .arg(OrvatColors::pageBackground.name()));

    if (initial) {
        m_fromHall = initial->fromHall;
        m_sort = initial->sort;
        m_category = HomeCreatorFilterSelection::normalizedCategory(initial->category);
    }

    m_appBar = new OrvatSecondaryAppBar(QStringLiteral("筛选与排序"), this);
    m_appBar->backButton()->setToolTip(QStringLiteral("返回"));
    auto *resetAction = new OrvatAppBarTextAction(QStringLiteral("重置"));
    resetAction->setObjectName(QStringLiteral("home-filter-reset"));
    m_appBar->addTrailingWidget(resetAction);
    connect(m_appBar, &OrvatSecondaryAppBar::backRequested, this, &HomeFilterSortPage::goBack);
    connect(resetAction, &QAbstractButton::clicked, this, &HomeFilterSortPage::reset);

    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("home-filter-content"));
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(16, 16, 16, 16);
    m_contentLayout->setSpacing(20);

    // The sort card.
    auto *card = new MineSectionCard(
        {}, MineSectionCardStyle{QMargins(), QMargins(), MineCardRadii::all(12)});
    card->setObjectName(QStringLiteral("home-filter-sort-group"));
    card->setAccessibleName(QStringLiteral("排序方式"));
    m_sortGroup = new QButtonGroup(this);
    m_sortGroup->setExclusive(true);
    for (HomeCreatorSort sort : kSorts) {
        auto *row = new SortOptionRow(sortLabel(sort, m_fromHall));
        row->setObjectName(QStringLiteral("home-filter-sort-") + sortKeyName(sort));
        // The enum value serves as the button id, which showState compares with m_sort.
        m_sortGroup->addButton(row, static_cast<int>(sort));
        m_sortRows << row;
        card->addChild(row);
        // Captures this row's sort by value; the loop variable is gone by the time of a click.
        connect(row, &QAbstractButton::clicked, this, [this, sort] { chooseSort(sort); });
    }
    QWidget *note = nullptr;
    if (m_fromHall) {
        auto *label = new OrvatLabel(QStringLiteral(
            "综合推荐包含运营推荐因素；最近更新按作品发布时间排序，登录提示不参与排序。"));
        label->setObjectName(QStringLiteral("home-filter-hall-note"));
        label->setWordWrap(true);
        label->setFont(orvatFont(12, 400));
        QPalette colours = label->palette();
        colours.setColor(QPalette::WindowText, OrvatColors::secondaryText);
        label->setPalette(colours);
        note = label;
    }
    m_contentLayout->addWidget(section(QStringLiteral("排序方式"), card, note));

    // Categories: "全部" until the catalogue is in.
    m_categoryGrid = new FilterOptionGrid;
    m_categoryGrid->setObjectName(QStringLiteral("home-filter-categories"));
    m_contentLayout->addWidget(section(QStringLiteral("内容分类"), m_categoryGrid));

    // Follower range.
    auto *range = new QWidget;
    auto *rangeLayout = new QVBoxLayout(range);
    rangeLayout->setContentsMargins(0, 0, 0, 0);
    rangeLayout->setSpacing(12);
    auto *fields = new QHBoxLayout;
    fields->setSpacing(12);
    m_minimum = followerField(QStringLiteral("最低粉丝数"), QStringLiteral("home-filter-min"));
    m_maximum = followerField(QStringLiteral("最高粉丝数"), QStringLiteral("home-filter-max"));
    fields->addWidget(m_minimum, 1);
    fields->addWidget(m_maximum, 1);
    rangeLayout->addLayout(fields);
    m_presetGrid = new FilterOptionGrid;
    m_presetGrid->setObjectName(QStringLiteral("home-filter-presets"));
    QList<FilterOptionButton *> presets;
    for (int i = 0; i < int(std::size(presetValues)); ++i) {
        // Built once and never replaced, unlike the category chips, so the button's index can be
        // captured as the preset's identity.
        auto *preset = new FilterOptionButton(QString::fromUtf8(kPresetLabels[i]),
                                              FilterOptionButton::Look::filled);
        preset->setObjectName(QStringLiteral("home-filter-preset-") +
                              QString::number(presetValues[i]));
        connect(preset, &QAbstractButton::clicked, this, [this, i] { choosePreset(i); });
        presets << preset;
    }
    m_presetGrid->setOptions(presets);
    rangeLayout->addWidget(m_presetGrid);
    m_contentLayout->addWidget(section(QStringLiteral("粉丝数范围（位）"), range));
    m_contentLayout->addStretch(1);

    if (initial) {
        // The bounds wait until here because their fields have only just been built. Writing them
        // does not light a preset, even if the numbers match one.
        minimumEdit()->setText(boundText(initial->minimumFollowers));
        maximumEdit()->setText(boundText(initial->maximumFollowers));
    }
    // Only the user's typing drops the preset, never the preset's own writing.
    for (QLineEdit *edit : {minimumEdit(), maximumEdit()}) {
        // QLineEdit emits textEdited for user edits but not for setText or clear, which
        // choosePreset and reset use; textChanged would drop the preset as soon as it was written.
        connect(edit, &QLineEdit::textEdited, this, [this] {
            m_preset.reset();
            showState();
        });
    }

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("home-filter-scroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so the option grids reflow their columns instead
    // of scrolling sideways.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_scroll->viewport()->setAutoFillBackground(false);
    m_content->setAutoFillBackground(false);
    // Called once the content has its layout, as QScrollArea expects; the scroll area owns the
    // content from here on.
    m_scroll->setWidget(m_content);

    m_footer = new FooterBar;
    m_footer->setObjectName(QStringLiteral("home-filter-footer"));
    auto *footerLayout = new QVBoxLayout(m_footer);
    footerLayout->setContentsMargins(16, 12, 16, 12);
    m_confirm = new QPushButton(QStringLiteral("确认筛选"));
    m_confirm->setObjectName(QStringLiteral("home-filter-confirm"));
    OrvatTheme::applyButtonVariant(m_confirm, OrvatButtonVariant::Filled);
    m_confirm->setMinimumHeight(48);
    m_confirm->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    footerLayout->addWidget(m_confirm);
    connect(m_confirm, &QPushButton::clicked, this, &HomeFilterSortPage::confirm);

    m_pageLayout = new QVBoxLayout(this);
    m_pageLayout->setContentsMargins(0, 0, 0, 0);
    m_pageLayout->setSpacing(0);
    m_pageLayout->addWidget(m_appBar);
    m_pageLayout->addWidget(m_scroll, 1);
    // The footer starts below the scroll area, where it stays visible; placeFooter may move it
    // once the page has a size.
    m_pageLayout->addWidget(m_footer);

    // Works before any chips exist, since the chip loop then has nothing to visit. It runs again
    // when buildCategories adds them.
    showState();
    m_watcher.updateNow();
}

HomeFilterSortPage::~HomeFilterSortPage() = default;

// The origin changes two labels, comprehensive and recentActivity; the others read the same from
// either place. newCreator has a label although the card does not offer it.
QString HomeFilterSortPage::sortLabel(HomeCreatorSort sort, bool fromHall)
{
    switch (sort) {
    case HomeCreatorSort::comprehensive:
        return fromHall ? QStringLiteral("综合推荐") : QStringLiteral("综合排序");
    case HomeCreatorSort::followers:
        return QStringLiteral("粉丝数从高到低");
    case HomeCreatorSort::posts:
        return QStringLiteral("作品数从多到少");
    case HomeCreatorSort::recentActivity:
        return fromHall ? QStringLiteral("最近更新优先") : QStringLiteral("最近活跃优先");
    case HomeCreatorSort::newCreator:
        return QStringLiteral("新晋 UP 主");
    }
    return QString();
}

bool HomeFilterSortPage::footerFits(int availableHeight, qreal textScale)
{
    // At text scale 1 the limit is 160 + 19.2 = 179.2, so 180 fits and 179 does not; at scale 2 it
    // rises to 198.4.
    return availableHeight >= 160 + 1.2 * 16 * textScale;
}

// Returns a box without a parent, which the caller's layout adopts. A null `after` also leaves out
// the gap above it.
QWidget *HomeFilterSortPage::section(const QString &title, QWidget *content, QWidget *after)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *heading = new SectionTitle(title, box);
    layout->addWidget(heading);
    layout->addSpacing(8);
    layout->addWidget(content);
    if (after) {
        layout->addSpacing(8);
        layout->addWidget(after);
    }
    return box;
}

QLineEdit *HomeFilterSortPage::minimumEdit() const
{
    return m_minimum->lineEdit();
}

QLineEdit *HomeFilterSortPage::maximumEdit() const
{
    return m_maximum->lineEdit();
}

// Includes "全部" as the first entry, so a comparison with the catalogue has to skip one.
QStringList HomeFilterSortPage::categoryLabels() const
{
    QStringList labels;
    for (const FilterOptionButton *option : m_categoryGrid->options())
        labels << option->text();
    return labels;
}

// Runs as the watcher's callback as well as at construction, so it may find chips already in
// place.
void HomeFilterSortPage::buildCategories()
{
    const AsyncValue<QList<InterestCategory>> catalogue =
        m_watcher.watch(interestCategoriesProvider);
    // Loading or failed: "全部" alone, the other sections work.
    QList<InterestCategory> categories;
    if (const QList<InterestCategory> *loaded = catalogue.valueOrNull())
        categories = *loaded;
    QList<QString> codes;
    QStringList names;
    for (const InterestCategory &category : categories) {
        codes << category.code;
        names << category.name;
    }
    // Keeps the chips, and any keyboard focus on them, when codes and names are unchanged. The
    // test for no options is what lets the first run through: with an empty catalogue both
    // comparisons already hold, and "全部" would never be made.
    if (!m_categoryGrid->options().isEmpty() && codes == m_categoryCodes &&
        categoryLabels().mid(1) == names)
        return;
    // Stored before showState runs, because chip i is matched with code i - 1 of this list.
    m_categoryCodes = codes;

    QList<FilterOptionButton *> chips;
    const auto addChip = [&](const QString &label, const QString &keySuffix,
                             std::optional<QString> code) {
        auto *chip = new FilterOptionButton(label, FilterOptionButton::Look::outlined);
        chip->setObjectName(QStringLiteral("home-filter-category-") + keySuffix);
        // isSelected() still tells the state before the click, as the button does not toggle
        // itself, so it can be passed on as wasSelected.
        connect(chip, &QAbstractButton::clicked, this,
                [this, chip, code] { chooseCategory(code, chip->isSelected()); });
        chips << chip;
    };
    addChip(QStringLiteral("全部"), QStringLiteral("all"), std::nullopt);
    for (const InterestCategory &category : categories)
        addChip(category.name, category.code, category.code);
    m_categoryGrid->setOptions(chips);
    // New chips start unselected, so the choice is applied again. A chosen category missing from
    // the catalogue lights no chip, not even "全部", but stays in m_category and is still returned
    // by selection().
    showState();
}

void HomeFilterSortPage::chooseSort(HomeCreatorSort sort)
{
    m_sort = sort;
    showState();
}

void HomeFilterSortPage::chooseCategory(const std::optional<QString> &code, bool wasSelected)
{
    // Deselecting a chip is choosing every category.
    m_category = wasSelected ? std::nullopt : code;
    showState();
}

// A preset is a lower bound alone, so the maximum is cleared. m_preset merely records which button
// to light; selection() reads the numbers from the fields.
void HomeFilterSortPage::choosePreset(int index)
{
    m_preset = index;
    minimumEdit()->setText(QString::number(presetValues[index]));
    maximumEdit()->clear();
    showState();
}

// Leaves the page open; the cleared choice reaches the caller once confirm is pressed.
void HomeFilterSortPage::reset()
{
    m_sort = HomeCreatorSort::comprehensive;
    m_category.reset();
    minimumEdit()->clear();
    maximumEdit()->clear();
    m_preset.reset();
    showState();
}

// Takes the bounds from the text as it stands, so typed and preset numbers go the same way. An
// empty field becomes no bound, and fromHall is false whatever page this one was opened from.
HomeCreatorFilterSelection HomeFilterSortPage::selection() const
{
    HomeCreatorFilterSelection result;
    result.fromHall = false;
    result.sort = m_sort;
    result.category = m_category;
    result.minimumFollowers = parsedBound(minimumEdit()->text());
    result.maximumFollowers = parsedBound(maximumEdit()->text());
    return result;
}

void HomeFilterSortPage::confirm()
{
    // The selection is read here, before the coroutine is started, so later changes to the page
    // cannot alter it.
    spawn(popPage(this, std::any(selection())), kTag);
}

void HomeFilterSortPage::goBack()
{
    // Pops an empty value, which lets the caller tell leaving from confirming, where the value
    // holds a selection.
    spawn(popPage(this, std::any()), kTag);
}

// Safe to call after any change: setting the checked state emits no clicked signal, so the
// handlers connected to clicks are not entered again.
void HomeFilterSortPage::showState()
{
    for (SortOptionRow *row : std::as_const(m_sortRows))
        row->setChecked(m_sortGroup->id(row) == static_cast<int>(m_sort));
    // A sort the card does not offer leaves every row clear.
    if (!std::count(kSorts.begin(), kSorts.end(), m_sort)) {
        // An exclusive group refuses to uncheck its checked button, so exclusiveness is lifted
        // while the rows are cleared and then restored for later clicks.
        m_sortGroup->setExclusive(false);
        for (SortOptionRow *row : std::as_const(m_sortRows))
            row->setChecked(false);
        m_sortGroup->setExclusive(true);
    }
    const QList<FilterOptionButton *> &chips = m_categoryGrid->options();
    for (qsizetype i = 0; i < chips.size(); ++i) {
        // Chip 0 is "全部" and stands for no category. Two empty optionals compare equal, so it is
        // lit exactly when m_category is empty.
        const std::optional<QString> code =
            i == 0 ? std::nullopt : std::optional<QString>(m_categoryCodes.value(i - 1));
        chips.at(i)->setSelected(code == m_category);
    }
    const QList<FilterOptionButton *> &presets = m_presetGrid->options();
    for (qsizetype i = 0; i < presets.size(); ++i)
        presets.at(i)->setSelected(m_preset == int(i));
}

void HomeFilterSortPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeFooter();
}

void HomeFilterSortPage::placeFooter()
{
    // With a page 240 high and a bar of 56, 184 is left; at text scale 1 that passes 179.2 and the
    // footer stays pinned.
    const int available = height() - m_appBar->height();
    const bool pinned = footerFits(available, homeTextScale(this));
    // Resizing calls this often; the footer changes layouts only when the answer flips.
    if (pinned == m_footerPinned)
        return;
    m_footerPinned = pinned;
    if (pinned) {
        m_contentLayout->removeWidget(m_footer);
        m_pageLayout->addWidget(m_footer);
    } else {
        m_pageLayout->removeWidget(m_footer);
        // Lands after the stretch at the end of the content, so the button scrolls with the
        // sections and a very low page keeps room for them. addWidget also gives the footer its
        // new parent.
        m_contentLayout->addWidget(m_footer);
    }
}

} // namespace orvat
