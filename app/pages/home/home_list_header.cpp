/*
 * Builds the part of the home page above the posts and keeps it in step with the page's state. The
 * constructor makes the sections once, and show() then goes through the entry section, the
 * featured creators and a new layout pass, switching visibility rather than building sections
 * anew. Copies of what was shown last let it skip parts that did not change, and the handlers of
 * operations and creator cards read those copies by index, so they must be kept in line with the
 * rows and cards. User actions leave through the shared HomeHeaderActions, whose functions may be
 * empty.
 */
#include "home_list_header.h"

#include "app/components/common/detail/orvat_status_glyphs.h"
#include "app/components/companion/companion_home_entry.h"
#include "app/components/creator/hall_creator_card.h"
#include "app/components/friend/user_display_name_scope.h"
#include "app/components/home/home_activity_banner.h"
#include "app/components/home/home_image_placeholder.h"
#include "app/components/home/industry_tabs.h"
#include "app/components/offline/primary_offline_notice.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/viewmodels/home/home_refresh_status.h"
#include "home_page_parts.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace orvat {

namespace {

constexpr int sidePadding = 16;
constexpr int bannerPlaceholderHeight = 140;
constexpr int operationHeight = 48;
constexpr int featuredGap = 12;
constexpr int featuredHeaderHeight = 44;

// One operation of the category: its title and a trailing chevron.
class HomeOperationRow : public QAbstractButton
{
public:
    explicit HomeOperationRow(QWidget *parent)
        : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setFixedHeight(operationHeight);
    }

    void setTitle(const QString &title)
    {
        setText(title);
        setAccessibleName(title);
        update();
    }

    QSize sizeHint() const override { return {358, operationHeight}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // In a row 48 high the box runs from 4.5 to 47.5, which leaves a clear gap above it; the
        // halves put the 1 wide line on pixel centres.
        const QRectF box = QRectF(rect()).adjusted(0.5, 4.5, -0.5, -0.5);
        painter.setPen(QPen(hasFocus() ? OrvatColors::brand : OrvatColors::outline, 1));
        painter.setBrush(isDown() || underMouse() ? OrvatColors::brandTint
                                                  : OrvatColors::pageBackground);
        painter.drawRoundedRect(box, 12, 12);
        const QColor ink = isEnabled() ? OrvatColors::text : OrvatColors::secondaryText;
        painter.setPen(ink);
        painter.setFont(orvatFont(14, 600));
        // The 40 kept free on the right holds the chevron: it runs from 32 to 14 before the box's
        // edge, which leaves 8 between it and an elided title.
        const QRect textBox = box.toRect().adjusted(14, 0, -40, 0);
        painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
                         painter.fontMetrics().elidedText(text(), Qt::ElideRight,
                                                          textBox.width()));
        const QRectF chevron(box.right() - 32, box.center().y() - 9, 18, 18);
        paintOrvatStatusGlyph(painter, OrvatStatusGlyph::ChevronRight, chevron,
                              isEnabled() ? OrvatColors::brand : OrvatColors::secondaryText);
    }
    void enterEvent(QEnterEvent *event) override
    {
        QAbstractButton::enterEvent(event);
        update();
    }
    void leaveEvent(QEvent *event) override
    {
        QAbstractButton::leaveEvent(event);
        update();
    }
};

// The white ground of the entry section.
class WhiteSection : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), OrvatColors::surface);
    }
};

// Shows what it holds with rounded corners (the banner placeholder): the
// held widget is drawn through a smooth clip instead of being shown itself.
class RoundedBox : public QWidget
{
public:
    RoundedBox(QWidget *child, int height, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_child(child)
    {
        // The box becomes the child's Qt parent and so deletes it; the child stays hidden, or it
        // would paint itself over the clipped picture.
        child->setParent(this);
        child->hide();
        setFixedHeight(height);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Nothing lays out the hidden child, so it takes the box's size here, before grab()
        // renders it into a pixmap.
        m_child->resize(size());
        const QPixmap picture = m_child->grab();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 16, 16);
        painter.setClipPath(path);
        painter.drawPixmap(rect(), picture);
    }

private:
    QWidget *m_child;
};

// Compares ids and their order, nothing else: 7, 9 against 9, 7 differs, while a changed name or
// follow state counts as the same, and showFeatured() binds the kept card again instead of making
// new ones.
bool sameLayoutOfCreators(const QList<HomeCreator> &a, const QList<HomeCreator> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].id != b[i].id)
            return false;
    }
    return true;
}

} // namespace

// The arguments are moved into the members, so later code reads m_clock and m_actions;
// buildEntry() hands m_clock on and needs it set.
HomeListHeader::HomeListHeader(std::shared_ptr<Clock> clock,
                               std::shared_ptr<const HomeHeaderActions> actions, QWidget *parent)
    : QWidget(parent)
    , m_clock(std::move(clock))
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("home-list-header"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_offline = new PrimaryOfflineNotice(QStringLiteral("home"),
                                         QStringLiteral("home:") + HomeCategory::recommend().key,
                                         this);
    layout->addWidget(m_offline);

    auto *entry = new WhiteSection(this);
    entry->setObjectName(QStringLiteral("home-entry-section"));
    buildEntry(entry);
    layout->addWidget(entry);

    buildFeatured();
    layout->addWidget(m_featured);

    m_postsHeader = new HomeSectionHeader(QStringLiteral("新人发光"), QStringLiteral("寻找宝藏"));
    m_postsHeader->setObjectName(QStringLiteral("home-new-creators-header"));
    // The function is looked up at the click, so it may be set after this header is built.
    connect(m_postsHeader, &HomeSectionHeader::actionClicked, this, [this] {
        if (m_actions->treasure)
            m_actions->treasure();
    });
    auto *postsTitle = new QWidget(this);
    auto *postsLayout = new QVBoxLayout(postsTitle);
    postsLayout->setContentsMargins(sidePadding, 8, sidePadding, 8);
    postsLayout->addWidget(m_postsHeader);
    layout->addWidget(postsTitle);
}

HomeListHeader::~HomeListHeader() = default;

// Stacks the entry section from top to bottom. Parts that come and go are hidden, and a hidden
// widget takes no room in the column, so showEntry() switches visibility and does not have to move
// a part.
void HomeListHeader::buildEntry(QWidget *entry)
{
    auto *column = new QVBoxLayout(entry);
    column->setContentsMargins(sidePadding, 8, sidePadding, 0);
    column->setSpacing(0);

    m_notice = new HomeRefreshNotice(entry);
    m_notice->hide();
    connect(m_notice, &HomeRefreshNotice::retry, this, [this] {
        if (m_actions->refresh)
            m_actions->refresh();
    });
    column->addWidget(m_notice);

    m_stateCard = new HomeStateCard(entry);
    m_stateCard->hide();
    connect(m_stateCard, &HomeStateCard::primaryClicked, this, [this] {
        if (m_actions->refresh)
            m_actions->refresh();
    });
    column->addWidget(m_stateCard);

    // The empty state has its own card, so showEmpty() is called once here and the failure text
    // set later goes to m_stateCard.
    m_emptyCard = new HomeStateCard(entry);
    m_emptyCard->setObjectName(QStringLiteral("home-empty-card"));
    m_emptyCard->showEmpty();
    m_emptyCard->hide();
    connect(m_emptyCard, &HomeStateCard::primaryClicked, this, [this] {
        if (m_actions->refresh)
            m_actions->refresh();
    });
    connect(m_emptyCard, &HomeStateCard::secondaryClicked, this, [this] {
        if (m_actions->treasure)
            m_actions->treasure();
    });
    column->addWidget(m_emptyCard);

    m_progress = new HomeProgressStrip(m_clock, entry);
    column->addWidget(m_progress);

    m_bannerPlaceholder = new HomeImagePlaceholder(HomeImagePlaceholderVariant::banner);
    auto *placeholderBox = new RoundedBox(m_bannerPlaceholder, bannerPlaceholderHeight, entry);
    placeholderBox->setObjectName(QStringLiteral("home-banner-placeholder"));
    column->addWidget(placeholderBox);

    m_bannerEmpty = new HomeEmptySection(QStringLiteral("暂无进行中的精选活动"), entry);
    m_bannerEmpty->setObjectName(QStringLiteral("home-banner-empty"));
    m_bannerEmpty->hide();
    column->addWidget(m_bannerEmpty);

    m_banner = new HomeActivityBanner(entry);
    m_banner->setClock(m_clock);
    m_banner->hide();
    connect(m_banner, &HomeActivityBanner::pageChanged, this, [this](int index) {
        if (m_actions->bannerPageChanged)
            m_actions->bannerPageChanged(index);
    });
    connect(m_banner, &HomeActivityBanner::bannerTapped, this, [this] {
        if (m_actions->openSelectedBanner)
            m_actions->openSelectedBanner();
    });
    column->addWidget(m_banner);

    column->addSpacing(12);
    m_companion = new CompanionHomeEntry(entry);
    column->addWidget(m_companion);
    column->addSpacing(8);

    m_tabs = new IndustryTabs(entry);
    m_tabs->setClock(m_clock);
    m_tabs->setObjectName(QStringLiteral("home-category-tabs"));
    connect(m_tabs, &IndustryTabs::selected, this, [this](int index) {
        // Nothing to switch until there is content.
        if (m_hadContent && m_actions->selectCategory)
            m_actions->selectCategory(index);
    });
    column->addWidget(m_tabs);

    m_operations = new QWidget(entry);
    m_operations->setObjectName(QStringLiteral("home-category-operations"));
    auto *operations = new QVBoxLayout(m_operations);
    operations->setContentsMargins(0, 4, 0, 0);
    operations->setSpacing(4);
    m_operations->hide();
    column->addWidget(m_operations);
    column->addSpacing(16);
}

// The body holds three alternatives, the loading cards, the empty text and the scrolling row, with
// equal stretch; showFeatured() shows one of them at a time, and it gets the height the section's
// title leaves.
void HomeListHeader::buildFeatured()
{
    m_featured = new QWidget(this);
    m_featured->setObjectName(QStringLiteral("home-featured-section"));
    auto *column = new QVBoxLayout(m_featured);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_featuredHeader = new HomeSectionHeader(QStringLiteral("精选推荐"), QStringLiteral("查看全部"));
    m_featuredHeader->setObjectName(QStringLiteral("home-featured-header"));
    m_featuredHeader->setFixedHeight(featuredHeaderHeight);
    connect(m_featuredHeader, &HomeSectionHeader::actionClicked, this, [this] {
        if (m_actions->hallOfFame)
            m_actions->hallOfFame();
    });
    auto *headerBox = new QWidget(m_featured);
    auto *headerLayout = new QVBoxLayout(headerBox);
    headerLayout->setContentsMargins(sidePadding, 0, sidePadding, 0);
    headerLayout->addWidget(m_featuredHeader);
    column->addWidget(headerBox);

    auto *body = new QWidget(m_featured);
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);

    m_creatorLoadingRow = new QWidget(body);
    auto *loadingRow = new QHBoxLayout(m_creatorLoadingRow);
    loadingRow->setContentsMargins(sidePadding, 0, sidePadding, 0);
    loadingRow->setSpacing(featuredGap);
    // Equal stretch shares the width: at 390, less 16 on both sides and a gap of 12, the two cards
    // get 173 each.
    for (int i = 0; i < 2; ++i) {
        auto *card = new HomeLoadingCard(HomeLoadingCard::Kind::creator, m_creatorLoadingRow);
        m_creatorLoading.append(card);
        loadingRow->addWidget(card, 1);
    }
    bodyLayout->addWidget(m_creatorLoadingRow, 1);

    auto *emptyBox = new QWidget(body);
    auto *emptyLayout = new QVBoxLayout(emptyBox);
    emptyLayout->setContentsMargins(sidePadding, 0, sidePadding, 0);
    m_featuredEmpty = new HomeEmptySection(QStringLiteral("暂无符合条件的 UP 主"), emptyBox);
    m_featuredEmpty->setObjectName(QStringLiteral("home-featured-empty"));
    emptyLayout->addWidget(m_featuredEmpty);
    emptyLayout->addStretch(1);
    emptyBox->hide();
    bodyLayout->addWidget(emptyBox, 1);

    m_featuredScroll = new QScrollArea(body);
    m_featuredScroll->setObjectName(QStringLiteral("home-featured-creators"));
    m_featuredScroll->setAccessibleName(QStringLiteral("精选推荐"));
    m_featuredScroll->setFrameShape(QFrame::NoFrame);
    m_featuredScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_featuredScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The row is sized by hand in showFeatured(); a resizable widget would be fitted to the
    // viewport instead.
    m_featuredScroll->setWidgetResizable(false);
    m_featuredScroll->viewport()->setAutoFillBackground(false);
    m_creatorRow = new QWidget;
    m_creatorRow->setAutoFillBackground(false);
    // setWidget() takes ownership of the row and turns its background filling on, which is why it
    // is turned off again afterwards.
    m_featuredScroll->setWidget(m_creatorRow);
    // The scroll area paints what it holds; the row lets the page show through.
    m_creatorRow->setAutoFillBackground(false);
    m_featuredScroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_featuredScroll->hide();
    bodyLayout->addWidget(m_featuredScroll, 1);
    column->addWidget(body, 1);

    m_featured->setFixedHeight(featuredHeight());
}

// The same height serves the loading, empty and filled states, so the posts below do not jump when
// the creators arrive.
int HomeListHeader::featuredHeight() const
{
    return HallCreatorCard::preferredHeight(this) + featuredHeaderHeight;
}

QList<QAbstractButton *> HomeListHeader::operationRows() const
{
    return m_operationRows;
}

QList<HallCreatorCard *> HomeListHeader::creatorCards() const
{
    return m_creatorCards;
}

// Brings the header up to date with the input and can be called again whenever the page changes;
// banners, tabs, operations and cards are compared with what was shown before. The layout pass
// comes last because the steps before it change visibility and heights.
void HomeListHeader::show(const HomeHeaderInput &input)
{
    const HomeRefreshStatus empty;
    const HomeRefreshStatus &status = input.status ? *input.status : empty;
    const QList<HomeCategory> categories = homeShownCategories(input.state);
    const int selected = homeShownCategoryIndex(input.state, int(categories.size()));
    const bool retaining = status.retainingPreviousCategory;

    const QString view = QStringLiteral("home:") + categories.value(selected).key;
    if (view != m_shownView) {
        m_shownView = view;
        m_offline->setView(view);
    }
    showEntry(input, categories, selected, retaining);
    showFeatured(input, retaining);
    relayout();
}

// Lets homeEntryShape() decide which of the notice, failure card, empty card and progress strip
// appear, then fills banners, tabs and operations from the state. A null state is treated as no
// content, and the placeholder then stands where the banners go.
void HomeListHeader::showEntry(const HomeHeaderInput &input,
                               const QList<HomeCategory> &categories, int selected,
                               bool retaining)
{
    const HomeRefreshStatus empty;
    const HomeRefreshStatus &status = input.status ? *input.status : empty;
    const HomeEntryShape shape = homeEntryShape(input.state, input.error, status);

    if (shape.notice)
        m_notice->setMessage(*shape.notice);
    m_notice->setVisible(shape.notice.has_value());
    if (shape.errorTitle)
        m_stateCard->showFailure(*shape.errorTitle, shape.refreshing);
    m_stateCard->setVisible(shape.errorTitle.has_value());
    m_emptyCard->setVisible(shape.emptyCard);
    m_progress->setRunning(shape.refreshing);

    const bool hasContent = input.state != nullptr;
    // The tabs' handler reads this when a tab is selected, to ignore taps while there is no
    // content.
    m_hadContent = hasContent;
    // The parent is the RoundedBox; showing the placeholder itself would let it paint without the
    // rounded clip.
    m_bannerPlaceholder->parentWidget()->setVisible(!hasContent);
    const QList<HomeBanner> banners = hasContent ? input.state->content.banners
                                                 : QList<HomeBanner>();
    m_bannerEmpty->setVisible(hasContent && banners.isEmpty());
    const bool carousel = hasContent && !banners.isEmpty();
    if (carousel) {
        const int index = input.state->selectedBannerIndex;
        if (banners != m_shownBanners || index != m_shownBannerIndex) {
            m_shownBanners = banners;
            m_shownBannerIndex = index;
            m_banner->setBanners(banners, index);
        }
    } else if (!m_shownBanners.isEmpty()) {
        // The copies are reset along with the carousel, so the banners are set again when the same
        // list returns.
        m_shownBanners.clear();
        m_shownBannerIndex = -1;
        m_banner->setBanners({}, 0);
    }
    m_banner->setVisible(carousel);

    QStringList labels;
    for (const HomeCategory &category : categories)
        labels.append(category.name);
    if (labels != m_shownLabels || selected != m_shownSelected) {
        m_shownLabels = labels;
        m_shownSelected = selected;
        m_tabs->setLabels(labels, selected);
    }

    showOperations(hasContent ? input.state->content.categoryOperations : QList<HomeBanner>(),
                   retaining);
}

// Reuses rows by position: going from 3 operations to 1 deletes the last two, going back to 3
// makes rows for indexes 1 and 2. Growing and shrinking happen at the end, which keeps the index
// held by a row's handler equal to its place.
void HomeListHeader::showOperations(const QList<HomeBanner> &operations, bool retaining)
{
    // retaining is compared as well, because it alone changes whether the rows are enabled.
    if (operations == m_shownOperations && retaining == m_shownRetaining &&
        m_operationRows.size() == operations.size())
        return;
    m_shownOperations = operations;
    m_shownRetaining = retaining;
    auto *layout = static_cast<QVBoxLayout *>(m_operations->layout());
    while (m_operationRows.size() > operations.size())
        delete m_operationRows.takeLast();
    while (m_operationRows.size() < operations.size()) {
        auto *row = new HomeOperationRow(m_operations);
        const qsizetype index = m_operationRows.size();
        connect(row, &QAbstractButton::clicked, this, [this, index] {
            // The operation is looked up at the click, so a reused row opens the one it now shows;
            // the retaining test and the disabled state both hold back taps while older content is
            // kept.
            if (index < m_shownOperations.size() && !m_shownRetaining &&
                m_actions->openOperation)
                m_actions->openOperation(m_shownOperations[index]);
        });
        layout->addWidget(row);
        m_operationRows.append(row);
    }
    for (qsizetype i = 0; i < operations.size(); ++i) {
        auto *row = static_cast<HomeOperationRow *>(m_operationRows[i]);
        row->setObjectName(QStringLiteral("category-operation-%1").arg(operations[i].id));
        row->setTitle(operations[i].title);
        row->setEnabled(!retaining);
    }
    m_operations->setVisible(!operations.isEmpty());
}

// Works in two steps: new cards when the creators' ids or order changed, then a bind for the cards
// whose content differs. When one creator of ten changes in place, one card is bound again and
// nine are left alone.
void HomeListHeader::showFeatured(const HomeHeaderInput &input, bool retaining)
{
    const bool hasContent = input.state != nullptr;
    const QList<HomeCreator> creators =
        hasContent ? input.state->content.featuredCreators : QList<HomeCreator>();
    m_creatorLoadingRow->setVisible(!hasContent);
    m_featuredEmpty->parentWidget()->setVisible(hasContent && creators.isEmpty());
    m_featuredScroll->setVisible(!creators.isEmpty());
    // The featured row takes no taps while the content belongs to the category before.
    m_featuredScroll->setEnabled(!retaining);

    if (!sameLayoutOfCreators(creators, m_shownCreators)) {
        qDeleteAll(m_creatorCards);
        m_creatorCards.clear();
        for (qsizetype i = 0; i < creators.size(); ++i) {
            auto *card = new HallCreatorCard(m_creatorRow);
            connect(card, &HallCreatorCard::openRequested, this, [this, i] {
                // m_shownCreators is read at the click, so the handler passes on the latest data,
                // such as a changed follow state.
                if (i < m_shownCreators.size() && m_actions->openCreator)
                    m_actions->openCreator(m_shownCreators[i]);
            });
            connect(card, &HallCreatorCard::followRequested, this, [this, i] {
                if (i < m_shownCreators.size() && m_actions->followCreator)
                    m_actions->followCreator(m_shownCreators[i]);
            });
            // A child added to a parent that is already visible stays hidden until it is shown.
            card->show();
            m_creatorCards.append(card);
        }
        m_shownViewer.reset();
        // With no copies left, the loop below binds every new card; without this, a card could be
        // skipped as unchanged while still blank.
        m_shownCreators.clear();
    }
    for (qsizetype i = 0; i < creators.size(); ++i) {
        const HomeCreator &creator = creators[i];
        // The viewer is compared too, because showFollow depends on it.
        if (i < m_shownCreators.size() && m_shownCreators[i] == creator &&
            m_shownViewer == input.viewerCreatorId)
            continue;
        HallCreatorCardContent content;
        UserNameQuery query;
        query.creatorId = creator.id;
        content.name = userName(this, creator.name, query);
        content.tag = creator.tag;
        content.intro = creator.intro;
        content.avatarUrl = creator.avatarUrl;
        content.following = creator.isFollowing;
        // Viewer 7 gets no follow button on creator 7; without a viewer the button is shown on all
        // cards.
        content.showFollow = !input.viewerCreatorId || creator.id != *input.viewerCreatorId;
        m_creatorCards[i]->bind(content);
    }
    // Stored after the loop, which still needs the former list to compare with.
    m_shownCreators = creators;
    m_shownViewer = input.viewerCreatorId;

    const int cardHeight = HallCreatorCard::preferredHeight(this);
    int x = sidePadding;
    for (HallCreatorCard *card : m_creatorCards) {
        card->setGeometry(x, 0, HallCreatorCard::cardWidth, cardHeight);
        x += HallCreatorCard::cardWidth + featuredGap;
    }
    // The last gap is swapped for the side padding: two cards of width w give 16 + w + 12 + w + 16
    // = 2w + 44.
    m_creatorRow->resize(std::max(0, x - featuredGap + sidePadding), cardHeight);
    m_featured->setFixedHeight(featuredHeight());
}

// Drops the layout's cached sizes, tells the parent that the size hint may have changed, and posts
// a layout request that is handled once control is back in the event loop. The event queue owns
// and deletes the posted event.
void HomeListHeader::relayout()
{
    if (QLayout *layout = this->layout())
        layout->invalidate();
    updateGeometry();
    QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
}

// Parts whose height follows their width make the layout answer for the given width; otherwise its
// plain size hint serves, and without a layout the height is 0.
int HomeListHeader::heightForWidth(int width) const
{
    QLayout *layout = this->layout();
    if (layout && layout->hasHeightForWidth())
        return layout->totalHeightForWidth(width);
    return layout ? layout->totalSizeHint().height() : 0;
}

QSize HomeListHeader::sizeHint() const
{
    return {390, heightForWidth(390)};
}

// The font scale changed: the featured row follows the creator card's height.
void HomeListHeader::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Without m_featured there is no section to size yet, which is the case until buildFeatured()
    // has run.
    if (event->type() == QEvent::FontChange && m_featured)
        m_featured->setFixedHeight(featuredHeight());
}

} // namespace orvat
