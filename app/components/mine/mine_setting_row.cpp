/*
 * Builds a settings row as one button whose look is derived from a single options struct. The
 * constructor lays out the child widgets once; after that each setter stores its option (the title
 * goes into the button's text) and calls refresh(), which sets texts, colours, visibility, focus
 * and the accessible description again. Clicks arrive through QAbstractButton::clicked in
 * tapped(), and isTappable() is the one gate for the pointer, the cursor, the focus policy and the
 * callback. A subclass can reserve an empty box in place of the value and paint there itself.
 */
#include "mine_setting_row.h"

#include "app/components/common/image/orvat_image_spinner.h"
#include "app/components/common/text/orvat_label.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/core/widgets/accessible_button.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <algorithm>

namespace orvat {

namespace {
constexpr QColor kMutedChevron{0x99, 0xA1, 0x9C};
// The least width of the leading column, which lines up the titles of rows whose icons are no
// wider than this.
constexpr int kLeadingSlot = 24;
constexpr int kLeadingGap = 12;
constexpr int kTrailingGap = 12;
} // namespace

// The value: one line, cut at the end with an ellipsis when the room is short.
class MineSettingRow::ValueLabel : public QWidget
{
public:
    explicit ValueLabel(QWidget *parent)
        : QWidget(parent)
    {
        // Stays open to the mouse so that the tooltip set in refresh() can appear; a plain QWidget
        // ignores presses, so they still reach the row.
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    void set(const QString &text, const QFont &font, const QColor &color)
    {
        m_text = text;
        m_color = color;
        setFont(font);
        // The size hint depends on text and font, so the layout has to ask for it again.
        updateGeometry();
        update();
    }
    QString shown() const
    {
        // Cut to the current width, so the result changes with the layout and is only meaningful
        // once the row has been laid out.
        return fontMetrics().elidedText(m_text, Qt::ElideRight, qMax(0, width()));
    }
    QSize sizeHint() const override
    {
        return {fontMetrics().horizontalAdvance(m_text) + 1, fontMetrics().height()};
    }
    QSize minimumSizeHint() const override
    {
        // Room for the ellipsis alone, so a long value can shrink this far instead of forcing the
        // row wider.
        return {fontMetrics().horizontalAdvance(QStringLiteral("…")) + 1, fontMetrics().height()};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(m_color);
        const Qt::Alignment align = Qt::AlignVCenter | Qt::AlignRight;
        painter.drawText(rect(), int(align), shown());
    }

private:
    QString m_text;
    QColor m_color;
};

// The arrow at the row's end. It holds no state but its colour, which refresh() has to set before
// the first paint.
class MineSettingRow::Chevron : public QWidget
{
public:
    explicit Chevron(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(16, 16);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QColor color;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(color, 1.6);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        QPainterPath path;
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // The two x positions mirror each other in the 16-pixel box (16 - 5.5 = 10.5), so swapping
        // them turns the arrow without moving it: the tip is at 10.5 left to right and at 5.5
        // right to left.
        const qreal tip = rtl ? 5.5 : 10.5;
        const qreal back = rtl ? 10.5 : 5.5;
        path.moveTo(back, 3);
        path.lineTo(tip, 8);
        path.lineTo(back, 13);
        painter.drawPath(path);
    }
};

MineSettingRow::MineSettingRow(const QString &title, MineSettingRowOptions options, QWidget *parent)
    : QAbstractButton(parent)
    , m_options(std::move(options))
    , m_row(new QHBoxLayout(this))
    , m_title(new OrvatLabel(this))
    , m_subtitle(new OrvatLabel(this))
    , m_value(new ValueLabel(this))
    , m_chevron(new Chevron(this))
    , m_progress(new OrvatImageSpinner(OrvatColors::secondaryText, 14, this))
{
    installAccessibleButtons();
    setObjectName(QStringLiteral("mine_setting_row"));
    // The title lives in the button's own text, which Qt also reports as the accessible name.
    setText(title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const bool dense = m_options.dense;
    const int vertical = dense ? 6 : 12;
    m_row->setContentsMargins(m_options.horizontalPadding, vertical, m_options.horizontalPadding,
                              vertical);
    m_row->setSpacing(0);
    if (m_options.leading) {
        auto *slot = new QWidget(this);
        // Icons share one column; a wider tile widens it rather than losing its edge.
        slot->setFixedWidth(std::max({kLeadingSlot, m_options.leading->minimumWidth(),
                                      m_options.leading->sizeHint().width()}));
        auto *box = new QHBoxLayout(slot);
        box->setContentsMargins(0, 0, 0, 0);
        m_options.leading->setParent(slot);
        box->addWidget(m_options.leading, 0, Qt::AlignCenter);
        m_row->addWidget(slot);
        m_row->addSpacing(kLeadingGap);
    }
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    m_subtitle->setWordWrap(true);
    m_title->setFont(orvatFont(dense ? 14 : 16, 500));
    m_subtitle->setFont(orvatFont(dense ? 13 : 12));
    // Presses and hovering on the texts have to reach the row, which is the only control here.
    for (QLabel *label : {m_title, m_subtitle})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(m_title);
    column->addWidget(m_subtitle);
    m_row->addLayout(column, 1);
    m_row->addSpacing(kTrailingGap);
    // Either `trailing` or the value label enters the layout. With `trailing` the label stays a
    // hidden child outside it.
    if (m_options.trailing) {
        m_options.trailing->setParent(this);
        m_row->addWidget(m_options.trailing, 0, Qt::AlignVCenter);
        m_value->hide();
    } else {
        // A stretch of 1 shares the spare width with the title column; a dense value gets none and
        // is capped in resizeEvent instead.
        m_row->addWidget(m_value, dense ? 0 : 1);
    }
    m_row->addSpacing(dense ? 4 : 6);
    m_row->addWidget(m_chevron, 0, Qt::AlignVCenter);
    m_row->addWidget(m_progress, 0, Qt::AlignVCenter);
    m_progress->setAccessibleName(QStringLiteral("处理中"));
    connect(this, &QAbstractButton::clicked, this, &MineSettingRow::tapped);
    refresh();
}

void MineSettingRow::setTitle(const QString &title)
{
    setText(title);
    refresh();
}

void MineSettingRow::setSubtitle(const QString &subtitle)
{
    m_options.subtitle = subtitle;
    refresh();
}

void MineSettingRow::setValue(const QString &value)
{
    m_options.value = value;
    refresh();
}

void MineSettingRow::setOnTap(std::function<void()> onTap)
{
    m_options.onTap = std::move(onTap);
    refresh();
}

void MineSettingRow::setRowEnabled(bool enabled)
{
    m_options.enabled = enabled;
    refresh();
}

void MineSettingRow::setTapEnabled(bool tapEnabled)
{
    m_options.tapEnabled = tapEnabled;
    refresh();
}

void MineSettingRow::setLoading(bool loading)
{
    m_options.loading = loading;
    refresh();
}

bool MineSettingRow::isTappable() const
{
    return m_options.enabled && m_options.tapEnabled && m_options.onTap && !m_options.loading;
}

// `tapEnabled` is left out on purpose of this test: a row blocked only by that gate keeps its
// chevron, though isTappable() is false.
bool MineSettingRow::showsChevron() const
{
    return m_options.showChevron && m_options.enabled && !m_options.loading &&
           bool(m_options.onTap);
}

// Needs `loading` where showsChevron() needs its absence, so the two marks are never shown
// together. It does not ask for an `onTap`.
bool MineSettingRow::showsProgress() const
{
    return m_options.showChevron && m_options.enabled && m_options.loading;
}

QColor MineSettingRow::titleColor() const
{
    // Destructive wins over disabled, so such a row keeps the error colour when it is switched
    // off.
    if (m_options.destructive)
        return OrvatColors::error;
    return m_options.enabled ? OrvatColors::text : OrvatColors::secondaryText;
}

QString MineSettingRow::shownValue() const
{
    if (m_options.trailing || m_options.value.isEmpty())
        return {};
    return m_value->shown();
}

// Swaps the value for an empty box of fixed size. The first call settles the size and later ones
// do nothing. It expects a row without `trailing`, since the box is placed by the value label's
// index in the layout, which then owns the spacer.
void MineSettingRow::reserveTrailingBox(const QSize &size)
{
    if (m_trailingSpace)
        return;
    m_trailingSpace =
        new QSpacerItem(size.width(), size.height(), QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_value->hide();
    m_row->insertItem(m_row->indexOf(m_value) + 1, m_trailingSpace);
    refresh();
}

QRect MineSettingRow::trailingBox() const
{
    return m_trailingSpace ? m_trailingSpace->geometry() : QRect();
}

void MineSettingRow::refresh()
{
    const bool dense = m_options.dense;
    QPalette palette = m_title->palette();
    palette.setColor(QPalette::WindowText, titleColor());
    m_title->setPalette(palette);
    m_title->setText(text());
    palette.setColor(QPalette::WindowText, OrvatColors::secondaryText);
    m_subtitle->setPalette(palette);
    m_subtitle->setText(m_options.subtitle);
    // A hidden label takes neither height nor spacing, so the title is centred alone.
    m_subtitle->setVisible(!m_options.subtitle.isEmpty());

    // Worked out from the options rather than from the label's visibility, because a row not yet
    // on screen reports its children as not visible.
    const bool hasValue = !m_options.trailing && !m_trailingSpace && !m_options.value.isEmpty();
    QColor valueColor = OrvatColors::secondaryText;
    if (!m_options.enabled)
        valueColor = OrvatColors::withOpacity(valueColor, 0.6);
    m_value->set(m_options.value, orvatFont(dense ? 13 : 15, dense ? 400 : 500), valueColor);
    m_value->setVisible(hasValue);
    // The empty string clears a tooltip left from an earlier value.
    m_value->setToolTip(dense && hasValue ? m_options.value : QString());

    m_chevron->color = dense ? OrvatColors::secondaryText : kMutedChevron;
    m_chevron->setVisible(showsChevron());
    m_progress->setVisible(showsProgress());

    // Only `enabled` drives the widget's state. A row that is loading or blocked by `tapEnabled`
    // stays an enabled widget and gives up focus policy, hand cursor and hits instead.
    QAbstractButton::setEnabled(m_options.enabled);
    setFocusPolicy(isTappable() ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(isTappable() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QStringList description;
    if (!m_options.subtitle.isEmpty())
        description << m_options.subtitle;
    if (hasValue)
        description << m_options.value;
    setAccessibleDescription(description.join(QLatin1Char('\n')));
    setMinimumHeight(m_options.minHeight);
    // Applies the dense width cap again without a real resize. The call is virtual, so overrides
    // run too and have to accept a null event; during this class's constructor its own version
    // runs.
    resizeEvent(nullptr);
    update();
}

void MineSettingRow::tapped()
{
    // Assistive technology clicks without a hit test: the same gate applies.
    // A copy runs: the owner may replace the callback while it runs.
    if (isTappable()) {
        const std::function<void()> onTap = m_options.onTap;
        onTap();
    }
}

void MineSettingRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Other rows paint no ground of their own and show what lies behind them.
    if (m_options.dense)
        painter.fillRect(rect(), OrvatColors::surface);
    if (isTappable() && isDown())
        painter.fillRect(rect(), OrvatColors::withOpacity(OrvatColors::text, 0.06));
}

void MineSettingRow::resizeEvent(QResizeEvent *event)
{
    if (event)
        QAbstractButton::resizeEvent(event);
    // A row 300 wide leaves the value at most 120. The floor of 1 covers a row without width yet.
    if (m_options.dense && !m_options.trailing)
        m_value->setMaximumWidth(qMax(1, int(width() * denseTrailingShare)));
}

// QAbstractButton asks this on a press; on false it ignores the event, which then goes on to the
// parent.
bool MineSettingRow::hitButton(const QPoint &pos) const
{
    return isTappable() && rect().contains(pos);
}

void MineSettingRow::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    // The chevron reads the direction while painting, so a repaint is enough to turn it.
    if (event->type() == QEvent::LayoutDirectionChange)
        m_chevron->update();
}

} // namespace orvat
