/*
 * Implements one reusable list row that can turn into each kind of discover row. bind() stores the
 * row, builds the child that its kind needs on first use, fills it and hides the others; a child
 * once built is kept for later rows. From then on m_row.kind steers the rest: which child
 * content() returns, where contentRect() puts it, what contentHeight() answers and whether
 * paintEvent() draws a skeleton. Clicks in the children leave through the shared
 * DiscoverRowActions, whose callbacks may be unset and are checked before each call.
 */
#include "discover_row_widget.h"

#include "app/components/community/community_summary_card.h"
#include "app/components/friend/user_display_name_scope.h"
#include "app/components/post/post_author_header.h"
#include "app/components/post/post_feed_card.h"
#include "app/components/post/post_list_actions.h"
#include "app/components/post/post_media_grid.h"
#include "app/components/post/post_media_grid_input.h"
#include "app/constants/orvat_colors.h"
#include "app/utils/post_time_label.h"
#include "discover_row_parts.h"

#include <QPainter>
#include <QPushButton>

namespace orvat {

namespace {

constexpr qreal skeletonRadius = 16;
constexpr int communityTopInset = 8;
constexpr int titleHeight = 40;
constexpr int minimumFill = 320;

bool isPostRow(DiscoverRow::Kind kind)
{
    return kind == DiscoverRow::Kind::post;
}

bool isSkeleton(DiscoverRow::Kind kind)
{
    return kind == DiscoverRow::Kind::postSkeleton || kind == DiscoverRow::Kind::communitySkeleton;
}

bool isStatus(DiscoverRow::Kind kind)
{
    return kind == DiscoverRow::Kind::failed || kind == DiscoverRow::Kind::emptyPosts ||
           kind == DiscoverRow::Kind::emptyCommunities;
}

QString objectNameOf(DiscoverRow::Kind kind)
{
    switch (kind) {
    case DiscoverRow::Kind::postSkeleton:
        return QStringLiteral("discover-post-skeleton");
    case DiscoverRow::Kind::communitySkeleton:
        return QStringLiteral("discover-community-skeleton");
    case DiscoverRow::Kind::failed:
        return QStringLiteral("discover-error");
    case DiscoverRow::Kind::emptyPosts:
    case DiscoverRow::Kind::emptyCommunities:
        return QStringLiteral("discover-empty");
    case DiscoverRow::Kind::post:
        return QStringLiteral("discover-post-row");
    case DiscoverRow::Kind::sectionTitle:
        return QStringLiteral("discover-section-title");
    case DiscoverRow::Kind::community:
        return QStringLiteral("discover-community-row");
    }
    return {};
}

} // namespace

DiscoverRowWidget::DiscoverRowWidget(std::shared_ptr<const DiscoverRowActions> actions,
                                     QWidget *parent)
    : MeasuredRowWidget(390, parent)
    , m_handlers(std::move(actions))
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

DiscoverRowWidget::~DiscoverRowWidget()
{
    // The handler uses this object's members, and QObject would drop the connection only in its
    // own destructor, after they are gone. If no post card was ever built there is nothing to
    // disconnect and the call has no effect.
    disconnect(m_namesChanged);
}

PostFeedCard *DiscoverRowWidget::postCard() const
{
    // The card outlives the post it was built for, so the kind decides: a row that now shows a
    // community answers null here even though m_card is set.
    return isPostRow(m_row.kind) ? m_card : nullptr;
}

CommunitySummaryCard *DiscoverRowWidget::communityCard() const
{
    return m_row.kind == DiscoverRow::Kind::community ? m_community : nullptr;
}

QPushButton *DiscoverRowWidget::sectionButton() const
{
    return m_row.kind == DiscoverRow::Kind::sectionTitle && m_title ? m_title->button() : nullptr;
}

QPushButton *DiscoverRowWidget::statusButton() const
{
    return isStatus(m_row.kind) && m_status ? m_status->button() : nullptr;
}

QString DiscoverRowWidget::pillText() const
{
    return isPostRow(m_row.kind) && m_pill ? m_pill->text() : QString();
}

QString DiscoverRowWidget::statusText() const
{
    return isStatus(m_row.kind) && m_status ? m_status->text() : QString();
}

void DiscoverRowWidget::ensurePostCard()
{
    // Built once and reused, which also keeps the signals below from being connected twice.
    if (m_card)
        return;
    m_header = new PostAuthorHeader;
    m_pill = new DiscoverPill;
    m_header->setTrailing(m_pill);
    m_grid = new PostMediaGrid;
    m_actions = new PostListActions;
    m_card = new PostFeedCard(m_header, m_grid, m_actions, this);
    m_card->installEventFilter(this);
    // The grid can change its height outside a bind, when no new row arrives to trigger a
    // measurement.
    connect(m_grid, &PostMediaGrid::contentHeightChanged, this,
            &DiscoverRowWidget::scheduleHeightCheck);
    // Reads m_row at the time of the tap, so a reused widget opens the post it shows now, not the
    // one it was built for.
    connect(m_card, &PostFeedCard::tapped, this, [this] {
        if (isPostRow(m_row.kind) && m_handlers->openPost)
            m_handlers->openPost(m_row.post);
    });
    // bindPost() resolves the author's name, so changed names mean binding again. The kind check
    // keeps a row that has since become something else from filling its hidden card with data that
    // isn't a post.
    if (UserDisplayNameData *names = userDisplayNameData(this))
        m_namesChanged = connect(names, &UserDisplayNameData::changed, this, [this] {
            if (isPostRow(m_row.kind))
                bindPost();
        });
}

void DiscoverRowWidget::ensureCommunityCard()
{
    if (m_community)
        return;
    m_community = new CommunitySummaryCard(this);
    // The card sends the community along with its signal, so these two handlers need neither m_row
    // nor a check of the kind.
    connect(m_community, &CommunitySummaryCard::tapped, this,
            [this](const CommunitySummary &community) {
                if (m_handlers->openCommunity)
                    m_handlers->openCommunity(community);
            });
    connect(m_community, &CommunitySummaryCard::joinClicked, this,
            [this](const CommunitySummary &community) {
                if (m_handlers->toggleMembership)
                    m_handlers->toggleMembership(community);
            });
}

void DiscoverRowWidget::ensureSectionTitle()
{
    if (m_title)
        return;
    m_title = new DiscoverSectionTitle(this);
    connect(m_title, &DiscoverSectionTitle::buttonClicked, this, [this] {
        if (m_handlers->loadMore)
            m_handlers->loadMore();
    });
}

void DiscoverRowWidget::ensureStatusBlock()
{
    if (m_status)
        return;
    m_status = new DiscoverStatusBlock(this);
    connect(m_status, &DiscoverStatusBlock::buttonClicked, this, [this] {
        if (m_handlers->retry)
            m_handlers->retry();
    });
}

void DiscoverRowWidget::bind(const DiscoverRow &row)
{
    // Stored before anything else, because bindPost(), content() and the measuring methods read
    // m_row and not the argument.
    m_row = row;
    setObjectName(objectNameOf(row.kind));
    switch (row.kind) {
    case DiscoverRow::Kind::post:
        ensurePostCard();
        bindPost();
        showOnly(m_card);
        break;
    case DiscoverRow::Kind::community:
        ensureCommunityCard();
        m_community->bind(CommunityCardContent{row.community, row.joined, row.joining, {}});
        showOnly(m_community);
        break;
    case DiscoverRow::Kind::sectionTitle:
        ensureSectionTitle();
        // More::none gives an empty text, which hides the button. While loading it stays visible
        // but disabled, so a second click can't ask for more again; only More::offered enables it.
        m_title->set(row.title,
                     row.more == DiscoverRow::More::none      ? QString()
                     : row.more == DiscoverRow::More::loading ? QStringLiteral("加载中…")
                                                              : QStringLiteral("查看更多"),
                     row.more == DiscoverRow::More::offered);
        showOnly(m_title);
        break;
    case DiscoverRow::Kind::failed:
        ensureStatusBlock();
        m_status->set(DiscoverStatusBlock::Mark::failed, QStringLiteral("发现页暂时加载失败"),
                      QStringLiteral("重新加载"));
        showOnly(m_status);
        break;
    case DiscoverRow::Kind::emptyPosts:
        ensureStatusBlock();
        // An empty button text hides the button that an earlier failed row may have left in this
        // shared block.
        m_status->set(DiscoverStatusBlock::Mark::empty, QStringLiteral("还没有动态，稍后再来看看"),
                      QString());
        showOnly(m_status);
        break;
    case DiscoverRow::Kind::emptyCommunities:
        ensureStatusBlock();
        m_status->set(DiscoverStatusBlock::Mark::empty,
                      QStringLiteral("还没有社区，去关注喜欢的 UP 主吧"), QString());
        showOnly(m_status);
        break;
    case DiscoverRow::Kind::postSkeleton:
    case DiscoverRow::Kind::communitySkeleton:
        // Skeletons have no child; paintEvent() draws their box on the row itself.
        showOnly(nullptr);
        break;
    }
    refreshAccessibility();
    // A reused row may keep its size, and then no resize event would come to place the new
    // content.
    resizeEvent(nullptr);
    update();
}

// Expects ensurePostCard() to have run, since the parts are used without null checks. Besides
// bind(), the change of display names calls it too, so it takes all its data from m_row.
void DiscoverRowWidget::bindPost()
{
    const FeedPost &post = m_row.post;
    UserNameQuery query;
    query.userId = QString::number(post.author.id);
    query.deleted = post.author.isDeletedUser;
    PostAuthorHeaderContent header;
    header.name = userName(this, post.author.displayName, query);
    header.avatarUrl = post.author.avatarUrl;
    const QDateTime now = m_handlers->now ? m_handlers->now() : QDateTime::currentDateTimeUtc();
    // A post without a publish time passes an invalid QDateTime on to the label.
    header.timeLabel = postTimeLabel(post.publishedAt.value_or(QDateTime()), now);
    m_header->bind(header);
    m_pill->setText(discoverPostPill(post));

    PostMediaGridInput media;
    media.interactive = true;
    media.postId = post.id;
    media.assetUrls = post.assetUrls;
    media.assetCount = int(post.assetCount);
    media.coverUrl = post.coverUrl;
    m_grid->bind(media);
    // A row bound while off screen starts with its grid out of view; showEvent() and hideEvent()
    // keep that state in step afterwards.
    m_grid->setPlacedInView(isVisible());
    m_actions->bind(post, true);
    m_card->setTexts(post.title, discoverPostBody(post), discoverPostFootnote(post));
    // New texts or pictures can change the card's height, so the earlier measure may no longer
    // hold.
    scheduleHeightCheck();
}

// Null hides every part, and parts not built yet are skipped.
void DiscoverRowWidget::showOnly(QWidget *content)
{
    for (QWidget *part : std::initializer_list<QWidget *>{m_card, m_community, m_title, m_status}) {
        if (part && part != content)
            part->hide();
    }
    // Hiding the card sends no hide event to the row itself, so hideEvent() wouldn't tell the
    // grid; it has to be done here.
    if (m_grid && content != m_card)
        m_grid->setPlacedInView(false);
    if (content)
        content->show();
}

QWidget *DiscoverRowWidget::content() const
{
    switch (m_row.kind) {
    case DiscoverRow::Kind::post:
        return m_card;
    case DiscoverRow::Kind::community:
        return m_community;
    case DiscoverRow::Kind::sectionTitle:
        return m_title;
    case DiscoverRow::Kind::failed:
    case DiscoverRow::Kind::emptyPosts:
    case DiscoverRow::Kind::emptyCommunities:
        return m_status;
    default:
        return nullptr;
    }
}

// Where the content sits inside the row: the lists are inset at the sides,
// with the gap to the next row below.
QRect DiscoverRowWidget::contentRect(int width, int height) const
{
    // Takes the margin off both sides and stops at 0: a width of 300 with a side of 16 leaves 268,
    // and a width of 20 leaves 0.
    const auto inset = [width](int side) { return std::max(0, width - 2 * side); };
    switch (m_row.kind) {
    case DiscoverRow::Kind::post:
        return {postCardInset, 0, inset(postCardInset), height};
    case DiscoverRow::Kind::community:
        return {communityCardInset, 0, inset(communityCardInset), height};
    case DiscoverRow::Kind::postSkeleton:
    case DiscoverRow::Kind::communitySkeleton:
        // contentHeight() adds skeletonGap below the box and this takes it off again, so at that
        // height the painted box is exactly skeletonHeight high.
        return {sideMargin, 0, inset(sideMargin), std::max(0, height - skeletonGap)};
    case DiscoverRow::Kind::sectionTitle:
        return {sideMargin, communityTopInset, inset(sideMargin),
                std::max(0, height - communityTopInset)};
    default:
        return {0, 0, width, height};
    }
}

DiscoverRowWidget::Measure DiscoverRowWidget::measure() const
{
    return {m_row.key, m_row.measuredWidth, m_row.measuredHeight};
}

bool DiscoverRowWidget::remeasuresItself() const
{
    // A post's height depends on wrapped text and on a grid that can change later; the other kinds
    // don't ask for this.
    return isPostRow(m_row.kind);
}

// Has to agree with contentRect(): if the insets differed, a card would be measured at one width
// and laid out at another. A card that isn't built yet counts as 0.
int DiscoverRowWidget::contentHeight(int width) const
{
    switch (m_row.kind) {
    case DiscoverRow::Kind::post:
        return m_card ? m_card->heightForWidth(std::max(0, width - 2 * postCardInset)) : 0;
    case DiscoverRow::Kind::postSkeleton:
    case DiscoverRow::Kind::communitySkeleton:
        return m_row.skeletonHeight + skeletonGap;
    case DiscoverRow::Kind::community:
        return m_community
                   ? m_community->heightForWidth(std::max(0, width - 2 * communityCardInset))
                   : 0;
    case DiscoverRow::Kind::sectionTitle:
        // 8 + 40 = 48, of which contentRect() gives the title the lower 40.
        return communityTopInset + titleHeight;
    case DiscoverRow::Kind::failed:
    case DiscoverRow::Kind::emptyPosts:
    case DiscoverRow::Kind::emptyCommunities:
        // Fills the free space but never drops below 320: a fillHeight of 500 gives 500 and one of
        // 200 gives 320, unless the block's own hint is taller.
        return std::max({m_row.fillHeight, minimumFill,
                         m_status ? m_status->sizeHint().height() : 0});
    }
    return 0;
}

// Doesn't read the event, which lets bind() call it with null. Skeleton rows have no part to
// place.
void DiscoverRowWidget::resizeEvent(QResizeEvent *)
{
    if (QWidget *part = content())
        part->setGeometry(contentRect(width(), height()));
}

void DiscoverRowWidget::paintEvent(QPaintEvent *)
{
    if (!isSkeleton(m_row.kind))
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(OrvatColors::outline);
    painter.drawRoundedRect(contentRect(width(), height()), skeletonRadius, skeletonRadius);
}

void DiscoverRowWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The grid may be left over from an earlier post, so a row that now shows something else must
    // not mark it as in view.
    if (m_grid && isPostRow(m_row.kind))
        m_grid->setPlacedInView(true);
}

void DiscoverRowWidget::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Needs no check of the kind, since out of view is right for a hidden row whatever it shows.
    if (m_grid)
        m_grid->setPlacedInView(false);
}

void DiscoverRowWidget::refreshAccessibility()
{
    if (isSkeleton(m_row.kind)) {
        setAccessibleName(QStringLiteral("加载中"));
        return;
    }
    // Clears the name left by an earlier skeleton; otherwise a reused row would still be announced
    // as loading after its content arrived.
    setAccessibleName(QString());
}

} // namespace orvat
