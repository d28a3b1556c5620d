/*
 * Shows one list row at a time as a post card, an empty notice or a load-more button, and is meant
 * to be bound again and again. bind() stores the row, builds that kind's widgets the first time
 * they are needed, fills them and hides the other kinds instead of deleting them. Layout and
 * height both depend on the stored row: contentHeight() reports what the row needs and
 * resizeEvent() places the content with the same insets, so the two have to change together.
 * Clicks also read the stored row, so they act on whatever is bound at that moment.
 */
#include "public_profile_row_widget.h"

#include "app/components/common/image/orvat_image_spinner.h"
#include "app/components/post/post_feed_card.h"
#include "app/components/post/post_media_grid.h"
#include "app/components/post/post_media_grid_input.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_theme.h"
#include "app/pages/discover/discover_row_parts.h"
#include "app/viewmodels/public_profile/public_profile_rules.h"

#include <QPushButton>
#include <algorithm>

namespace orvat {

namespace {

constexpr int kEmptyHeight = 200;
constexpr int kMoreHeight = 76;
// Centred in a row of kMoreHeight, the button leaves (76 - 52) / 2 = 12 pixels above and below.
constexpr int kMoreButtonHeight = 52;
constexpr int kSpinner = 18;

PostMediaGridInput mediaOf(const FeedPost &post)
{
    PostMediaGridInput media;
    media.interactive = true;
    media.postId = post.id;
    media.assetUrls = post.assetUrls;
    media.assetCount = int(post.assetCount);
    media.coverUrl = post.coverUrl;
    return media;
}

} // namespace

// The functions inside the actions may be empty, as each is tested before it is called, but the
// pointer itself is dereferenced untested and must not be null.
PublicProfileRowWidget::PublicProfileRowWidget(
    std::shared_ptr<const PublicProfileRowActions> actions, QWidget *parent)
    : MeasuredRowWidget(390, parent)
    , m_handlers(std::move(actions))
{}

PublicProfileRowWidget::~PublicProfileRowWidget() = default;

// m_card outlives a rebind to another kind, so the kind test is what keeps a hidden, outdated card
// from callers.
PostFeedCard *PublicProfileRowWidget::postCard() const
{
    return m_row.kind == PublicProfileRow::Kind::post ? m_card : nullptr;
}

PostMediaGrid *PublicProfileRowWidget::mediaGrid() const
{
    return m_row.kind == PublicProfileRow::Kind::post ? m_grid : nullptr;
}

QPushButton *PublicProfileRowWidget::moreButton() const
{
    return m_row.kind == PublicProfileRow::Kind::more ? m_more : nullptr;
}

QString PublicProfileRowWidget::emptyText() const
{
    return m_row.kind == PublicProfileRow::Kind::empty && m_empty ? m_empty->text() : QString();
}

void PublicProfileRowWidget::bind(const PublicProfileRow &row)
{
    // Stored before anything else because content(), resizeEvent() and the click handlers read
    // m_row, not the argument.
    m_row = row;
    switch (row.kind) {
    case PublicProfileRow::Kind::post: {
        setObjectName(QStringLiteral("public-profile-post-row"));
        if (!m_card) {
            m_grid = new PostMediaGrid;
            m_card = new PostFeedCard(nullptr, m_grid, nullptr, this);
            m_card->setObjectName(QStringLiteral("public-profile-post"));
            m_card->installEventFilter(this);
            // The grid can change height after binding, which makes the row's height out of date
            // until it is checked again.
            connect(m_grid, &PostMediaGrid::contentHeightChanged, this,
                    &PublicProfileRowWidget::scheduleHeightCheck);
            // Connected once per card, not once per bind, so the handler takes the id from m_row
            // when tapped; capturing it here would keep opening the first post.
            connect(m_card, &PostFeedCard::tapped, this, [this] {
                if (m_row.kind == PublicProfileRow::Kind::post && m_handlers->openPost)
                    m_handlers->openPost(m_row.post.id);
            });
        }
        // The page may supply its own clock; without one the label is worked out against the
        // current UTC time.
        const QDateTime now =
            m_handlers->now ? m_handlers->now() : QDateTime::currentDateTimeUtc();
        m_grid->bind(mediaOf(row.post));
        // A widget that is already visible gets no show event on rebinding, so the grid's state
        // has to be set here as well as in showEvent().
        m_grid->setPlacedInView(isVisible());
        const QString time = publicProfileTimeLabel(row.post.publishedAt, now);
        m_card->setTexts(publicProfilePostTitle(row.post), publicProfilePostSummary(row.post),
                         time.isEmpty() ? std::nullopt : std::optional(time));
        showOnly(m_card);
        break;
    }
    case PublicProfileRow::Kind::empty:
        setObjectName(QStringLiteral("public-profile-empty-row"));
        if (!m_empty)
            m_empty = new DiscoverStatusBlock(this);
        m_empty->set(DiscoverStatusBlock::Mark::empty, QStringLiteral("暂时还没有公开动态"),
                     QString());
        m_empty->setAccessibleName(QStringLiteral("暂时还没有公开动态"));
        showOnly(m_empty);
        break;
    case PublicProfileRow::Kind::more:
        setObjectName(QStringLiteral("public-profile-more-row"));
        if (!m_moreBox) {
            m_moreBox = new QWidget(this);
            m_more = new QPushButton(m_moreBox);
            m_more->setObjectName(QStringLiteral("public-profile-load-more"));
            OrvatTheme::applyButtonVariant(m_more, OrvatButtonVariant::Outlined);
            m_moreSpinner = new OrvatImageSpinner(OrvatColors::brand, kSpinner, m_more);
            m_moreSpinner->setAccessibleName(QStringLiteral("正在加载"));
            // The busy test repeats what the disabled button already prevents, so a second page is
            // not requested while one loads.
            connect(m_more, &QPushButton::clicked, this, [this] {
                if (m_row.kind == PublicProfileRow::Kind::more && !m_row.busy &&
                    m_handlers->loadMore)
                    m_handlers->loadMore();
            });
        }
        m_more->setEnabled(!row.busy);
        // The text is cleared to leave room for the spinner in the middle of the button, and the
        // accessible name carries the state instead.
        m_more->setText(row.busy ? QString() : QStringLiteral("加载更多"));
        m_more->setAccessibleName(row.busy ? QStringLiteral("正在加载")
                                           : QStringLiteral("加载更多"));
        m_moreSpinner->setVisible(row.busy);
        showOnly(m_moreBox);
        break;
    }
    // Rebinding often leaves the size unchanged, so Qt would send no resize event and new content
    // would stay unplaced. Null is fine because the handler ignores its argument.
    resizeEvent(nullptr);
    scheduleHeightCheck();
    update();
}

// Null until the matching kind has been built. A new widget is in that state, since a default row
// is of kind post and there is no card yet.
QWidget *PublicProfileRowWidget::content() const
{
    switch (m_row.kind) {
    case PublicProfileRow::Kind::post:
        return m_card;
    case PublicProfileRow::Kind::empty:
        return m_empty;
    case PublicProfileRow::Kind::more:
        return m_moreBox;
    }
    return nullptr;
}

void PublicProfileRowWidget::showOnly(QWidget *content)
{
    for (QWidget *part : std::initializer_list<QWidget *>{m_card, m_empty, m_moreBox}) {
        if (part && part != content)
            part->hide();
    }
    // Hiding the card is not enough: the grid keeps its own in-view flag, which has to be cleared
    // when another kind takes over.
    if (m_grid && content != m_card)
        m_grid->setPlacedInView(false);
    if (content)
        content->show();
}

PublicProfileRowWidget::Measure PublicProfileRowWidget::measure() const
{
    return {m_row.key, m_row.measuredWidth, m_row.measuredHeight};
}

int PublicProfileRowWidget::contentHeight(int width) const
{
    switch (m_row.kind) {
    case PublicProfileRow::Kind::post:
        // At width 390 the card is measured at 390 - 24 = 366, and the 10-pixel gap above it is
        // added.
        return m_card ? m_card->heightForWidth(std::max(0, width - 2 * sideInset)) + gap : 0;
    case PublicProfileRow::Kind::empty:
        return kEmptyHeight;
    case PublicProfileRow::Kind::more:
        return kMoreHeight;
    }
    return 0;
}

void PublicProfileRowWidget::resizeEvent(QResizeEvent *)
{
    QWidget *part = content();
    if (!part)
        return;
    switch (m_row.kind) {
    case PublicProfileRow::Kind::post:
        // The gap goes above the card: a row of 390 by 300 puts it at (12, 10) with size 366 by
        // 290.
        part->setGeometry(sideInset, gap, std::max(0, width() - 2 * sideInset),
                          std::max(0, height() - gap));
        break;
    case PublicProfileRow::Kind::empty:
        part->setGeometry(rect());
        break;
    case PublicProfileRow::Kind::more: {
        part->setGeometry(rect());
        // At width 390 the button is 240 wide and starts at x = 75; at width 200 it shrinks to 176
        // and starts at x = 12.
        const int buttonWidth = std::min(240, std::max(0, width() - 2 * sideInset));
        m_more->setGeometry((width() - buttonWidth) / 2, (height() - kMoreButtonHeight) / 2,
                            buttonWidth, kMoreButtonHeight);
        // Coordinates are relative to the button, the spinner's parent: a 240-pixel button puts it
        // at (111, 17).
        m_moreSpinner->setGeometry((buttonWidth - kSpinner) / 2,
                                   (kMoreButtonHeight - kSpinner) / 2, kSpinner, kSpinner);
        break;
    }
    }
}

void PublicProfileRowWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (PostMediaGrid *grid = mediaGrid())
        grid->setPlacedInView(true);
}

void PublicProfileRowWidget::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Uses m_grid directly, not mediaGrid(), so the flag is cleared whatever kind is bound.
    if (m_grid)
        m_grid->setPlacedInView(false);
}

} // namespace orvat
