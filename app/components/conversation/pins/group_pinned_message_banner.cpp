/*
 * Draws the pinned-message banner as a button that paints its own surface and lays its children
 * out in one row on top of it. Data comes in through setContent, which clamps the index, fills the
 * stripe, the preview line and the two tail labels, and hides the parts a single pin does not
 * need. The top layout margin is shared state: setTopSpacing writes it and paintEvent derives the
 * surface's upper edge from it. The stripe, the line and the labels let the mouse through, so the
 * banner takes their clicks, while the list button emits listRequested.
 */
#include "group_pinned_message_banner.h"

#include "app/components/common/text/orvat_label.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "pin_glyphs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <algorithm>

namespace orvat {

namespace {

// The trailing space is the gap before the preview, both when painted and in lineText.
const QString kPrefix = QStringLiteral("置顶消息: ");
constexpr int kSurfaceRadius = 10;
constexpr int kSegmentGap = 2;

// Builds a label for the row's right end, hidden until setContent has text for it.
QLabel *tailLabel(QWidget *parent, const QString &name)
{
    auto *label = new OrvatLabel(parent);
    label->setObjectName(name);
    label->setFont(orvatFont(12, 500));
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                             .arg(OrvatColors::secondaryText.name()));
    // A tap on it is a tap on the banner.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->hide();
    return label;
}

} // namespace

// ---- stripe ----------------------------------------------------------------------

PinnedPositionStripe::PinnedPositionStripe(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("im_group_message_pin_stripe"));
    setFixedWidth(3);
    setMinimumHeight(20);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Clamps both values, so the painter can divide by the count and find the highlighted segment
// without checks. Index 4 of 15 gives 10 segments with the fifth highlighted and the accessible
// name "5/15"; a count of 0 is treated as 1.
void PinnedPositionStripe::setPosition(int index, int count)
{
    m_count = std::clamp(count, 1, maxSegments);
    m_index = std::clamp(index, 0, m_count - 1);
    setAccessibleName(QStringLiteral("%1/%2").arg(m_index + 1).arg(std::max(count, 1)));
    update();
}

int PinnedPositionStripe::segmentCount() const
{
    return m_count;
}

int PinnedPositionStripe::highlightedSegment() const
{
    return m_index;
}

// Splits the height left after the gaps equally. At height 30 with 3 segments the gaps take 4,
// each segment is about 8.67 high, and the tops are at 0, 10.67 and 21.33.
void PinnedPositionStripe::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const qreal gaps = kSegmentGap * (m_count - 1);
    const qreal segment = std::max<qreal>(1.0, (height() - gaps) / m_count);
    for (int i = 0; i < m_count; ++i) {
        painter.setBrush(i == m_index ? OrvatColors::brand
                                      : OrvatColors::withOpacity(OrvatColors::brand, 0.25));
        const QRectF box(0, i * (segment + kSegmentGap), width(), segment);
        painter.drawRoundedRect(box, width() / 2.0, width() / 2.0);
    }
}

// ---- the line ----------------------------------------------------------------------

// "置顶消息: " in bold and the preview, cut with an ellipsis at the width.
class GroupPinnedMessageBanner::PreviewLine : public QWidget
{
public:
    explicit PreviewLine(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("im_group_message_pin_text"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }

    void setPreview(const QString &preview)
    {
        // One line: breaks in the preview read as spaces.
        QString flat = preview;
        flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
        m_preview = flat;
        updateGeometry();
        update();
    }
    const QString &preview() const { return m_preview; }

    // The widths are nominal, as the expanding policy and the row's stretch give the line the
    // space left over. The height follows the font, not the preview.
    QSize sizeHint() const override { return {80, QFontMetrics(previewFont()).height() + 2}; }
    QSize minimumSizeHint() const override { return {40, sizeHint().height()}; }

protected:
    // The prefix is measured first and the preview gets what remains: if the line is 200 wide and
    // the prefix takes 74, the preview is elided to 126.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(OrvatColors::text);
        const QFont bold = orvatFont(14, 700);
        painter.setFont(bold);
        const QFontMetrics boldMetrics(bold);
        const QString prefix = boldMetrics.elidedText(kPrefix, Qt::ElideRight, width());
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, prefix);
        const int used = boldMetrics.horizontalAdvance(prefix);
        const QRect rest(used, 0, width() - used, height());
        // In a very narrow banner the elided prefix may use the full width, which leaves the
        // preview no room.
        if (rest.width() <= 0)
            return;
        const QFont font = previewFont();
        painter.setFont(font);
        painter.drawText(rest, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(font).elidedText(m_preview, Qt::ElideRight, rest.width()));
    }

private:
    static QFont previewFont() { return orvatFont(14, 400); }

    QString m_preview;
};

// ---- banner ----------------------------------------------------------------------

GroupPinnedMessageBanner::GroupPinnedMessageBanner(QWidget *parent)
    : FocusRingButton(parent)
    , m_stripe(new PinnedPositionStripe(this))
    , m_line(new PreviewLine(this))
    , m_sequence(tailLabel(this, QStringLiteral("im_group_message_pin_sequence")))
    , m_count(tailLabel(this, QStringLiteral("im_group_message_pin_count")))
    , m_list(new QToolButton(this))
{
    setObjectName(QStringLiteral("im_group_message_pin"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    m_list->setObjectName(QStringLiteral("im_group_message_pin_list_button"));
    m_list->setToolTip(QStringLiteral("查看全部置顶消息"));
    m_list->setAccessibleName(m_list->toolTip());
    m_list->setIcon(pinListGlyphIcon(OrvatColors::secondaryText));
    m_list->setIconSize(QSize(18, 18));
    m_list->setAutoRaise(true);
    m_list->setCursor(Qt::PointingHandCursor);
    m_list->hide();
    connect(m_list, &QToolButton::clicked, this, &GroupPinnedMessageBanner::listRequested);

    auto *row = new QHBoxLayout(this);
    // The top margin is the room above the surface (16) plus 8 of padding inside it; the other 8
    // is the bottom padding.
    row->setContentsMargins(12, 16 + 8, 6, 8);
    row->setSpacing(8);
    row->addWidget(m_stripe);
    row->addWidget(m_line, 1);
    row->addWidget(m_sequence);
    row->addWidget(m_count);
    row->addWidget(m_list);
    // Puts the children into the state of an empty single pin, so that the count and the list
    // button start hidden.
    setContent({});
}

// Keeps the 8 of inner padding on top of the given spacing, because paintEvent subtracts the same
// 8. Spacing 8 gives a margin of 16 and a surface that starts at 8.5. Change the two together.
void GroupPinnedMessageBanner::setTopSpacing(int spacing)
{
    QMargins margins = layout()->contentsMargins();
    margins.setTop(spacing + 8);
    layout()->setContentsMargins(margins);
    update();
}

QString GroupPinnedMessageBanner::lineText() const
{
    return kPrefix + m_line->preview();
}

// Index 1, count 3 and sequence 42 show "#42" and "2/3" and highlight the second segment. A
// missing, zero or negative sequence hides its label, and a negative index counts as 0.
void GroupPinnedMessageBanner::setContent(const GroupPinnedBannerContent &content)
{
    m_content = content;
    const int index = std::max(content.index, 0);
    m_stripe->setPosition(index, content.count);
    m_line->setPreview(content.preview);
    const bool hasSequence = content.sequence && *content.sequence > 0;
    m_sequence->setText(hasSequence ? QStringLiteral("#%1").arg(*content.sequence) : QString());
    m_sequence->setAccessibleName(m_sequence->text());
    m_sequence->setVisible(hasSequence);
    const bool several = content.count > 1;
    m_count->setText(several ? QStringLiteral("%1/%2").arg(index + 1).arg(content.count)
                             : QString());
    m_count->setAccessibleName(m_count->text());
    m_count->setVisible(several);
    m_list->setVisible(several);

    // The button's text collects the visible parts in reading order for the accessible name. It is
    // not drawn, since paintEvent does not call the base class.
    QStringList spoken{lineText()};
    if (hasSequence)
        spoken << m_sequence->text();
    if (several)
        spoken << m_count->text();
    setText(spoken.join(QLatin1Char(' ')));
    setAccessibleName(text());
    setToolTip(content.preview);
    update();
}

void GroupPinnedMessageBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QMargins margins = layout()->contentsMargins();
    // The half pixel centres the 1 pixel outline on whole pixels, which keeps it crisp under
    // antialiasing.
    const QRectF surface = QRectF(rect()).adjusted(4, margins.top() - 8 + 0.5, -4, -0.5);
    QColor fill = OrvatColors::surface;
    // Pressed is tested before hover because a button held down by the mouse is usually under it
    // as well.
    if (isDown())
        fill = OrvatColors::brandTint;
    else if (underMouse())
        fill = OrvatColors::pageBackground;
    painter.setPen(QPen(focusRingShown() ? OrvatColors::brand : OrvatColors::outline,
                        focusRingShown() ? 2 : 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(surface, kSurfaceRadius, kSurfaceRadius);
}

} // namespace orvat
