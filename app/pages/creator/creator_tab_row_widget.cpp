/*
 * Shows one row of a creator's tab and can turn into another kind of row when the list reuses it.
 * Each binding stores the row, creates the part for its kind if it isn't there yet, fills it,
 * hides the other parts and lays it out. Parts stay alive between bindings, so callbacks and
 * accessors check the stored kind before they use one. Media grids are also told whether they are
 * in view, following both the row's visibility and the part on show.
 */
#include "creator_tab_row_widget.h"

#include "app/components/friend/user_display_name_scope.h"
#include "app/components/post/post_author_header.h"
#include "app/components/post/post_feed_card.h"
#include "app/components/post/post_list_actions.h"
#include "app/components/post/post_media_grid.h"
#include "app/components/post/post_media_grid_input.h"
#include "app/pages/discover/discover_row_parts.h"
#include "creator_tiles.h"

#include <QEvent>
#include <QPushButton>

namespace orvat {

namespace {

constexpr int kEmptyHeight = 220;

// The name is set again on each bind, so it tells the kind shown now, not the kind the pooled
// widget first held.
QString objectNameOf(CreatorTabRow::Kind kind)
{
    switch (kind) {
    case CreatorTabRow::Kind::pinned:
        return QStringLiteral("creator-pinned-row");
    case CreatorTabRow::Kind::post:
        return QStringLiteral("creator-post-row");
    case CreatorTabRow::Kind::communityGuide:
        return QStringLiteral("creator-guide-row");
    case CreatorTabRow::Kind::communityPost:
        return QStringLiteral("creator-community-post-row");
    case CreatorTabRow::Kind::empty:
        return QStringLiteral("creator-empty-row");
    case CreatorTabRow::Kind::footer:
        return QStringLiteral("creator-footer-row");
    }
    return {};
}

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

// The handlers object itself must not be null, since it is dereferenced without a check. The
// functions inside it may be empty; each is tested before it is called.
CreatorTabRowWidget::CreatorTabRowWidget(std::shared_ptr<const CreatorTabRowActions> actions,
                                         QWidget *parent)
    : MeasuredRowWidget(390, parent)
    , m_handlers(std::move(actions))
{}

CreatorTabRowWidget::~CreatorTabRowWidget()
{
    // The name-change callback reads m_row and the post widgets. Cutting the connection here keeps
    // it from running while those members are being destroyed; QObject's own disconnect would come
    // only after that. With no connection made, this does nothing.
    disconnect(m_namesChanged);
}

// A pinned tile from an earlier binding may still exist while the row shows something else, so the
// kind decides whether it is returned. The accessors below follow the same rule.
CreatorPinnedTile *CreatorTabRowWidget::pinnedTile() const
{
    return m_row.kind == CreatorTabRow::Kind::pinned ? m_pinned : nullptr;
}

PostFeedCard *CreatorTabRowWidget::postCard() const
{
    if (m_row.kind == CreatorTabRow::Kind::post)
        return m_card;
    if (m_row.kind == CreatorTabRow::Kind::communityPost)
        return m_communityCard;
    return nullptr;
}

PostAuthorHeader *CreatorTabRowWidget::authorHeader() const
{
    return m_row.kind == CreatorTabRow::Kind::communityPost ? m_header : nullptr;
}

PostListActions *CreatorTabRowWidget::postActions() const
{
    if (m_row.kind == CreatorTabRow::Kind::post)
        return m_actions;
    if (m_row.kind == CreatorTabRow::Kind::communityPost)
        return m_communityActions;
    return nullptr;
}

PostMediaGrid *CreatorTabRowWidget::mediaGrid() const
{
    if (m_row.kind == CreatorTabRow::Kind::post)
        return m_grid;
    if (m_row.kind == CreatorTabRow::Kind::communityPost)
        return m_communityGrid;
    return nullptr;
}

CreatorCommunityGuideCard *CreatorTabRowWidget::guideCard() const
{
    return m_row.kind == CreatorTabRow::Kind::communityGuide ? m_guide : nullptr;
}

CreatorListFooterRow *CreatorTabRowWidget::footerRow() const
{
    return m_row.kind == CreatorTabRow::Kind::footer ? m_footer : nullptr;
}

QString CreatorTabRowWidget::emptyText() const
{
    return m_row.kind == CreatorTabRow::Kind::empty && m_empty ? m_empty->text() : QString();
}

void CreatorTabRowWidget::ensurePostCard()
{
    // Reads m_row when the tap comes, not when the card is made, so a reused card opens the post
    // it shows now.
    const auto open = [this] {
        if ((m_row.kind == CreatorTabRow::Kind::post ||
             m_row.kind == CreatorTabRow::Kind::communityPost) &&
            m_handlers->openPost)
            m_handlers->openPost(m_row.post.id);
    };
    // Plain and community posts keep separate cards because a card gets its author header, or null
    // for none, at construction. A pooled row that has shown both kinds holds both cards.
    if (m_row.kind == CreatorTabRow::Kind::post && !m_card) {
        m_grid = new PostMediaGrid;
        m_actions = new PostListActions;
        m_card = new PostFeedCard(nullptr, m_grid, m_actions, this);
        m_card->installEventFilter(this);
        connect(m_grid, &PostMediaGrid::contentHeightChanged, this,
                &CreatorTabRowWidget::scheduleHeightCheck);
        connect(m_card, &PostFeedCard::tapped, this, open);
    }
    if (m_row.kind == CreatorTabRow::Kind::communityPost && !m_communityCard) {
        m_header = new PostAuthorHeader;
        m_communityGrid = new PostMediaGrid;
        m_communityActions = new PostListActions;
        m_communityCard = new PostFeedCard(m_header, m_communityGrid, m_communityActions, this);
        m_communityCard->installEventFilter(this);
        connect(m_communityGrid, &PostMediaGrid::contentHeightChanged, this,
                &CreatorTabRowWidget::scheduleHeightCheck);
        connect(m_communityCard, &PostFeedCard::tapped, this, open);
        // Looked up once, when the community card is made. Only community posts show an author
        // name, so a change of names while another kind is bound needs no work: the next bind
        // resolves the name afresh.
        if (UserDisplayNameData *names = userDisplayNameData(this))
            m_namesChanged = connect(names, &UserDisplayNameData::changed, this, [this] {
                if (m_row.kind == CreatorTabRow::Kind::communityPost)
                    bindPost();
            });
    }
}

void CreatorTabRowWidget::bind(const CreatorTabRow &row)
{
    // Must come first: ensurePostCard, bindPost, postCard and the layout all read m_row rather
    // than the argument.
    m_row = row;
    setObjectName(objectNameOf(row.kind));
    switch (row.kind) {
    case CreatorTabRow::Kind::pinned:
        if (!m_pinned) {
            m_pinned = new CreatorPinnedTile(this);
            connect(m_pinned, &CreatorPinnedTile::clicked, this, [this] {
                if (m_row.kind == CreatorTabRow::Kind::pinned && m_handlers->openPost)
                    m_handlers->openPost(m_row.work.postId);
            });
        }
        m_pinned->bind(row.work);
        showOnly(m_pinned);
        break;
    case CreatorTabRow::Kind::post:
    case CreatorTabRow::Kind::communityPost:
        ensurePostCard();
        bindPost();
        showOnly(postCard());
        break;
    case CreatorTabRow::Kind::communityGuide:
        if (!m_guide) {
            m_guide = new CreatorCommunityGuideCard(this);
            connect(m_guide, &CreatorCommunityGuideCard::clicked, this, [this] {
                if (m_row.kind == CreatorTabRow::Kind::communityGuide &&
                    m_handlers->openCommunity)
                    m_handlers->openCommunity();
            });
        }
        m_guide->bind(row.community);
        showOnly(m_guide);
        break;
    case CreatorTabRow::Kind::empty:
        if (!m_empty)
            m_empty = new DiscoverStatusBlock(this);
        m_empty->set(DiscoverStatusBlock::Mark::empty, row.text, QString());
        m_empty->setAccessibleName(row.text);
        showOnly(m_empty);
        break;
    case CreatorTabRow::Kind::footer:
        if (!m_footer) {
            m_footer = new CreatorListFooterRow(this);
            connect(m_footer, &CreatorListFooterRow::loadRequested, this, [this] {
                if (m_row.kind == CreatorTabRow::Kind::footer && m_handlers->loadMore)
                    m_handlers->loadMore();
            });
        }
        m_footer->set(row.footer);
        showOnly(m_footer);
        break;
    }
    // A reused row often keeps its size, and then Qt sends no resize event, so the new part would
    // keep stale geometry. The handler ignores its argument, which makes null fine here.
    resizeEvent(nullptr);
    update();
}

// Fills the card made by ensurePostCard, which must have run for this kind. It also runs alone
// when display names change, so it takes all it needs from m_row.
void CreatorTabRowWidget::bindPost()
{
    const FeedPost &post = m_row.post;
    const QDateTime now = m_handlers->now ? m_handlers->now() : QDateTime::currentDateTimeUtc();
    const QString published = creatorTileTimeLabel(post.publishedAt, now) + QStringLiteral(" 发布");
    if (m_row.kind == CreatorTabRow::Kind::communityPost) {
        UserNameQuery query;
        query.userId = QString::number(post.author.id);
        query.deleted = post.author.isDeletedUser;
        PostAuthorHeaderContent header;
        header.name = userName(this, post.author.displayName, query);
        header.avatarUrl = post.author.avatarUrl;
        header.timeLabel = published;
        m_header->bind(header);
        m_communityGrid->bind(mediaOf(post));
        // A row bound while hidden leaves its grid marked out of view until showEvent marks it.
        m_communityGrid->setPlacedInView(isVisible());
        m_communityActions->bind(post, false);
        // The time already stands in the author header, so the card gets none; a plain post has no
        // header and passes it to the card instead.
        m_communityCard->setTexts(QString(), creatorPostText(post), std::nullopt);
    } else {
        m_grid->bind(mediaOf(post));
        m_grid->setPlacedInView(isVisible());
        m_actions->bind(post, false);
        m_card->setTexts(QString(), creatorPostText(post), published);
    }
    scheduleHeightCheck();
}

void CreatorTabRowWidget::showOnly(QWidget *content)
{
    // The list type is spelled out because the parts are pointers to different classes. Parts not
    // created yet are null and skipped.
    for (QWidget *part : std::initializer_list<QWidget *>{
             m_pinned, m_card, m_communityCard, m_guide, m_empty, m_footer}) {
        if (part && part != content)
            part->hide();
    }
    // A grid whose card has just been hidden must not go on counting as in view, even though the
    // row itself stays visible.
    if (m_grid && content != m_card)
        m_grid->setPlacedInView(false);
    if (m_communityGrid && content != m_communityCard)
        m_communityGrid->setPlacedInView(false);
    if (content)
        content->show();
}

QWidget *CreatorTabRowWidget::content() const
{
    switch (m_row.kind) {
    case CreatorTabRow::Kind::pinned:
        return m_pinned;
    case CreatorTabRow::Kind::post:
        return m_card;
    case CreatorTabRow::Kind::communityPost:
        return m_communityCard;
    case CreatorTabRow::Kind::communityGuide:
        return m_guide;
    case CreatorTabRow::Kind::empty:
        return m_empty;
    case CreatorTabRow::Kind::footer:
        return m_footer;
    }
    return nullptr;
}

// Hands back the size that CreatorTabList::publish wrote into the row, together with the key that
// heightWanted reports it under.
CreatorTabRowWidget::Measure CreatorTabRowWidget::measure() const
{
    return {m_row.key, m_row.measuredWidth, m_row.measuredHeight};
}

int CreatorTabRowWidget::contentHeight(int width) const
{
    // There is no part before the first bind, so the height is 0 then.
    const QWidget *part = content();
    if (!part)
        return 0;
    const int inner = std::max(0, width - 2 * (postCard() ? cardInset : sideInset));
    switch (m_row.kind) {
    case CreatorTabRow::Kind::empty:
        // The block gets at least 220 pixels: a hint of 180 gives 220, while a hint of 260 is
        // kept.
        return std::max(kEmptyHeight, part->sizeHint().height());
    case CreatorTabRow::Kind::footer:
        return part->heightForWidth(width);
    default:
        // The width passed on and the added gap must match what resizeEvent does. A part that
        // needs 300 makes the row 300 plus gap tall, and resizeEvent takes the gap off the top
        // again, leaving it exactly 300.
        return part->heightForWidth(inner) + gap;
    }
}

void CreatorTabRowWidget::resizeEvent(QResizeEvent *)
{
    QWidget *part = content();
    if (!part)
        return;
    switch (m_row.kind) {
    case CreatorTabRow::Kind::empty:
    case CreatorTabRow::Kind::footer:
        // These two fill the whole row, with no inset or gap, just as contentHeight measures them.
        part->setGeometry(rect());
        break;
    default: {
        // The post card keeps a margin of its own inside its border.
        const int inset = postCard() ? cardInset : sideInset;
        // Clamped at 0 so that a row narrower than its insets or lower than the gap never yields a
        // negative size.
        part->setGeometry(inset, gap, std::max(0, width() - 2 * inset),
                          std::max(0, height() - gap));
        break;
    }
    }
}

void CreatorTabRowWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Marks only the grid of the bound kind; the other one, if it exists, belongs to a hidden
    // card.
    if (PostMediaGrid *grid = mediaGrid())
        grid->setPlacedInView(true);
}

void CreatorTabRowWidget::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Both grids are marked out of view whatever the kind, so neither can stay marked while the
    // row is hidden.
    for (PostMediaGrid *grid : {m_grid, m_communityGrid}) {
        if (grid)
            grid->setPlacedInView(false);
    }
}

} // namespace orvat
