/*
 * Lays out and paints the two kinds of search result card, one for creators and one for posts.
 * `bind` stores the content, updates the child widgets, places them and asks for a repaint; the
 * text itself is painted by the card, with the main text coming from the shared highlight layouts.
 * Measuring, placing and painting work from the same widths and gaps and must change together.
 * Clicks are reported with the id of the content bound at that moment, so one card can be bound
 * again to another result.
 */
#include "search_result_cards.h"

#include "app/components/common/image/image_fit.h"
#include "app/components/common/image/orvat_network_image.h"
#include "app/components/post/post_follow_button.h"
#include "app/components/post/post_media_grid.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/utils/wan_count.h"
#include "search_highlight_layout.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace orvat {

namespace {

constexpr int kTextGap = 12;
constexpr int kLineGap = 4;
constexpr int kContentVerticalPadding = 14;
const QColor kPressedFace{0xF1, 0xF0, 0xEC};
const QColor kHoveredFace{0xF6, 0xF5, 0xF2};

QFont nameFont()
{
    return orvatFont(15, 600);
}

QFont smallFont()
{
    return orvatFont(13, 400);
}

QFont contentFont()
{
    return orvatFont(15, 500);
}

// Used by both cards and by the ring over the avatar, so the ring blends in. Pressed is tested
// first because a button held down is normally under the mouse as well.
QColor faceOf(const QAbstractButton *button)
{
    if (button->isDown())
        return kPressedFace;
    if (button->underMouse())
        return kHoveredFace;
    return OrvatColors::surface;
}

// Paints the card's face around the avatar's circle, so the picture looks round.
class AvatarRing : public QWidget
{
public:
    explicit AvatarRing(QAbstractButton *card)
        : QWidget(card)
        , m_card(card)
    {
        // The ring covers the whole avatar, so mouse events must pass through it for the card to
        // be clickable there.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath outside;
        outside.addRect(QRectF(rect()));
        QPainterPath circle;
        circle.addEllipse(QRectF(rect()));
        // The square minus its inscribed circle leaves four corners to fill; the picture shows
        // through the untouched middle.
        painter.fillPath(outside.subtracted(circle), faceOf(m_card));
    }

private:
    QAbstractButton *m_card;
};

void drawElided(QPainter &painter, const QRect &rect, const QString &text, const QFont &font,
                const QColor &color)
{
    const QFontMetrics metrics(font);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(text, Qt::ElideRight, rect.width()));
}

} // namespace

QString searchCreatorSubtitle(const CreatorSummary &creator)
{
    return wanCount(creator.followerCount) + QStringLiteral("粉丝 · ") + creator.intro;
}

QString searchFollowLabel(bool following)
{
    return following ? QStringLiteral("已关注") : QStringLiteral("+ 关注");
}

SearchCreatorCard::SearchCreatorCard(QWidget *parent)
    : QAbstractButton(parent)
    , m_avatar(new OrvatNetworkImage(QString(), this))
    , m_ring(new AvatarRing(this))
    , m_follow(new PostFollowButton(this))
{
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_avatar->setFit(ImageFit::Cover);
    // Four times the avatar's side of 44.
    m_avatar->setDecodeSize(QSize(176, 176));
    m_avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_avatar->setAccessibleName(QStringLiteral("头像"));
    // The id is read at click time, so binding other content needs no new connection.
    connect(this, &QAbstractButton::clicked, this, [this] { emit opened(m_content.creator.id); });
    connect(m_follow, &QAbstractButton::clicked, this,
            [this] { emit followPressed(m_content.creator.id); });
}

void SearchCreatorCard::bind(const SearchCreatorCardContent &content)
{
    // An id of 0 stands for a card not bound yet. The address is then set even when it equals the
    // empty default; later it is set only when it changes, so a mere follow update leaves the
    // picture alone. Both checks must run before m_content is overwritten.
    const bool first = m_content.creator.id == 0;
    const bool newAvatar = m_content.creator.avatarUrl != content.creator.avatarUrl;
    m_content = content;
    if (first || newAvatar)
        m_avatar->setAddress(content.creator.avatarUrl);
    setObjectName(QStringLiteral("search-creator-%1").arg(content.creator.id));
    m_follow->setVisible(!content.creator.isSelf);
    m_follow->setFollowing(content.creator.isFollowing);
    m_follow->setBusy(content.followBusy);
    m_follow->setText(searchFollowLabel(content.creator.isFollowing));
    m_follow->setObjectName(QStringLiteral("search-follow-%1").arg(content.creator.id));
    setAccessibleName(content.name);
    setAccessibleDescription(subtitleText());
    // Comes after the label and visibility are set, because the button's size hint and the room
    // left for the text depend on them.
    place();
    update();
}

QString SearchCreatorCard::subtitleText() const
{
    return searchCreatorSubtitle(m_content.creator);
}

// The width doesn't matter here: the name and the subtitle are each elided to a single line.
int SearchCreatorCard::heightForWidth(int) const
{
    return cardHeight;
}

QSize SearchCreatorCard::sizeHint() const
{
    return {360, cardHeight};
}

void SearchCreatorCard::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    place();
}

void SearchCreatorCard::place()
{
    // With a height of 72 the avatar sits at x = 16, y = (72 - 44) / 2 = 14.
    const QRect avatar(sidePadding, (height() - avatarSide) / 2, avatarSide, avatarSide);
    m_avatar->setGeometry(avatar);
    m_ring->setGeometry(avatar);
    // The ring has to lie above the picture to hide its corners.
    m_ring->raise();
    const QSize button = m_follow->sizeHint();
    // Aligned to the right padding: in a card 360 wide, a button 70 wide starts at 360 - 16 - 70 =
    // 274.
    m_follow->setGeometry(width() - sidePadding - button.width(), (height() - button.height()) / 2,
                          button.width(), button.height());
}

QRect SearchCreatorCard::textRect() const
{
    const int left = sidePadding + avatarSide + kTextGap;
    // `isVisibleTo` tells whether the button was hidden on purpose, even while the card itself
    // isn't shown. With the button at 274 the text runs from 72 to 262, so it is 190 wide; without
    // it the text reaches the side padding.
    const int right = m_follow->isVisibleTo(this) ? m_follow->geometry().left() - kTextGap
                                                  : width() - sidePadding;
    // A very narrow card could give a negative width, so at least 1 is kept.
    return QRect(left, 0, std::max(1, right - left), height());
}

void SearchCreatorCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), faceOf(this));
    const QRect text = textRect();
    const QFont name = nameFont();
    const QFont small = smallFont();
    const auto layout = SearchHighlightLayout::of(m_content.name, m_content.keyword, name,
                                                  OrvatColors::brand, text.width(), 1);
    const int smallHeight = QFontMetrics(small).height();
    // Centres the name, the gap and the subtitle as one block: heights of 20 and 17 in 72 give (72
    // - 20 - 4 - 17) / 2 = 15.
    const int top = (height() - layout->height() - kLineGap - smallHeight) / 2;
    layout->draw(painter, QPointF(text.left(), top), OrvatColors::text);
    drawElided(painter,
               QRect(text.left(), top + layout->height() + kLineGap, text.width(), smallHeight),
               subtitleText(), small, OrvatColors::secondaryText);
    if (hasFocus()) {
        painter.setPen(QPen(OrvatColors::brand, 2));
        // A pen 2 wide is centred on the outline, so the rectangle is inset to keep the whole
        // stroke inside the card.
        painter.drawRect(rect().adjusted(1, 1, -1, -1));
    }
}

QString searchContentText(const FeedPost &post)
{
    // A title of only spaces is skipped, and the text chosen is returned trimmed: "  " and " Hello
    // " give "Hello".
    for (const QString &text : {post.title, post.content, post.contentPreview}) {
        if (!text.trimmed().isEmpty())
            return text.trimmed();
    }
    return {};
}

QString searchContentCounts(const FeedPost &post)
{
    return wanCount(post.viewCount) + QStringLiteral("浏览  ·  ") + wanCount(post.likeCount) +
           QStringLiteral("点赞");
}

SearchContentCard::SearchContentCard(QWidget *parent)
    : QAbstractButton(parent)
    , m_grid(new PostMediaGrid(this))
{
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] { emit opened(m_content.post.id); });
    // The grid can change height after binding; it is placed again, and the parent layout is told
    // to ask for the card's new height.
    connect(m_grid, &PostMediaGrid::contentHeightChanged, this, [this] {
        place();
        updateGeometry();
    });
}

void SearchContentCard::bind(const SearchContentCardContent &content)
{
    m_content = content;
    setObjectName(QStringLiteral("search-content-%1").arg(content.post.id));
    PostMediaGridInput input;
    input.postId = content.post.id;
    input.assetUrls = content.post.assetUrls;
    input.assetCount = int(content.post.assetCount);
    input.coverUrl = content.post.coverUrl;
    m_grid->bind(input);
    // Must come before `place`, since a hidden grid counts as zero height.
    m_grid->setVisible(hasPostMediaContent(input));
    setAccessibleName(searchContentText(content.post));
    setAccessibleDescription(content.authorName + QStringLiteral("，") +
                             searchContentCounts(content.post));
    place();
    // Other text or pictures can mean another height, so the layout has to measure the card again;
    // a repaint alone wouldn't do that.
    updateGeometry();
    update();
}

QStringList SearchContentCard::textLines() const
{
    // Asks for the same layout as `paintEvent`, so these are the painted lines, including any "…".
    const auto layout =
        SearchHighlightLayout::of(searchContentText(m_content.post), m_content.keyword,
                                  contentFont(), OrvatColors::brand, textWidth(width()),
                                  maxTextLines);
    QStringList lines;
    for (int i = 0; i < layout->lineCount(); ++i)
        lines.append(layout->lineText(i));
    return lines;
}

int SearchContentCard::textWidth(int width) const
{
    // Leaves the padding on both sides: 360 gives 328. Never below 1, however narrow the card.
    return std::max(1, width - 2 * sidePadding);
}

int SearchContentCard::textHeight(int width) const
{
    const auto layout =
        SearchHighlightLayout::of(searchContentText(m_content.post), m_content.keyword,
                                  contentFont(), OrvatColors::brand, textWidth(width),
                                  maxTextLines);
    const int small = QFontMetrics(smallFont()).height();
    // The main text, then the author line and the counts line, each after a gap. With main text of
    // 40 and small lines of 17 this is 40 + 4 + 17 + 4 + 17 = 82.
    return layout->height() + kLineGap + small + kLineGap + small;
}

int SearchContentCard::gridHeight(int width) const
{
    // Checked relative to the card, so a card not yet on screen still measures its pictures.
    if (!m_grid->isVisibleTo(this))
        return 0;
    return m_grid->heightForWidth(textWidth(width));
}

int SearchContentCard::heightForWidth(int width) const
{
    // With a text block of 82 and a grid of 200 the card is 14 + 82 + 200 + 14 = 310 high.
    return kContentVerticalPadding + textHeight(width) + gridHeight(width) +
           kContentVerticalPadding;
}

QSize SearchContentCard::sizeHint() const
{
    // Height depends on width, so a card with no width yet is measured at 360.
    const int w = width() > 0 ? width() : 360;
    return {w, heightForWidth(w)};
}

void SearchContentCard::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    place();
}

void SearchContentCard::place()
{
    // The grid starts right below the text block, at 14 + 82 = 96 in the example of `textHeight`;
    // any change to what is painted above must be made there too.
    const int top = kContentVerticalPadding + textHeight(width());
    m_grid->setGeometry(sidePadding, top, textWidth(width()), gridHeight(width()));
}

void SearchContentCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), faceOf(this));
    const int w = textWidth(width());
    const auto layout =
        SearchHighlightLayout::of(searchContentText(m_content.post), m_content.keyword,
                                  contentFont(), OrvatColors::brand, w, maxTextLines);
    // Walks down in the same steps that `textHeight` adds up: 14 for the text, 14 + 40 + 4 = 58
    // for the author, 58 + 17 + 4 = 79 for the counts, which end at 96 where the grid begins.
    int top = kContentVerticalPadding;
    layout->draw(painter, QPointF(sidePadding, top), OrvatColors::text);
    top += layout->height() + kLineGap;
    const QFont small = smallFont();
    const int smallHeight = QFontMetrics(small).height();
    drawElided(painter, QRect(sidePadding, top, w, smallHeight), m_content.authorName, small,
               OrvatColors::text);
    top += smallHeight + kLineGap;
    drawElided(painter, QRect(sidePadding, top, w, smallHeight),
               searchContentCounts(m_content.post), small, OrvatColors::secondaryText);
    if (hasFocus()) {
        painter.setPen(QPen(OrvatColors::brand, 2));
        painter.drawRect(rect().adjusted(1, 1, -1, -1));
    }
}

} // namespace orvat
