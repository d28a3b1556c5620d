/*
 * Builds the post card, the creator row and the community row of the user's own lists. Each
 * constructor makes the child widgets once, and bind() then fills them for one item, so the same
 * widget can be bound again to another. bind() stores its copy of the item first, because the text
 * helpers and the signals read that copy. The post card leaves its inner layout to PostFeedCard,
 * while the two rows are buttons that place their children in resizeEvent() and paint their own
 * background.
 */
#include "mine_collection_tiles.h"

#include "app/components/common/image/orvat_image_spinner.h"
#include "app/components/common/image/orvat_network_image.h"
#include "app/components/common/text/orvat_label.h"
#include "app/components/friend/user_display_name_scope.h"
#include "app/components/post/post_author_header.h"
#include "app/components/post/post_feed_card.h"
#include "app/components/post/post_list_actions.h"
#include "app/components/post/post_media_grid.h"
#include "app/components/post/post_media_grid_input.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "app/utils/post_count_text.h"
#include "app/viewmodels/mine_collection/mine_collection_labels.h"
#include "mine_collection_states.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace orvat {

namespace {

// The parent may be null: the post card makes its source label that way, and PostCardFooter adopts
// it.
QLabel *plainLabel(const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new OrvatLabel(parent);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// The footer of a post card: the actions, then where it was posted.
class PostCardFooter : public QWidget
{
public:
    PostCardFooter(PostListActions *actions, QLabel *source, QWidget *parent)
        : QWidget(parent)
        , m_actions(actions)
        , m_source(source)
    {
        // Both parts come in without a parent; from here on the footer owns them and their
        // geometry is in its coordinates.
        actions->setParent(this);
        source->setParent(this);
    }

    // At least 24 high, so the source line has room even beside lower actions.
    QSize sizeHint() const override { return {320, std::max(m_actions->sizeHint().height(), 24)}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        // The actions take their wanted width first and the source gets what is left after a gap
        // of 8: at 320 wide with actions of 200, it starts at 208 and is 112 wide. When nothing is
        // left, its width stops at 0 rather than going negative.
        const int actionsWidth = std::min(width(), m_actions->sizeHint().width());
        m_actions->setGeometry(0, 0, actionsWidth, height());
        m_source->setGeometry(actionsWidth + 8, 0, std::max(0, width() - actionsWidth - 8),
                              height());
    }

private:
    PostListActions *m_actions;
    QLabel *m_source;
};

} // namespace

// The parts are made without a parent and handed to the footer, the header and the card. m_footer
// is declared before m_actions and m_source, and members are initialised in that order, so it
// starts as null and is built in the body, once both exist. The card comes last, as it needs the
// header, the grid and the footer.
MinePostCard::MinePostCard(QWidget *parent)
    : QWidget(parent)
    , m_header(new PostAuthorHeader)
    , m_pill(new MinePill)
    , m_grid(new PostMediaGrid)
    , m_footer(nullptr)
    , m_actions(new PostListActions)
    , m_source(plainLabel(orvatFont(12), OrvatColors::secondaryText, nullptr))
    , m_card(nullptr)
{
    m_source->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_footer = new PostCardFooter(m_actions, m_source, nullptr);
    m_header->setTrailing(m_pill);
    m_card = new PostFeedCard(m_header, m_grid, m_footer, this);
    m_card->setObjectName(QStringLiteral("mine-post-card"));
    connect(m_card, &PostFeedCard::tapped, this, &MinePostCard::tapped);
    connect(m_grid, &PostMediaGrid::contentHeightChanged, this,
            &MinePostCard::contentHeightChanged);
}

// Fills every part anew, including those the post has nothing for, so that nothing of the post
// shown before remains.
void MinePostCard::bind(const FeedPost &post, const QDateTime &now)
{
    m_post = post;
    UserNameQuery query;
    query.userId = QString::number(post.author.id);
    query.deleted = post.author.isDeletedUser;
    PostAuthorHeaderContent header;
    header.name = userName(this, post.author.displayName, query);
    header.avatarUrl = post.author.avatarUrl;
    header.timeLabel = mineCollectionTimeLabel(post.publishedAt, now);
    m_header->bind(header);
    m_pill->setText(minePostTypeLabel(post.postType));
    // The pill's width follows its text, so the header has to ask for its size again.
    m_pill->updateGeometry();

    PostMediaGridInput media;
    media.postId = post.id;
    media.assetUrls = post.assetUrls;
    media.assetCount = int(post.assetCount);
    media.coverUrl = post.coverUrl;
    m_grid->bind(media);
    // A post without media hides the grid instead of leaving an empty one in the card.
    m_grid->setVisible(hasPostMediaContent(media));
    // showEvent() and hideEvent() run only when visibility changes. A card bound again while it is
    // on screen gets neither, so the grid is told here as well.
    m_grid->setPlacedInView(isVisible());
    m_actions->bind(post, false);
    m_source->setText(post.community ? QStringLiteral("来自 ") + post.community->name : QString());
    m_card->setTexts(post.title.trimmed(), minePostSummary(post), std::nullopt);
    // A new post may leave this widget's size as it was, and then no resizeEvent() follows. The
    // card is therefore placed here, and updateGeometry() makes a layout ask for the height again.
    m_card->setGeometry(rect());
    updateGeometry();
}

QString MinePostCard::typeLabel() const
{
    return m_pill->text();
}

QString MinePostCard::sourceText() const
{
    return m_source->text();
}

// The card fills the whole widget, so its height is the answer as it stands; margins added in
// resizeEvent() would have to be added here too.
int MinePostCard::heightForWidth(int width) const
{
    return m_card->heightForWidth(width);
}

void MinePostCard::resizeEvent(QResizeEvent *)
{
    m_card->setGeometry(rect());
}

void MinePostCard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_grid->setPlacedInView(true);
}

void MinePostCard::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_grid->setPlacedInView(false);
}

// The spinner is a child of the follow button, not of the tile, so it is placed in the button's
// coordinates and hides with it. m_follow must be initialised before it.
MineCreatorTile::MineCreatorTile(QWidget *parent)
    : QAbstractButton(parent)
    , m_avatar(new OrvatNetworkImage(QString(), this))
    , m_name(plainLabel(orvatFont(15, 600), OrvatColors::text, this))
    , m_pill(new MinePill(QString(), this))
    , m_stats(plainLabel(orvatFont(12), OrvatColors::secondaryText, this))
    , m_follow(new QPushButton(QStringLiteral("已关注"), this))
    , m_spinner(new OrvatImageSpinner(OrvatColors::brand, 16, m_follow))
{
    setObjectName(QStringLiteral("mine-creator-tile"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    m_avatar->setFit(ImageFit::Cover);
    // Twice the 48 pixels shown.
    m_avatar->setDecodeSize(QSize(96, 96));
    // Round, set once: a mask set on every bind costs a frame its budget.
    m_avatar->setFixedSize(48, 48);
    m_avatar->setMask(QRegion(0, 0, 48, 48, QRegion::Ellipse));
    m_follow->setObjectName(QStringLiteral("mine-creator-unfollow"));
    OrvatTheme::applyButtonVariant(m_follow, OrvatButtonVariant::Outlined);
    m_spinner->setAccessibleName(QStringLiteral("正在取消关注"));
    m_spinner->hide();
    connect(m_follow, &QPushButton::clicked, this, [this] {
        if (m_busy)
            return;
        // Set before the signal goes out, so a second press is dropped and a slot that calls
        // setBusy(false) at once has the last word. The tile never ends the busy state by itself:
        // the owner does, through setBusy() or bind().
        setBusy(true);
        emit unfollowRequested(m_creator);
    });
}

void MineCreatorTile::bind(const CreatorSummary &creator, bool busy)
{
    m_creator = creator;
    m_avatar->setAddress(creator.avatarUrl);
    UserNameQuery query;
    query.creatorId = creator.id;
    m_name->setText(userName(this, creator.displayName, query));
    m_pill->setText(interestLabel());
    m_stats->setText(statsLine());
    setBusy(busy);
    // The button's own text is not painted, since paintEvent() doesn't draw it; the visible name
    // is the label.
    setText(m_name->text());
    setAccessibleName(m_name->text());
    setAccessibleDescription(m_pill->text() + QLatin1Char(' ') + m_stats->text());
    // The new texts change the widths of the name, the pill and the button while the tile's size
    // may stay the same, so the children are placed again by hand. Passing null works because
    // resizeEvent() doesn't use its event; it has to stay that way.
    resizeEvent(nullptr);
}

void MineCreatorTile::setBusy(bool busy)
{
    m_busy = busy;
    m_follow->setEnabled(!busy);
    // The text makes way for the spinner in the middle of the button. The accessible name is set
    // separately, so the button keeps a name while its text is empty.
    m_follow->setText(busy ? QString() : QStringLiteral("已关注"));
    m_follow->setAccessibleName(QStringLiteral("已关注"));
    m_follow->setAccessibleDescription(busy ? QStringLiteral("正在取消关注") : QString());
    m_spinner->setVisible(busy);
}

QString MineCreatorTile::interestLabel() const
{
    // Only the first interest counts, even if a later one has a name: " " followed by "音乐" still
    // gives "待补齐". The empty check must come first, as first() needs an element.
    if (m_creator.mainInterests.isEmpty() ||
        m_creator.mainInterests.first().name.trimmed().isEmpty())
        return QStringLiteral("待补齐");
    return m_creator.mainInterests.first().name.trimmed();
}

QString MineCreatorTile::statsLine() const
{
    return postCountText(m_creator.followerCount) + QStringLiteral(" 粉丝  ·  ") +
           QString::number(m_creator.postCount) + QStringLiteral(" 作品");
}

void MineCreatorTile::resizeEvent(QResizeEvent *)
{
    const int avatar = 48;
    m_avatar->move(16, (height() - avatar) / 2);
    // The floor of 88 keeps a usable width when the tile is bound while busy and the button has no
    // text.
    const QSize button(std::max(88, m_follow->sizeHint().width()), 32);
    m_follow->setGeometry(width() - 16 - button.width(), (height() - button.height()) / 2,
                          button.width(), button.height());
    m_spinner->setGeometry((button.width() - 16) / 2, (button.height() - 16) / 2, 16, 16);
    // With a tile 390 wide, a button of 88 starts at 286, so the texts run from 76 to 278. A pill
    // of 44 and its gap of 6 leave at most 152 for the name.
    const int left = 16 + avatar + 12;
    const int right = m_follow->x() - 8;
    const QSize pill = m_pill->sizeHint();
    const int nameWidth =
        std::min(m_name->sizeHint().width(), std::max(0, right - left - pill.width() - 6));
    // A short name takes only its own width, so the pill follows right behind it; a long one stops
    // where the pill still fits before the button.
    m_name->setGeometry(left, 14, nameWidth, 24);
    m_pill->setGeometry(left + nameWidth + 6, 14 + (24 - pill.height()) / 2, pill.width(),
                        pill.height());
    m_stats->setGeometry(left, 42, std::max(0, right - left), 20);
}

void MineCreatorTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), isDown() ? OrvatColors::pageBackground : OrvatColors::surface);
    if (hasFocus()) {
        painter.setPen(QPen(OrvatColors::brand, 1.5));
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}

MineCommunityTile::MineCommunityTile(QWidget *parent)
    : QAbstractButton(parent)
    , m_cover(new OrvatNetworkImage(QString(), this))
    , m_name(plainLabel(orvatFont(15, 600), OrvatColors::text, this))
    , m_detail(plainLabel(orvatFont(12), OrvatColors::secondaryText, this))
    , m_badge(new MinePill(QString(), this))
{
    setObjectName(QStringLiteral("mine-community-tile"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    m_cover->setFit(ImageFit::Cover);
    // Twice the 56 pixels shown.
    m_cover->setDecodeSize(QSize(112, 112));
    // Presses on the cover go to the tile beneath it, which is the button.
    m_cover->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void MineCommunityTile::bind(const CommunitySummary &community, const QString &badge)
{
    m_community = community;
    m_cover->setAddress(community.coverUrl);
    m_name->setText(community.name);
    m_detail->setText(detailText());
    m_badge->setText(badge);
    setText(community.name);
    setAccessibleName(community.name);
    setAccessibleDescription(badge + QLatin1Char(' ') + m_detail->text());
    // The badge's width sets where the texts end, so everything is placed again even if the tile
    // keeps its size; as in the creator tile, the event is not used.
    resizeEvent(nullptr);
}

QString MineCommunityTile::badge() const
{
    return m_badge->text();
}

QString MineCommunityTile::detailText() const
{
    // The owner's name goes through userName(), like the names in the other tiles, and takes the
    // second line after the line break. The detail label is 38 high to hold both.
    UserNameQuery query;
    query.creatorId = m_community.creator.id;
    return QString::number(m_community.memberCount) + QStringLiteral(" 成员  ·  ") +
           QString::number(m_community.postCount) + QStringLiteral(" 条动态\n") +
           userName(this, m_community.creator.displayName, query);
}

void MineCommunityTile::resizeEvent(QResizeEvent *)
{
    const int cover = 56;
    m_cover->setGeometry(16, (height() - cover) / 2, cover, cover);
    const QSize badge = m_badge->sizeHint();
    const int chevron = 20;
    // Works from the right edge inwards: at 390 wide, 16 of margin and 20 for the chevron put this
    // at 354. A badge of 44 then starts at 306, and the texts, from 84 on, get 214.
    const int right = width() - 16 - chevron;
    m_badge->setGeometry(right - badge.width() - 4, (height() - badge.height()) / 2, badge.width(),
                         badge.height());
    const int left = 16 + cover + 12;
    const int textWidth = std::max(0, m_badge->x() - 8 - left);
    m_name->setGeometry(left, 12, textWidth, 24);
    m_detail->setGeometry(left, 38, textWidth, 38);
}

void MineCommunityTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(
        QPen(hasFocus() ? OrvatColors::brand : OrvatColors::outline, hasFocus() ? 1.5 : 1));
    painter.setBrush(isDown() ? OrvatColors::pageBackground : OrvatColors::surface);
    // The inset of half a pixel puts the one-pixel outline on whole pixels and keeps it inside the
    // widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    // The chevron at the end.
    QPen pen(OrvatColors::secondaryText, 1.6);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // The tip is 18 from the right edge and the arms reach 5 further left, which stays inside the
    // 20 pixels resizeEvent() keeps free of the badge.
    const QPointF tip(width() - 18, height() / 2.0);
    painter.drawLine(tip + QPointF(-5, -6), tip);
    painter.drawLine(tip + QPointF(-5, 6), tip);
}

} // namespace orvat
