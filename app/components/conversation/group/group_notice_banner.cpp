/*
 * Shows a notice beside a painted loudspeaker, cut to a few lines, in a box that is as high as the
 * shown text needs. setNotice keeps the full text and relayout derives the cut text and the fixed
 * height from it, again after each resize since the wrapping depends on the width. The full text
 * stays in the accessible names, so the cut affects only what is painted.
 */
#include "group_notice_banner.h"

#include "app/components/common/detail/painted_icon.h"
#include "app/components/common/text/orvat_label.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace orvat {

namespace {

constexpr int kRadius = 12;
constexpr int kIconSize = 18;

// A small loudspeaker: the notice's mark.
void paintSpeaker(QPainter &painter, const QRectF &box, const QColor &color)
{
    // The horn is drawn in fractions of the largest square centred in the box: in an 18 by 18 box
    // at(0.5, 0.5) is the point 9, 9.
    const qreal s = std::min(box.width(), box.height());
    const QPointF o(box.center().x() - s / 2, box.center().y() - s / 2);
    auto at = [&](qreal x, qreal y) { return o + QPointF(x * s, y * s); };
    QPainterPath horn;
    horn.moveTo(at(0.12, 0.38));
    horn.lineTo(at(0.34, 0.38));
    horn.lineTo(at(0.72, 0.16));
    horn.lineTo(at(0.72, 0.84));
    horn.lineTo(at(0.34, 0.62));
    horn.lineTo(at(0.12, 0.62));
    horn.closeSubpath();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(horn, color);
    // The stroke scales with the icon but stays at least 1 px: 1.44 for a size of 18.
    QPen pen(color, std::max<qreal>(1.0, s * 0.08), Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    painter.drawLine(at(0.82, 0.40), at(0.90, 0.36));
    painter.drawLine(at(0.82, 0.60), at(0.90, 0.64));
    painter.restore();
}

} // namespace

QString elideToLines(const QString &text, const QFont &font, int width, int maxLines)
{
    // Without a usable width or line count the text comes back uncut, with its own line breaks.
    if (width <= 0 || maxLines <= 0)
        return text;
    QString flat = text;
    // Breaks in the text become spaces, so the only breaks in the result are those between the cut
    // lines.
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QTextLayout layout(flat, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    int consumed = 0;
    // Wraps all lines but the last. `consumed` counts the untrimmed characters, so it stays a
    // valid offset into `flat`.
    while (lines.size() < maxLines - 1) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        lines.append(flat.mid(line.textStart(), line.textLength()).trimmed());
        consumed = line.textStart() + line.textLength();
    }
    layout.endLayout();
    // What is left goes on one last line, and elidedText cuts it only if it is too wide. With
    // maxLines 1 the loop is skipped and this is the whole text.
    const QString rest = flat.mid(consumed).trimmed();
    if (!rest.isEmpty())
        lines.append(QFontMetrics(font).elidedText(rest, Qt::ElideRight, width));
    return lines.join(QLatin1Char('\n'));
}

GroupNoticeBanner::GroupNoticeBanner(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("im_group_notice"));
    setAttribute(Qt::WA_StyledBackground, false);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    m_icon = new OrvatLabel(this);
    m_icon->setPixmap(paintedIcon(paintSpeaker, OrvatColors::brand)
                          .pixmap(QSize(kIconSize, kIconSize), devicePixelRatioF()));
    m_icon->setFixedSize(kIconSize, kIconSize);
    m_icon->setAccessibleName(QStringLiteral("群公告"));
    row->addWidget(m_icon, 0, Qt::AlignTop);
    m_text = new OrvatLabel(this);
    m_text->setObjectName(QStringLiteral("im_group_notice_text"));
    m_text->setFont(OrvatTextStyles::bodySmall.font());
    // The text's own width must not widen the banner; the label takes what the row has left.
    m_text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_text->setMinimumWidth(0);
    QPalette p = m_text->palette();
    p.setColor(QPalette::WindowText, OrvatColors::text);
    m_text->setPalette(p);
    row->addWidget(m_text, 1);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // setNotice does not show the banner, so its visibility is up to the caller.
    hide();
}

void GroupNoticeBanner::setNotice(const QString &text)
{
    if (m_notice == text)
        return;
    m_notice = text;
    setAccessibleName(text);
    m_text->setAccessibleName(text);
    relayout();
}

QString GroupNoticeBanner::shownText() const
{
    return m_text->text();
}

void GroupNoticeBanner::relayout()
{
    // If the label has no width, the banner's is used less 50: margins of 12 and 12, the 18-px
    // icon and the 8-px gap.
    const int width = m_text->width() > 0 ? m_text->width() : std::max(0, this->width() - 50);
    const QString shown = elideToLines(m_notice, m_text->font(), width, kMaxLines);
    if (m_text->text() != shown)
        m_text->setText(shown);
    const int lines = std::max<qsizetype>(1, shown.count(QLatin1Char('\n')) + 1);
    // With a line spacing of 17, two lines give 34 + 16 = 50; one line gives 33, raised to 34 so
    // the icon fits.
    const int height = QFontMetrics(m_text->font()).lineSpacing() * int(lines) + 16;
    setFixedHeight(std::max(height, kIconSize + 16));
}

void GroupNoticeBanner::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // The height set here depends on the width, not on the old height, so the resize it causes
    // settles at once.
    relayout();
}

void GroupNoticeBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(OrvatColors::brandTint);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}

} // namespace orvat
