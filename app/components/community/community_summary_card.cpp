/*
 * Draws the row a list shows for one community and reports what the user does with it. New content
 * comes in through the constructor or bind(), and refresh() spreads it over the child widgets, the
 * highlight and the accessible name. The text parts wrap, elide and paint themselves, and their
 * heights feed the card's own heightForWidth, so geometry is announced again after new content.
 * Children other than the join button let the mouse through, so a press on them lands on the card.
 * Clicks leave as tapped or joinClicked; the join state changes when the owner binds new content.
 */
#include "community_summary_card.h"

#include "app/components/common/buttons/focus_ring.h"
#include "app/components/common/image/orvat_image_spinner.h"
#include "app/components/common/image/orvat_network_image.h"
#include "app/components/common/text/orvat_label.h"
#include "app/components/friend/user_display_name_scope.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "app/core/widgets/busy_button_accessible.h"
#include "app/utils/compact_count.h"

#include <QAccessible>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace orvat {

namespace {

// The strip left free around the painted face: paintEvent takes it off the rectangle, while the
// layout and heightForWidth add kPadding to it, so the content starts 16 + 12 = 28 pixels from the
// left edge and 6 + 12 = 18 from the top.
const QMargins kCardMargins(16, 6, 16, 6);
constexpr int kPadding = 12;
constexpr int kCardRadius = 12;
constexpr int kCoverSide = 56;
constexpr int kCoverRadius = 10;
constexpr int kSpacing = 12;
constexpr int kTextGap = 4;
constexpr int kHintWidth = 390;
const QString kJoin = QStringLiteral("加入");

constexpr QColor kHoveredFace{0xF7, 0xF7, 0xF4};
constexpr QColor kPressedFace{0xEF, 0xEF, 0xEB};
constexpr QColor kArrowColor{0x99, 0xA1, 0x9C};

// Gives the join button a fixed accessible name and a busy state. While joining, the button's own
// text is empty, so a name taken from it would be lost.
class JoinButtonAccessible final : public BusyButtonAccessible
{
public:
    explicit JoinButtonAccessible(CommunityJoinButton *button)
        : BusyButtonAccessible(button)
    {}

    QString text(QAccessible::Text t) const override
    {
        // The label stays the name while the spinner stands in for it.
        if (t == QAccessible::Name)
            return kJoin;
        return BusyButtonAccessible::text(t);
    }

protected:
    bool busy() const override { return static_cast<CommunityJoinButton *>(widget())->joining(); }
};

} // namespace

std::optional<TextSpan> communityNameHighlight(const QString &name, const QString &keyword)
{
    const QString trimmed = keyword.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // For the name "Qt Fans" and the keyword " fans " the trimmed word is found at 3, giving {3,
    // 4}. The length is that of the trimmed keyword, not of the keyword as typed.
    const qsizetype at = name.indexOf(trimmed, 0, Qt::CaseInsensitive);
    if (at < 0)
        return std::nullopt;
    return TextSpan{at, trimmed.size()};
}

QString communityCardSubtitle(const CommunitySummary &community, const QObject *context)
{
    // Trimming serves the test alone: a description of blanks falls through to the creator, while
    // any other goes back untouched, outer spaces included.
    if (!community.description.trimmed().isEmpty())
        return community.description;
    UserNameQuery query;
    if (community.creator.id > 0)
        query.creatorId = community.creator.id;
    QString creator = userName(context, community.creator.displayName, query).trimmed();
    if (creator.isEmpty())
        creator = CommunityCreator().displayName;
    return creator + QStringLiteral(" 创建");
}

QString communityCardCounts(const CommunitySummary &community)
{
    return compactCount(community.memberCount) + QStringLiteral(" 成员 · ") +
           compactCount(community.postCount) + QStringLiteral(" 条动态");
}

QString communityCardAccessibleText(const CommunitySummary &community, const QObject *context)
{
    return community.name + QStringLiteral("，") + communityCardSubtitle(community, context) +
           QStringLiteral("，") + communityCardCounts(community);
}

// Plain text in one style over at most `maxLines` lines, the last one cut
// with an ellipsis; a span of it may be drawn in the highlight colour. A
// label, so that assistive technology reads the whole text.
class CommunitySummaryCard::CardText : public OrvatLabel
{
public:
    CardText(const OrvatTextStyle &style, int maxLines, QWidget *parent)
        : OrvatLabel(parent)
        , m_color(style.color)
        , m_maxLines(maxLines)
    {
        setFont(style.font());
        // QLabel ties height-for-width to word wrap; it paints nothing itself here.
        setWordWrap(maxLines > 1);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // The width is ignored so that a long text cannot widen the card; the height is fixed to
        // the hint, or to heightForWidth where the text may take several lines.
        QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        policy.setHeightForWidth(maxLines > 1);
        setSizePolicy(policy);
    }

    void set(const QString &text, std::optional<TextSpan> highlight = std::nullopt)
    {
        // A card shows prose on its lines, not the text's own line breaks.
        const QString shown = m_maxLines > 1 ? text.simplified() : text;
        m_highlight = highlight;
        setText(shown);
        updateGeometry();
        update();
    }

    // Each shown line as a stretch of text() and whether it ends cut.
    struct Line
    {
        qsizetype start;
        qsizetype length;
        bool cut;
    };
    QList<Line> lines(int width) const
    {
        const QString full = text();
        if (full.isEmpty())
            return {};
        if (m_maxLines <= 1)
            return {{0, full.size(), QFontMetricsF(font()).horizontalAdvance(full) > width}};
        QTextLayout layout(full, font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        QList<Line> out;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            // One line more than allowed means the text does not fit. The last kept line then
            // takes the rest of the text, so that eliding has something to shorten: with 50
            // characters, two lines and the second starting at 20, it becomes 20 to 50. As
            // wrapped, it would fit the width and get no ellipsis.
            if (out.size() == m_maxLines) {
                out.last().length = full.size() - out.last().start;
                out.last().cut = true;
                break;
            }
            out.append({line.textStart(), line.textLength(), false});
        }
        layout.endLayout();
        return out;
    }

    int heightForWidth(int width) const override
    {
        // An empty text yields no lines but still takes the height of one; rounding up keeps a
        // fractional line spacing from clipping the last line.
        const qsizetype count = std::max<qsizetype>(1, lines(width).size());
        return int(std::ceil(QFontMetricsF(font()).lineSpacing() * count));
    }
    QSize sizeHint() const override
    {
        const int width = this->width() > 0 ? this->width() : 200;
        return {0, heightForWidth(width)};
    }
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setFont(font());
        const QFontMetricsF metrics(font());
        const QString full = text();
        qreal y = metrics.ascent();
        for (const Line &line : lines(width())) {
            QString shown = full.mid(line.start, line.length);
            qsizetype kept = shown.size();
            if (line.cut) {
                // Cutting "abcdefgh" to "abcde…" gives 6 characters, of which 5 are kept; the one
                // taken off is the ellipsis, which must not take the highlight colour.
                const QString elided = metrics.elidedText(shown, Qt::ElideRight, width());
                // The elided text is a prefix of the line and the ellipsis.
                kept = elided == shown ? shown.size() : std::max<qsizetype>(0, elided.size() - 1);
                shown = elided;
            }
            paintLine(painter, metrics, y, shown, line.start, kept);
            y += metrics.lineSpacing();
        }
    }

private:
    // `kept` characters of `shown` are the text from `start`; the rest is the ellipsis.
    void paintLine(QPainter &painter, const QFontMetricsF &metrics, qreal y, const QString &shown,
                   qsizetype start, qsizetype kept)
    {
        qsizetype from = 0;
        qsizetype to = 0;
        if (m_highlight) {
            // Moves the span from text positions to positions in this line and limits it to the
            // kept characters. A span of {3, 4} on a line starting at 0 with 5 kept gives 3 to 5;
            // a span on another line shrinks to nothing.
            from = std::clamp(m_highlight->start - start, qsizetype(0), kept);
            to = std::clamp(m_highlight->start + m_highlight->length - start, from, kept);
        }
        qreal x = 0;
        // Draws one stretch and moves x past it, so the three calls below must go from left to
        // right; an empty stretch draws nothing.
        const auto run = [&](qsizetype a, qsizetype b, const QColor &color) {
            if (b <= a)
                return;
            const QString part = shown.mid(a, b - a);
            painter.setPen(color);
            painter.drawText(QPointF(x, y), part);
            x += metrics.horizontalAdvance(part);
        };
        run(0, from, m_color);
        run(from, to, OrvatColors::brand);
        run(to, shown.size(), m_color);
    }

    QColor m_color;
    int m_maxLines;
    std::optional<TextSpan> m_highlight;
};

// The card's face over the cover's square corners, so the cover reads as
// rounded whatever it shows (image, plain box) and at any pixel ratio.
class CommunitySummaryCard::CoverCorners : public QWidget
{
public:
    CoverCorners(CommunitySummaryCard *card, QWidget *parent)
        : QWidget(parent)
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
        outside.addRect(rect());
        QPainterPath inside;
        inside.addRoundedRect(QRectF(rect()), kCoverRadius, kCoverRadius);
        // Taking the rounded shape from the full rectangle leaves the four corners. The face
        // colour is read at paint time, so the corners change along with the card on hover and
        // press, as a repaint of the card also repaints its children there.
        painter.fillPath(outside.subtracted(inside), m_card->faceColor());
    }

private:
    CommunitySummaryCard *m_card;
};

namespace {

// Where there is no cover, or until it arrives.
class PlainBox : public QWidget
{
public:
    PlainBox() { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), OrvatColors::brandTint);
    }
};

} // namespace

class CommunitySummaryCard::Arrow : public QWidget
{
public:
    explicit Arrow(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(16, 16);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(kArrowColor, 1.6);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        QPainterPath path;
        path.moveTo(5.5, 3);
        path.lineTo(10.5, 8);
        path.lineTo(5.5, 13);
        painter.drawPath(path);
    }
};

CommunityJoinButton::CommunityJoinButton(QWidget *parent)
    : QPushButton(kJoin, parent)
    , m_spinner(new OrvatImageSpinner(OrvatColors::surface, 14, this))
{
    installButtonAccessible<CommunityJoinButton, JoinButtonAccessible>();
    setObjectName(QStringLiteral("community_join_button"));
    OrvatTheme::applyButtonVariant(this, OrvatButtonVariant::Filled);
    OrvatTheme::followButtonSizing(64).applyTo(this);
    m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_spinner->hide();
}

void CommunityJoinButton::setJoining(bool joining)
{
    // refresh() calls this on each bind, so an unchanged state returns before anything is
    // announced again.
    if (joining == m_joining)
        return;
    // The state is set before the announcement, because the accessible interface reads joining()
    // to answer whether the button is busy.
    m_joining = joining;
    setText(joining ? QString() : kJoin);
    setEnabled(!joining);
    m_spinner->setVisible(joining);
    announceBusyChanged(this);
}

void CommunityJoinButton::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    m_spinner->setGeometry(rect());
}

CommunitySummaryCard::CommunitySummaryCard(QWidget *parent)
    : CommunitySummaryCard(CommunityCardContent{}, parent)
{}

CommunitySummaryCard::CommunitySummaryCard(CommunityCardContent content, QWidget *parent)
    : QAbstractButton(parent)
    , m_content(std::move(content))
    , m_cover(new OrvatNetworkImage(QString(), this))
    , m_corners(new CoverCorners(this, this))
    , m_title(new CardText(OrvatTextStyles::bodyLarge.withWeight(600), 1, this))
    , m_subtitle(new CardText(OrvatTextStyles::bodySmall, 2, this))
    , m_counts(new CardText(OrvatTextStyles::labelSmall.withPixelSize(12), 1, this))
    , m_arrow(new Arrow(this))
    , m_join(new CommunityJoinButton(this))
{
    installAccessibleButtons();
    setObjectName(QStringLiteral("community_summary_card"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_title->setObjectName(QStringLiteral("community_card_title"));
    m_subtitle->setObjectName(QStringLiteral("community_card_subtitle"));
    m_counts->setObjectName(QStringLiteral("community_card_counts"));

    m_cover->setObjectName(QStringLiteral("community_card_cover"));
    m_cover->setFixedSize(kCoverSide, kCoverSide);
    m_cover->setAttribute(Qt::WA_TransparentForMouseEvents);
    const auto plainBox = [] { return new PlainBox; };
    m_cover->setPlaceholder(plainBox());
    m_cover->setErrorWidget(plainBox());
    // A sibling above the cover: the cover raises its own boxes over its children.
    m_cover->installEventFilter(this);
    m_corners->setGeometry(m_cover->geometry());

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kCardMargins + QMargins(kPadding, kPadding, kPadding, kPadding));
    row->setSpacing(kSpacing);
    row->addWidget(m_cover, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(kTextGap);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    texts->addWidget(m_counts);
    texts->addStretch(1);
    row->addLayout(texts, 1);
    row->addWidget(m_arrow, 0, Qt::AlignVCenter);
    row->addWidget(m_join, 0, Qt::AlignVCenter);

    connect(this, &QAbstractButton::clicked, this, [this] { emit tapped(m_content.community); });
    connect(m_join, &QPushButton::clicked, this, [this] {
        // Once joined, the button is hidden but still enabled, so a click() from code would get
        // through without this check.
        if (!m_content.joined && !m_content.joining)
            emit joinClicked(m_content.community);
    });
    // The card may not sit in a window yet; showEvent refreshes again, when the creator's shown
    // name can be looked up there.
    refresh();
}

void CommunitySummaryCard::bind(CommunityCardContent content)
{
    // Replaces the whole content, so no flag or keyword of the community shown before stays behind
    // in a reused row.
    m_content = std::move(content);
    refresh();
}

QString CommunitySummaryCard::titleText() const
{
    return m_content.community.name;
}

QString CommunitySummaryCard::subtitleText() const
{
    return communityCardSubtitle(m_content.community, this);
}

QString CommunitySummaryCard::countsText() const
{
    return communityCardCounts(m_content.community);
}

bool CommunitySummaryCard::showsArrow() const
{
    return m_content.joined;
}

int CommunitySummaryCard::heightForWidth(int width) const
{
    // Worked out from the parts rather than the layout: a pooled row is
    // measured before it is ever shown, when a layout counts no child.
    const QMargins outer = kCardMargins + QMargins(kPadding, kPadding, kPadding, kPadding);
    const int trailing = m_content.joined
                             ? m_arrow->width()
                             : std::max(m_join->sizeHint().width(), m_join->minimumWidth());
    // Two gaps, because either the arrow or the button stands in the row, not both. For a joined
    // card 390 wide, 390 - 28 - 28 - 56 - 24 - 16 = 238 is left for the texts. The floor of 1
    // keeps a narrow card from asking for lines of zero or negative width.
    const int textWidth =
        std::max(1, width - outer.left() - outer.right() - kCoverSide - 2 * kSpacing - trailing);
    const int texts = m_title->sizeHint().height() + kTextGap +
                      m_subtitle->heightForWidth(textWidth) + kTextGap +
                      m_counts->sizeHint().height();
    // With 36 of margins and padding and a cover of 56, the card is never less than 92 high. A
    // change to the row's margins, gaps or parts in the constructor has to be made here too.
    return outer.top() + outer.bottom() + std::max({kCoverSide, texts, m_join->minimumHeight()});
}

QSize CommunitySummaryCard::sizeHint() const
{
    return {kHintWidth, heightForWidth(kHintWidth)};
}

QSize CommunitySummaryCard::minimumSizeHint() const
{
    return {0, heightForWidth(kHintWidth)};
}

QColor CommunitySummaryCard::faceColor() const
{
    if (isDown())
        return kPressedFace;
    if (underMouse())
        return kHoveredFace;
    return OrvatColors::surface;
}

void CommunitySummaryCard::refresh()
{
    const CommunitySummary &community = m_content.community;
    m_highlight = communityNameHighlight(community.name, m_content.highlightKeyword);
    m_title->set(community.name, m_highlight);
    m_subtitle->set(subtitleText());
    m_counts->set(countsText());
    m_cover->setAddress(community.coverUrl.trimmed());
    m_arrow->setVisible(m_content.joined);
    m_join->setVisible(!m_content.joined);
    // Joined wins over joining: the hidden button also leaves its busy state, so no spinner stays
    // on behind the arrow.
    m_join->setJoining(!m_content.joined && m_content.joining);
    setAccessibleName(communityCardAccessibleText(community, this));
    // The subtitle may take one line or two and the trailing part may change width, so the height
    // has to be asked for again.
    updateGeometry();
    update();
}

void CommunitySummaryCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the centre of the 1-pixel border in the middle of a pixel: a left
    // edge at 16.5 covers 16 to 17 and stays sharp.
    const QRectF box = QRectF(rect().marginsRemoved(kCardMargins)).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(
        QPen(m_focusRing ? OrvatColors::brand : OrvatColors::outline, m_focusRing ? 2 : 1));
    painter.setBrush(faceColor());
    painter.drawRoundedRect(box, kCardRadius, kCardRadius);
}

bool CommunitySummaryCard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_cover && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        m_corners->setGeometry(m_cover->geometry());
    return QAbstractButton::eventFilter(watched, event);
}

void CommunitySummaryCard::showEvent(QShowEvent *event)
{
    // The resolver of shown names is the one of the window the card is in.
    if (!m_namesFollowed) {
        // Connects once, however often the card is shown. If no resolver is found, the flag stays
        // false and the next show tries again.
        if (UserDisplayNameData *names = userDisplayNameData(this)) {
            connect(names, &UserDisplayNameData::changed, this, &CommunitySummaryCard::refresh);
            m_namesFollowed = true;
        }
    }
    refresh();
    QAbstractButton::showEvent(event);
}

void CommunitySummaryCard::focusInEvent(QFocusEvent *event)
{
    // The new state is worked out from the event and the old one; paintEvent picks the border's
    // colour and width by it, hence the update() after the base class.
    m_focusRing = focusRingAfter(*event, m_focusRing);
    QAbstractButton::focusInEvent(event);
    update();
}

void CommunitySummaryCard::focusOutEvent(QFocusEvent *event)
{
    m_focusRing = focusRingAfter(*event, m_focusRing);
    QAbstractButton::focusOutEvent(event);
    update();
}

void CommunitySummaryCard::keyPressEvent(QKeyEvent *event)
{
    // Return or Enter without a modifier counts as a click, so it ends in tapped like a mouse
    // press. Other keys go to the base class, which handles Space.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void CommunitySummaryCard::enterEvent(QEnterEvent *event)
{
    // faceColor() asks underMouse() while painting, so a repaint is what brings the hovered face
    // in, and in leaveEvent takes it out.
    QAbstractButton::enterEvent(event);
    update();
}

void CommunitySummaryCard::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    update();
}

} // namespace orvat
