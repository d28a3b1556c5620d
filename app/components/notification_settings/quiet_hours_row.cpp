/*
 * Shows the quiet hours value at the end of a settings row, shortened to the space it gets. The
 * nested ValueText keeps the full text and elides it anew for its current width when painting. The
 * row hands it to the base class as the trailing widget, limits its width on resize and repeats
 * its text as the accessible description after each change.
 */
#include "quiet_hours_row.h"

#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"

#include <QPainter>

namespace orvat {

class QuietHoursRow::ValueText : public QWidget
{
public:
    ValueText()
    {
        setObjectName(QStringLiteral("notification-quiet-hours-value"));
        setFont(orvatFont(13));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // The row is the one control; this only shows its value.
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
    }
    void setText(const QString &text)
    {
        m_text = text;
        setToolTip(text);
        setAccessibleName(text);
        updateGeometry();
        update();
    }
    QString text() const { return m_text; }
    QString shown() const
    {
        return fontMetrics().elidedText(m_text, Qt::ElideRight, qMax(0, width()));
    }
    QSize sizeHint() const override
    {
        // The spare pixel keeps rounding from eliding a text that gets exactly its hint.
        return {fontMetrics().horizontalAdvance(m_text) + 1, fontMetrics().height()};
    }
    QSize minimumSizeHint() const override
    {
        // Only the ellipsis has to fit, so a layout may squeeze the value far below the width of
        // its full text.
        return {fontMetrics().horizontalAdvance(QStringLiteral("…")) + 1, fontMetrics().height()};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(OrvatColors::secondaryText);
        painter.drawText(rect(), int(Qt::AlignVCenter | Qt::AlignRight), shown());
    }

private:
    QString m_text;
};

QuietHoursRow::QuietHoursRow(QWidget *parent)
    : MineSettingRow(QStringLiteral("免打扰时段"), {.trailing = new ValueText, .dense = true},
                     parent)
{
    setObjectName(QStringLiteral("notification-quiet-hours-row"));
    // The cast is unchecked and relies on trailingWidget() returning the ValueText passed to the
    // base class above.
    m_valueText = static_cast<ValueText *>(trailingWidget());
}

void QuietHoursRow::resizeEvent(QResizeEvent *event)
{
    // A dense row's value takes at most the kit's share of the row.
    const int limit = qMax(1, int(width() * denseTrailingShare));
    // A new maximum starts another layout pass, so an unchanged limit is skipped. The limit is at
    // least 1, even while the row has no width.
    if (m_valueText->maximumWidth() != limit)
        m_valueText->setMaximumWidth(limit);
    MineSettingRow::resizeEvent(event);
}

QString QuietHoursRow::valueText() const
{
    return m_valueText->text();
}

QString QuietHoursRow::shownValueText() const
{
    return m_valueText->shown();
}

void QuietHoursRow::setValueText(const QString &text)
{
    m_valueText->setText(text);
    describe();
}

void QuietHoursRow::setState(const QString &text, bool loading, std::function<void()> onTap)
{
    m_valueText->setText(text);
    setOnTap(std::move(onTap));
    setLoading(loading);
    // Runs after the base class setters, so the value text is the description that stands at the
    // end.
    describe();
}

void QuietHoursRow::describe()
{
    // The kit describes a row by its value text, which this row draws itself.
    setAccessibleDescription(m_valueText->text());
}

} // namespace orvat
