/*
 * Draws and lays out one clickable creator card without a Qt layout. Content enters through
 * bind(), which stores it and has refresh() push it into the child widgets; relayout() then stacks
 * them from the top and pins the follow button's box to the bottom. Line heights come from
 * lineHeight() at the scale homeTextScale() gives, both in relayout() and in the static
 * preferredHeight(), so a changed gap or padding must be changed for both. Clicks on the card and
 * on its follow button leave as two separate signals for the owner to act on.
 */
#include "hall_creator_card.h"

#include "app/components/common/buttons/focus_ring.h"
#include "app/components/common/image/orvat_network_image.h"
#include "app/components/common/text/orvat_label.h"
#include "app/components/home/home_image_placeholder.h"
#include "app/components/home/home_text_scale.h"
#include "app/components/post/post_follow_button.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/core/widgets/accessible_button.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <cmath>
#include <numbers>
#include <optional>

namespace orvat {

namespace {

constexpr int kPadding = 16;
constexpr int kBorder = 1;
constexpr qreal kRadius = 16;
constexpr int kBadgeSide = 20;
// How far the badge sticks out past the avatar's right edge; the bottom edges stay level.
constexpr int kBadgeOverhang = 2;
constexpr int kTagPaddingX = 8;
// Part of kFixedHeight, like the padding and the border: 2 * 16 + 2 * 1 + 56 for the avatar + gaps
// of 8, 4, 8 and 8 + 2 * 4 = 126. A change to one of them must be carried into that sum.
constexpr int kTagPaddingY = 4;
// Half of 24, so the pill's ends are full half circles when the tag's line height rounds up to 16.
constexpr qreal kTagRadius = 12;
// The sum of the card's fixed heights: paddings, avatar, gaps, the tag's
// padding and the border.
constexpr int kFixedHeight = 126;

constexpr QColor kBadge{0xD9, 0x77, 0x06};
// Used by the card's paintEvent() and by AvatarRing; both must pick the same face, or the avatar's
// square corners show.
constexpr QColor kHoveredFace{0xFB, 0xFB, 0xF9};
constexpr QColor kPressedFace{0xF4, 0xF4, 0xF1};

// The body style's line height applies to every text it is merged into.
constexpr qreal kBodyLineHeight = 1.4;

struct TextStyle
{
    int pixelSize;
    int weight;
};
constexpr TextStyle kNameStyle{14, 600};
constexpr TextStyle kTagStyle{11, 600};
// Only measures the follow button's box; it is not handed to the button.
constexpr TextStyle kButtonStyle{12, 400};

// Wrapping, measuring and painting all take their font from here, so a measured width matches what
// is drawn.
QFont fontOf(TextStyle style, double scale)
{
    return orvatFont(style.pixelSize * scale, style.weight);
}

TextStyle introStyle()
{
    return {OrvatTextStyles::bodySmall.pixelSize, OrvatTextStyles::bodySmall.weight};
}

// The height one line of "国Ag" takes in `style`: the glyphs' own height,
// or the body style's line height when that is taller.
qreal lineHeight(TextStyle style, double scale)
{
    const QFont font = fontOf(style, scale);
    QTextLayout layout(QStringLiteral("国Ag"), font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    const qreal measured = line.isValid() ? line.height() : QFontMetricsF(font).height();
    layout.endLayout();
    // At scale 1 the 1.4 rule gives at least 19.6 for the 14 px name and 15.4 for the 11 px tag.
    return std::max(measured, kBodyLineHeight * style.pixelSize * scale);
}

} // namespace

// Text on at most `maxLines` lines of a fixed height, the last cut with "…";
// a label so assistive technology reads it whole.
class CreatorCardText : public OrvatLabel
{
public:
    CreatorCardText(TextStyle style, QColor color, int maxLines, Qt::Alignment alignment,
                    QWidget *parent)
        : OrvatLabel(parent)
        , m_style(style)
        , m_color(color)
        , m_maxLines(maxLines)
        , m_alignment(alignment)
    {
        // Clicks and hovering go through the text to the card, which keeps it a single tap target.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void setPill(QColor fill) { m_pill = fill; }
    void setScale(double scale)
    {
        // relayout() sets this before it reads lineHeightNow() or naturalWidth(), since both
        // measure at the stored scale.
        m_scale = scale;
        update();
    }
    qreal lineHeightNow() const { return lineHeight(m_style, m_scale); }

    // The lines as painted at `width`.
    QStringList shownLines(qreal width) const
    {
        QStringList out;
        // Line breaks and runs of spaces become single spaces, so the text wraps as one paragraph
        // and textStart() indexes this string, not text().
        const QString content = text().simplified();
        if (content.isEmpty() || width <= 0)
            return out;
        const QFont font = fontOf(m_style, m_scale);
        const QFontMetricsF metrics(font);
        QTextLayout layout(content, font);
        QTextOption option;
        // Breaking anywhere is the fallback for a word wider than the line; a single line does not
        // wrap and is cut by the elision below.
        option.setWrapMode(m_maxLines > 1 ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                          : QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        QList<QTextLine> lines;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            lines.append(line);
            // One line past the limit is enough: the loop below takes no more than m_maxLines, so
            // a long text is not laid out to its end.
            if (lines.size() > m_maxLines)
                break;
        }
        layout.endLayout();
        for (int i = 0; i < std::min<qsizetype>(m_maxLines, lines.size()); ++i) {
            const bool last = i == m_maxLines - 1;
            const QString rest = content.mid(lines[i].textStart());
            out.append(last ? metrics.elidedText(rest, Qt::ElideRight, width)
                            : content.mid(lines[i].textStart(), lines[i].textLength()));
        }
        return out;
    }

    // The widest line plus the pill's padding, for a pill that hugs its text.
    int naturalWidth(int available) const
    {
        const QFontMetricsF metrics(fontOf(m_style, m_scale));
        const int padding = m_pill ? 2 * kTagPaddingX : 0;
        const qreal text = metrics.horizontalAdvance(this->text().simplified());
        // Rounding up keeps a text of 40.3 px from being elided in a 40 px box: 41 + 16 of padding
        // gives 57. When `available` is smaller it wins, and the painted text is cut instead.
        return std::min(available, int(std::ceil(text)) + padding);
    }

protected:
    // Replaces the label's own drawing: the pill if one is set, then the lines from shownLines(),
    // each in a strip one lineHeight() high.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QRectF box = rect();
        if (m_pill) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(*m_pill);
            painter.drawRoundedRect(box, kTagRadius, kTagRadius);
            // The text is wrapped and elided in the box inside the padding, the same padding
            // naturalWidth() and relayout() add around it.
            box.adjust(kTagPaddingX, kTagPaddingY, -kTagPaddingX, -kTagPaddingY);
        }
        const QFont font = fontOf(m_style, m_scale);
        painter.setFont(font);
        painter.setPen(m_color);
        const qreal h = lineHeight(m_style, m_scale);
        qreal y = box.top();
        for (const QString &line : shownLines(box.width())) {
            painter.drawText(QRectF(box.left(), y, box.width(), h), m_alignment | Qt::AlignVCenter,
                             line);
            y += h;
        }
    }

private:
    TextStyle m_style;
    QColor m_color;
    int m_maxLines;
    Qt::Alignment m_alignment;
    std::optional<QColor> m_pill;
    double m_scale = 1.0;
};

namespace {

// Paints the card's face around the avatar's circle, so the picture and its
// placeholder look round.
class AvatarRing : public QWidget
{
public:
    // Lies exactly over the avatar; relayout() gives it the avatar's geometry and raises it above
    // the picture.
    explicit AvatarRing(HallCreatorCard *card)
        : QWidget(card)
        , m_card(card)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath outside;
        // Rectangle minus inscribed circle leaves just the four corners, so the picture itself
        // stays uncovered.
        outside.addRect(QRectF(rect()));
        QPainterPath circle;
        circle.addEllipse(QRectF(rect()));
        // The same order as in the card's paintEvent(): pressed wins over hovered. Being a child
        // that overlaps the card, the ring is repainted whenever the card updates.
        const QColor face = m_card->isDown()       ? kPressedFace
                            : m_card->underMouse() ? kHoveredFace
                                                   : OrvatColors::surface;
        painter.fillPath(outside.subtracted(circle), face);
    }

private:
    HallCreatorCard *m_card;
};

// The amber badge on the avatar with its white mark.
class AvatarBadge : public QWidget
{
public:
    explicit AvatarBadge(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(kBadgeSide, kBadgeSide);
        // The badge is only drawn, so its meaning reaches a screen reader through this name alone.
        setAccessibleName(QStringLiteral("精选创作者"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kBadge);
        painter.drawEllipse(QRectF(rect()));
        // A five-pointed star, 14 px across.
        const QPointF centre = QRectF(rect()).center();
        const qreal outer = 7, inner = 2.9;
        QPainterPath star;
        // Ten corners, 36 degrees apart, alternate between the outer and the inner radius. The
        // angle starts at -90 degrees, which is up because y grows downwards: in the 20 px badge
        // the centre is (10, 10) and the first corner (10, 3).
        for (int i = 0; i < 10; ++i) {
            const qreal radius = i % 2 == 0 ? outer : inner;
            const qreal angle = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
            const QPointF p(centre.x() + radius * std::cos(angle),
                            centre.y() + radius * std::sin(angle));
            if (i == 0)
                star.moveTo(p);
            else
                star.lineTo(p);
        }
        star.closeSubpath();
        painter.setBrush(Qt::white);
        painter.drawPath(star);
    }
};

} // namespace

HallCreatorCard::HallCreatorCard(QWidget *parent)
    : HallCreatorCard(HallCreatorCardContent{}, parent)
{}

// The children are placed by hand in relayout(), so their order here only sets the initial
// stacking.
HallCreatorCard::HallCreatorCard(HallCreatorCardContent content, QWidget *parent)
    : QAbstractButton(parent)
    , m_avatar(new OrvatNetworkImage(QString(), this))
    , m_badge(nullptr)
    , m_name(new CreatorCardText(kNameStyle, OrvatColors::text, 1, Qt::AlignHCenter, this))
    , m_tag(new CreatorCardText(kTagStyle, OrvatColors::brand, 1, Qt::AlignHCenter, this))
    , m_intro(new CreatorCardText(introStyle(), OrvatTextStyles::bodySmall.color, 2,
                                  Qt::AlignHCenter, this))
    , m_follow(new PostFollowButton(this))
{
    installAccessibleButtons();
    setObjectName(QStringLiteral("hall-creator-card"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_avatar->setFit(ImageFit::Cover);
    m_avatar->setDecodeSize(QSize(256, 256));
    m_avatar->setDiskCacheMaxSize(QSize(512, 512));
    m_avatar->setPlaceholder(new HomeImagePlaceholder(HomeImagePlaceholderVariant::avatar));
    m_avatar->setErrorBuilder(
        [] { return new HomeImagePlaceholder(HomeImagePlaceholderVariant::avatar); });
    m_avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_avatar->setFixedSize(avatarSide, avatarSide);
    // Found again by this object name in relayout(); rename it in both places or the ring is never
    // placed.
    auto *ring = new AvatarRing(this);
    ring->setObjectName(QStringLiteral("hall-creator-avatar-ring"));
    m_badge = new AvatarBadge(this);
    m_tag->setPill(OrvatColors::brandTint);
    // The follow button is a child button that takes its own clicks, so pressing it asks to follow
    // without also opening the card.
    connect(m_follow, &QAbstractButton::clicked, this, &HallCreatorCard::followRequested);
    connect(this, &QAbstractButton::clicked, this, &HallCreatorCard::openRequested);
    // Last, because it runs relayout(), which uses every child, m_badge included.
    bind(std::move(content));
}

HallCreatorCard::~HallCreatorCard() = default;

void HallCreatorCard::bind(HallCreatorCardContent content)
{
    m_content = std::move(content);
    refresh();
}

// Pushes all of m_content into the children, then lays them out again, since the tag's width
// depends on its text.
void HallCreatorCard::refresh()
{
    m_name->setText(m_content.name);
    m_tag->setText(m_content.tag);
    // A blank tag hides the pill, but relayout() still reserves its height, so the intro starts at
    // the same place on every card of a row.
    m_tag->setVisible(!m_content.tag.trimmed().isEmpty());
    m_intro->setText(m_content.intro);
    m_avatar->setAddress(m_content.avatarUrl);
    m_follow->setFollowing(m_content.following);
    // Every bind() ends a busy state, even when the content is the same as before.
    m_follow->setBusy(false);
    m_follow->setVisible(m_content.showFollow);
    setAccessibleName(m_content.name);
    // The trim drops the joining space when the tag or the intro is empty.
    setAccessibleDescription(QStringList{m_content.tag, m_content.intro}.join(u' ').trimmed());
    relayout();
    update();
}

QString HallCreatorCard::nameText() const
{
    return m_name->text();
}

QString HallCreatorCard::tagText() const
{
    // isHidden() tells whether the tag itself was hidden; isVisible() would also be false while
    // the card is not shown yet.
    return m_tag->isHidden() ? QString() : m_tag->text();
}

QString HallCreatorCard::introText() const
{
    return m_intro->text();
}

int HallCreatorCard::buttonHeight(const QWidget *context)
{
    const double scale = homeTextScale(context);
    // The 32 px minimum holds until the text outgrows it: at scale 2 the 1.4 rule alone gives
    // 33.6, so at least 34.
    return std::max(minimumButtonHeight, int(std::ceil(lineHeight(kButtonStyle, scale))));
}

int HallCreatorCard::preferredHeight(const QWidget *context)
{
    const double scale = homeTextScale(context);
    const qreal button = std::max<qreal>(minimumButtonHeight, lineHeight(kButtonStyle, scale));
    // Where the 1.4 rule decides the line heights, scale 1 gives 126 + 19.6 + 15.4 + 32 = 193,
    // plus two lines of intro. It depends on no content, so cards with short texts are as high as
    // the others.
    return int(std::ceil(kFixedHeight + lineHeight(kNameStyle, scale) +
                         lineHeight(kTagStyle, scale) + 2 * lineHeight(introStyle(), scale) +
                         button));
}

QRect HallCreatorCard::buttonBox() const
{
    const int inner = kBorder + kPadding;
    const int h = buttonHeight(this);
    // Measured up from the card's bottom edge, so it does not move with the texts above. On a 144
    // px card it starts at x = 17 and is 110 wide.
    return {inner, height() - inner - h, width() - 2 * inner, h};
}

// Places every child from the card's current size. It runs on new content, on a resize and on a
// font change, and gives the same result when repeated.
void HallCreatorCard::relayout()
{
    const double scale = homeTextScale(this);
    for (CreatorCardText *text : {m_name, m_tag, m_intro})
        text->setScale(scale);
    const int inner = kBorder + kPadding;
    // Clamped because the card can be narrower than its paddings.
    const int contentWidth = std::max(0, width() - 2 * inner);
    int y = inner;
    const int avatarX = (width() - avatarSide) / 2;
    m_avatar->setGeometry(avatarX, y, avatarSide, avatarSide);
    if (auto *ring = findChild<QWidget *>(QStringLiteral("hall-creator-avatar-ring"),
                                          Qt::FindDirectChildrenOnly)) {
        ring->setGeometry(m_avatar->geometry());
        // Stacking matters: the ring covers the avatar's corners, and the badge, raised
        // afterwards, covers the ring.
        ring->raise();
    }
    // At a width of 144 the avatar spans 44 to 100 and the badge 82 to 102, which is the 2 px
    // overhang.
    m_badge->move(avatarX + avatarSide + kBadgeOverhang - kBadgeSide,
                  y + avatarSide - kBadgeSide);
    m_badge->raise();
    y += avatarSide + 8;

    const int nameHeight = int(std::ceil(m_name->lineHeightNow()));
    m_name->setGeometry(inner, y, contentWidth, nameHeight);
    y += nameHeight + 4;

    const int tagHeight = int(std::ceil(m_tag->lineHeightNow())) + 2 * kTagPaddingY;
    const int tagWidth = m_tag->naturalWidth(contentWidth);
    m_tag->setGeometry((width() - tagWidth) / 2, y, tagWidth, tagHeight);
    y += tagHeight + 8;

    const QRect button = buttonBox();
    // The intro takes what is left above the button, less the 8 px gap; on a card that is too low
    // it shrinks to nothing rather than overlap the button.
    const int introHeight = std::max(0, button.top() - 8 - y);
    m_intro->setGeometry(inner, y, contentWidth, introHeight);

    const QSize followSize = m_follow->sizeHint();
    const int fw = std::min(contentWidth, followSize.width());
    // At least 32 high, yet never higher than its box: a hint of 28 in a box of 32 gives 32. The
    // result is centred in the box.
    const int fh = std::min(button.height(), std::max(followSize.height(), minimumButtonHeight));
    m_follow->setGeometry(button.left() + (button.width() - fw) / 2,
                          button.top() + (button.height() - fh) / 2, fw, fh);
}

QSize HallCreatorCard::sizeHint() const
{
    return {cardWidth, preferredHeight(this)};
}

QSize HallCreatorCard::minimumSizeHint() const
{
    // Equal to sizeHint(), so a layout has no smaller size to squeeze the card to.
    return sizeHint();
}

void HallCreatorCard::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    relayout();
}

void HallCreatorCard::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // The preferred height may have changed, so the parent layout must ask again. relayout()
        // is still needed, as no resize event comes when the size stays the same.
        updateGeometry();
        relayout();
    }
}

void HallCreatorCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards puts the 1 px outline on pixel centres, where it is drawn sharp.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(m_focusRing ? OrvatColors::brand : OrvatColors::outline,
                        m_focusRing ? 2 : kBorder));
    painter.setBrush(isDown() ? kPressedFace : underMouse() ? kHoveredFace : OrvatColors::surface);
    painter.drawRoundedRect(box, kRadius, kRadius);
}

void HallCreatorCard::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        // Goes through clicked(), so the keyboard opens the card on the same path as the mouse.
        // Space is left to QAbstractButton.
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void HallCreatorCard::focusInEvent(QFocusEvent *event)
{
    // The new state depends on the event and on the current one, so the result must be stored each
    // time.
    m_focusRing = focusRingAfter(*event, m_focusRing);
    QAbstractButton::focusInEvent(event);
    update();
}

void HallCreatorCard::focusOutEvent(QFocusEvent *event)
{
    m_focusRing = focusRingAfter(*event, m_focusRing);
    QAbstractButton::focusOutEvent(event);
    update();
}

void HallCreatorCard::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    // The face is chosen from underMouse() while painting, so entering and leaving each need a
    // repaint.
    update();
}

void HallCreatorCard::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    update();
}

} // namespace orvat
