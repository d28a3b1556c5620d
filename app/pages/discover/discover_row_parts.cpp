#include "discover_row_parts.h"

#include "app/components/common/text/orvat_label.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace orvat {

namespace {

constexpr int pillPaddingX = 6;
constexpr int pillPaddingY = 2;
constexpr qreal pillRadius = 6;
constexpr int titleButtonGap = 8;
constexpr int markSide = 56;
constexpr int markToText = 12;
constexpr int textToButton = 16;
constexpr int blockSideMargin = 24;

// Measuring and painting both take the font from here; with two different fonts the hint would no
// longer fit the drawn text.
QFont pillFont()
{
    return orvatFont(11, 500);
}

} // namespace

DiscoverPill::DiscoverPill(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("discover-post-pill"));
    // In a layout, Maximum lets the tag shrink below its hint but not grow past it; paintEvent()
    // elides the text when that happens.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // Mouse events pass through to what lies beneath, so the tag doesn't swallow a tap meant for
    // the widget around it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DiscoverPill::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    // The hint depends on the text, so a surrounding layout has to hear of it; update() alone
    // would repaint the new text in the old width.
    updateGeometry();
    update();
}

QSize DiscoverPill::sizeHint() const
{
    const QFontMetrics metrics(pillFont());
    // A text 40 px wide gives a tag of 40 + 2 * 6 = 52 px.
    return {metrics.horizontalAdvance(m_text) + 2 * pillPaddingX,
            metrics.height() + 2 * pillPaddingY};
}

QSize DiscoverPill::minimumSizeHint() const
{
    // The width may give way down to the bare padding, but the height keeps its full value.
    return {2 * pillPaddingX, sizeHint().height()};
}

void DiscoverPill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QSize hint = sizeHint();
    QRectF box(0, 0, std::min(width(), hint.width()), std::min(height(), hint.height()));
    // moveCenter() settles the vertical place and moveRight() then changes only the horizontal
    // one. In a widget 100 px wide, a tag with a hint of 60 runs from x 40 to 100.
    box.moveCenter(QRectF(rect()).center());
    box.moveRight(width());
    painter.setPen(Qt::NoPen);
    painter.setBrush(OrvatColors::brandTint);
    painter.drawRoundedRect(box, pillRadius, pillRadius);
    painter.setFont(pillFont());
    painter.setPen(OrvatColors::brand);
    const QRectF textBox = box.adjusted(pillPaddingX, 0, -pillPaddingX, 0);
    painter.drawText(textBox, Qt::AlignCenter,
                     QFontMetrics(pillFont())
                         .elidedText(m_text, Qt::ElideRight, int(textBox.width())));
}

DiscoverImagePlaceholder::DiscoverImagePlaceholder(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DiscoverImagePlaceholder::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), OrvatColors::outline);
    // A small picture mark: a frame with a hill and a sun.
    const qreal side = std::min(width(), height()) * 0.42;
    // The shorter dimension sets the size of the mark, so it fits wide and tall boxes alike: in a
    // box of 200 by 100 the frame is 42 wide and 33.6 high.
    QRectF frame(0, 0, side, side * 0.8);
    frame.moveCenter(QRectF(rect()).center());
    const QColor ink = OrvatColors::withOpacity(OrvatColors::secondaryText, 0.55);
    // The line thins with the mark but stops at 1 px, which applies once side falls below 14.
    painter.setPen(QPen(ink, std::max(1.0, side / 14)));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(frame, side / 8, side / 8);
    // The path stays open and is drawn without a brush, so only the two slopes show and no base
    // line.
    QPainterPath hill;
    hill.moveTo(frame.left() + frame.width() * 0.12, frame.bottom() - frame.height() * 0.18);
    hill.lineTo(frame.left() + frame.width() * 0.42, frame.top() + frame.height() * 0.45);
    hill.lineTo(frame.left() + frame.width() * 0.88, frame.bottom() - frame.height() * 0.18);
    painter.drawPath(hill);
    painter.setBrush(ink);
    painter.setPen(Qt::NoPen);
    const qreal sun = frame.width() * 0.14;
    painter.drawEllipse(QPointF(frame.right() - frame.width() * 0.26,
                                frame.top() + frame.height() * 0.3),
                        sun / 2, sun / 2);
}

DiscoverSectionTitle::DiscoverSectionTitle(QWidget *parent)
    : QWidget(parent)
    , m_label(new OrvatLabel(this))
    , m_button(new QPushButton(this))
{
    m_label->setFont(OrvatTextStyles::titleMedium.font());
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, OrvatColors::text);
    m_label->setPalette(palette);
    m_button->setObjectName(QStringLiteral("discover-more-communities"));
    styleDiscoverTextButton(m_button);
    m_button->hide();
    connect(m_button, &QPushButton::clicked, this, &DiscoverSectionTitle::buttonClicked);
}

void DiscoverSectionTitle::set(const QString &title, const QString &button, bool buttonEnabled)
{
    m_label->setText(title);
    m_label->setAccessibleName(title);
    // The button's visibility has to be settled before resizeEvent() below, which reserves room
    // only for a button that isn't hidden.
    m_button->setVisible(!button.isEmpty());
    m_button->setText(button);
    m_button->setAccessibleName(button);
    m_button->setEnabled(buttonEnabled);
    // A new button text can change its width without a resize ever arriving, so the children are
    // placed by hand. The handler doesn't read its event, which is why null will do.
    resizeEvent(nullptr);
}

QSize DiscoverSectionTitle::sizeHint() const
{
    return {200, std::max(m_label->sizeHint().height(), 36)};
}

void DiscoverSectionTitle::resizeEvent(QResizeEvent *)
{
    int right = width();
    // isVisibleTo() looks at the button's state relative to this widget, so the room is reserved
    // even while the title itself is not on screen yet; isVisible() would be false then.
    if (m_button->isVisibleTo(this)) {
        const QSize hint = m_button->sizeHint();
        // At width 300 with a button of 80, the button starts at x 220 and the label is left 300 -
        // 80 - 8 = 212. In a row too narrow for both, the label's width stops at 0.
        m_button->setGeometry(right - hint.width(), (height() - hint.height()) / 2, hint.width(),
                              hint.height());
        right -= hint.width() + titleButtonGap;
    }
    m_label->setGeometry(0, 0, std::max(0, right), height());
}

DiscoverStatusBlock::DiscoverStatusBlock(QWidget *parent)
    : QWidget(parent)
    , m_label(new OrvatLabel(this))
    , m_button(new QPushButton(this))
{
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    m_label->setFont(OrvatTextStyles::bodyMedium.font());
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, OrvatColors::secondaryText);
    m_label->setPalette(palette);
    styleDiscoverFilledButton(m_button);
    m_button->hide();
    connect(m_button, &QPushButton::clicked, this, &DiscoverStatusBlock::buttonClicked);
}

void DiscoverStatusBlock::set(Mark mark, const QString &text, const QString &button)
{
    m_mark = mark;
    m_label->setText(text);
    m_label->setAccessibleName(text);
    m_button->setText(button);
    m_button->setAccessibleName(button);
    m_button->setVisible(!button.isEmpty());
    resizeEvent(nullptr);
    // The mark is painted, not a child widget, so a changed mark needs a repaint as well as the
    // new placement.
    update();
}

QString DiscoverStatusBlock::text() const
{
    return m_label->text();
}

QSize DiscoverStatusBlock::sizeHint() const
{
    // With a label of 20 and a button of 40 the column is 56 + 12 + 20 + 16 + 40 = 144, and the
    // margins above and below bring the hint to 192.
    int height = markSide + markToText + m_label->sizeHint().height();
    if (m_button->isVisibleTo(this))
        height += textToButton + m_button->sizeHint().height();
    return {240, height + 2 * blockSideMargin};
}

QRect DiscoverStatusBlock::markRect() const
{
    const int content = sizeHint().height() - 2 * blockSideMargin;
    // Centres the whole column of mark, text and button, not the mark alone. In a block 400 high
    // with 144 of content the mark starts at 128; when space is short it stays at 24 and the
    // column runs on downwards.
    const int top = std::max(blockSideMargin, (height() - content) / 2);
    return {(width() - markSide) / 2, top, markSide, markSide};
}

void DiscoverStatusBlock::resizeEvent(QResizeEvent *)
{
    const QRect mark = markRect();
    const int textWidth = std::max(0, width() - 2 * blockSideMargin);
    const int textHeight = m_label->heightForWidth(textWidth);
    // QRect::bottom() is the last row inside a rectangle, so the + 1 steps to the first free one
    // before the gap is added. The same holds for the button below.
    m_label->setGeometry(blockSideMargin, mark.bottom() + 1 + markToText, textWidth,
                         std::max(textHeight, m_label->sizeHint().height()));
    if (m_button->isVisibleTo(this)) {
        const QSize hint = m_button->sizeHint();
        m_button->setGeometry((width() - hint.width()) / 2,
                              m_label->geometry().bottom() + 1 + textToButton, hint.width(),
                              hint.height());
    }
}

void DiscoverStatusBlock::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF mark = markRect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_mark == Mark::failed ? OrvatColors::outline : OrvatColors::brandTint);
    painter.drawEllipse(mark);
    const QPointF c = mark.center();
    const qreal r = mark.width() * 0.22;
    painter.setPen(QPen(m_mark == Mark::failed ? OrvatColors::secondaryText : OrvatColors::brand,
                        2.4, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    if (m_mark == Mark::failed) {
        // An exclamation mark.
        painter.drawLine(c + QPointF(0, -r), c + QPointF(0, r * 0.35));
        // The round cap turns a single point into a dot as wide as the pen.
        painter.drawPoint(c + QPointF(0, r));
    } else {
        // Three short lines: an empty page of posts.
        for (int i = -1; i <= 1; ++i)
            painter.drawLine(c + QPointF(-r, i * r * 0.6), c + QPointF(r * (i == 1 ? 0.3 : 1),
                                                                          i * r * 0.6));
    }
}

void styleDiscoverFilledButton(QPushButton *button)
{
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(orvatFont(14, 600));
    button->setMinimumHeight(40);
    // A radius of 20 is half the minimum height of 40, which makes the ends fully round; change
    // the two together.
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none; "
                       "border-radius: 20px; padding: 0 24px; min-height: 40px; }"
                       "QPushButton:focus { border: 2px solid %2; }")
            .arg(OrvatColors::brand.name(), OrvatColors::brandTint.name()));
}

void styleDiscoverOutlinedButton(QPushButton *button)
{
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(orvatFont(14, 500));
    // The focus rule reuses %1, and one argument fills both places. Focus widens the border from 1
    // to 2 px, so it also shows without relying on colour alone.
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: white; color: %1; border: 1px solid %2; "
                       "border-radius: 20px; padding: 0 16px; min-height: 40px; }"
                       "QPushButton:disabled { color: %3; }"
                       "QPushButton:focus { border: 2px solid %1; }")
            .arg(OrvatColors::brand.name(), OrvatColors::outline.name(),
                 OrvatColors::secondaryText.name()));
}

void styleDiscoverTextButton(QPushButton *button)
{
    button->setCursor(Qt::PointingHandCursor);
    button->setFlat(true);
    button->setFont(orvatFont(14, 500));
    // With no border to mark it, keyboard focus is shown by the same background tint as hovering.
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; color: %1; border: none; "
                       "padding: 4px 8px; border-radius: 8px; }"
                       "QPushButton:disabled { color: %2; }"
                       "QPushButton:hover, QPushButton:focus { background: %3; }")
            .arg(OrvatColors::brand.name(), OrvatColors::secondaryText.name(),
                 OrvatColors::brandTint.name()));
}

} // namespace orvat
