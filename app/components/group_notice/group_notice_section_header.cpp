/*
 * Draws the shared look of the group notice sections: a rounded, bordered card frame and a title
 * row with an accent bar and a count pill. The card's measures come from one function, read again
 * on each paint, so the frame holds no look of its own. The header passes each count through
 * groupNoticeCountText(), and whether that gives a text decides the pill's visibility and the
 * accessible name alike.
 */
#include "group_notice_section_header.h"

#include "app/components/common/text/orvat_label.h"
#include "app/constants/orvat_text_styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace orvat {

namespace {

// QColor's constructor from a packed value ignores the leading alpha byte and makes the color
// opaque.
const QColor kAccent(0xFF1E5E44);
const QColor kTitle(0xFF1C1F1B);
const QColor kPillFill(0xFFFEF3C7);
const QColor kPillText(0xFFD97706);

class AccentBar : public QWidget
{
public:
    explicit AccentBar(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(4, 18);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kAccent);
        // A radius of 2 on a bar 4 wide gives it fully round ends.
        painter.drawRoundedRect(rect(), 2, 2);
    }
};

} // namespace

GroupNoticeCardDecoration groupNoticeCardDecoration()
{
    return {QColor(0xFFFFFFFF), 16, QColor(0xFFEBEAE6), 1};
}

GroupNoticeCard::GroupNoticeCard(QWidget *parent)
    : QFrame(parent)
{
    // The frame is painted by paintEvent() alone, so the style sheet background is kept off.
    setAttribute(Qt::WA_StyledBackground, false);
}

void GroupNoticeCard::paintEvent(QPaintEvent *)
{
    const GroupNoticeCardDecoration look = groupNoticeCardDecoration();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen is centered on its path. Moving the path in by half the border, 0.5 for a width of 1,
    // keeps the whole stroke inside the widget instead of losing its outer half.
    const qreal inset = look.borderWidth / 2;
    painter.setPen(QPen(look.border, look.borderWidth));
    painter.setBrush(look.fill);
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), look.radius,
                            look.radius);
}

// Missing, zero and negative counts all give nothing. 99 still shows as "99", and 100 is the first
// to show as "99+".
std::optional<QString> groupNoticeCountText(std::optional<qint64> count)
{
    if (!count || *count <= 0)
        return std::nullopt;
    return *count > 99 ? QStringLiteral("99+") : QString::number(*count);
}

GroupNoticeSectionHeader::GroupNoticeSectionHeader(const QString &title,
                                                   std::optional<qint64> count, QWidget *parent)
    : QWidget(parent)
    , m_title(title)
    , m_pill(new OrvatLabel(this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 8, 4, 4);
    row->setSpacing(8);
    row->addWidget(new AccentBar(this), 0, Qt::AlignVCenter);
    auto *label = new OrvatLabel(title, this);
    label->setFont(OrvatTextStyles::bodyLarge.withWeight(800).font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, kTitle);
    label->setPalette(palette);
    label->setAccessibleName(title);
    row->addWidget(label, 0, Qt::AlignVCenter);
    m_pill->setFont(OrvatTextStyles::labelSmall.withWeight(800).withPixelSize(12).font());
    // HexArgb writes the color as #AARRGGBB, a form that Qt style sheets accept.
    m_pill->setStyleSheet(
        QStringLiteral("QLabel { background: %1; color: %2; border-radius: 10px;"
                       " padding: 2px 7px; }")
            .arg(kPillFill.name(QColor::HexArgb), kPillText.name(QColor::HexArgb)));
    row->addWidget(m_pill, 0, Qt::AlignVCenter);
    row->addStretch(1);
    setAccessibleName(title);
    // Runs last because it overrides the plain accessible name set just before whenever there is a
    // count.
    setCount(count);
}

// Pill text, visibility and accessible name change together. Title "A" with 120 reads "A 99+";
// when the count goes away the name falls back to "A" and the old pill text is cleared.
void GroupNoticeSectionHeader::setCount(std::optional<qint64> count)
{
    const std::optional<QString> text = groupNoticeCountText(count);
    m_pill->setText(text.value_or(QString()));
    m_pill->setAccessibleName(text.value_or(QString()));
    m_pill->setVisible(text.has_value());
    setAccessibleName(text ? m_title + QLatin1Char(' ') + *text : m_title);
}

QString GroupNoticeSectionHeader::pillText() const
{
    // isVisibleTo(this) asks whether the pill would show once the header does, so the answer is
    // right even before the header itself is on screen.
    return m_pill->isVisibleTo(this) ? m_pill->text() : QString();
}

} // namespace orvat
