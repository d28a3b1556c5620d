/*
 * A labelled counter whose look is derived from its value and range in one place, `refresh()`. The
 * setters and the button clicks change the numbers and then refresh, which updates the count, the
 * buttons, the error line and the accessible names together. Values set from outside are kept even
 * when they break the range, while a click can only land inside it. Only a click emits a signal.
 */
#include "companion_reserve_stepper.h"

#include "app/components/common/text/orvat_label.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPushButton>

namespace orvat {

namespace {

QPushButton *stepButton(const QString &glyph, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(glyph, parent);
    button->setAccessibleName(name);
    button->setToolTip(name);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(32, 32);
    // The 30px content box plus a 1px border on each side makes up the fixed 32px, and the 16px
    // radius turns that square into a circle.
    button->setStyleSheet(
        QStringLiteral(
            "QPushButton { border: 1px solid %1; border-radius: 16px;"
            " color: %2; font-size: 18px; padding: 0px; min-width: 30px; max-width: 30px;"
            " min-height: 30px; max-height: 30px; }"
            "QPushButton:disabled { color: %3; border-color: %3; }")
            .arg(OrvatColors::outline.name(), OrvatColors::brand.name(),
                 OrvatColors::secondaryText.name()));
    return button;
}

} // namespace

CompanionReserveStepper::CompanionReserveStepper(const QString &label, QWidget *parent)
    : QWidget(parent)
    , m_label(label)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    auto *title = new OrvatLabel(label, this);
    title->setFont(OrvatTextStyles::bodyLarge.font());
    m_decrease = stepButton(QStringLiteral("−"), QStringLiteral("减少"), this);
    m_increase = stepButton(QStringLiteral("+"), QStringLiteral("增加"), this);
    m_count = new OrvatLabel(this);
    m_count->setFont(OrvatTextStyles::bodyLarge.font());
    m_count->setAlignment(Qt::AlignCenter);
    m_count->setMinimumWidth(40);
    row->addWidget(title, 1);
    row->addWidget(m_decrease);
    row->addWidget(m_count);
    row->addWidget(m_increase);
    column->addLayout(row);
    m_error = new OrvatLabel(this);
    m_error->setWordWrap(true);
    m_error->setFont(OrvatTextStyles::bodySmall.font());
    QPalette palette = m_error->palette();
    palette.setColor(QPalette::WindowText, OrvatColors::error);
    m_error->setPalette(palette);
    column->addWidget(m_error);
    connect(m_decrease, &QPushButton::clicked, this, [this] { step(-1); });
    connect(m_increase, &QPushButton::clicked, this, [this] { step(1); });
    // Value and range are all zero at this point, so the count reads 0 and both buttons are
    // disabled until the owner sets a range.
    refresh();
}

// The value is not clamped. If it no longer fits, the error shows and the user chooses again,
// instead of the count changing unnoticed.
void CompanionReserveStepper::setRange(qint64 minimum, qint64 maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
    refresh();
}

void CompanionReserveStepper::setValue(qint64 value)
{
    // No signal is emitted, so an owner can write its state back from a `stepped` handler without
    // a loop.
    m_value = value;
    refresh();
}

bool CompanionReserveStepper::outOfRange() const
{
    return m_value < m_minimum || m_value > m_maximum;
}

QString CompanionReserveStepper::errorText() const
{
    return outOfRange()
               ? QStringLiteral("请按当前服务人数上限重新选择") + m_label + QStringLiteral("数量")
               : QString();
}

void CompanionReserveStepper::step(qint64 by)
{
    // The target is tested, not the current value: with a range of 1 to 4, a count of 5 may step
    // down to 4 but not up to 6.
    const qint64 next = m_value + by;
    if (next < m_minimum || next > m_maximum)
        return;
    m_value = next;
    refresh();
    emit stepped(m_value);
}

void CompanionReserveStepper::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The buttons' state is worked out again when the whole widget is enabled or disabled.
    // `refresh()` enables or disables only the child buttons, never this widget, so it does not
    // trigger this event again.
    if (event->type() == QEvent::EnabledChange)
        refresh();
}

void CompanionReserveStepper::refresh()
{
    const QString count = outOfRange()
                              ? QString::number(m_value) + QStringLiteral("位（超出当前上限）")
                              : QString::number(m_value) + QStringLiteral("位");
    m_count->setText(count);
    m_count->setAccessibleName(m_label + QLatin1Char(' ') + count);
    // These are the same bounds that `step()` checks, so the two must change together.
    m_decrease->setEnabled(m_value - 1 >= m_minimum && m_value - 1 <= m_maximum);
    m_increase->setEnabled(m_value + 1 >= m_minimum && m_value + 1 <= m_maximum);
    m_error->setText(errorText());
    m_error->setAccessibleName(errorText());
    m_error->setVisible(outOfRange());
    setAccessibleName(m_label);
}

} // namespace orvat
