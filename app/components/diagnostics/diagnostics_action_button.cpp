/*
 * Paints a push button whose label is wrapped with QTextLayout and whose height follows from that
 * wrapping. linesFor() breaks the label for both uses: heightForWidth() counts its lines to answer
 * the layout, and paintEvent() draws them through labelLines(). Both take their insets from
 * contentInsets(), so measured and painted breaks agree at the same width.
 */
#include "diagnostics_action_button.h"

#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTextLayout>

namespace orvat {

namespace {
// Side room for the label: the border and a little air. The row is too
// narrow for the usual padding once four actions share it.
constexpr int kSideInset = 5;
} // namespace

DiagnosticsActionButton::DiagnosticsActionButton(const QString &label, QWidget *parent)
    : QPushButton(parent)
{
    QSizePolicy policy = sizePolicy();
    policy.setVerticalPolicy(QSizePolicy::Preferred); // every action as tall as the tallest
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setLabel(label);
}

void DiagnosticsActionButton::setLabel(const QString &label)
{
    m_label = label;
    setAccessibleName(label);
    updateGeometry();
    update();
}

// Asks the style where the contents lie in a trial rectangle and turns the gaps into margins. The
// height of 200 is only a trial value, as just the distances to the edges are kept. The sides are
// capped at kSideInset: a style gap of 9 becomes 5, while one of 3 stays 3. Top and bottom keep
// the style's own gaps.
QMargins DiagnosticsActionButton::contentInsets(int width) const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    option.rect = QRect(0, 0, std::max(width, 1), 200);
    const QRect contents = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    return {std::min(contents.left(), kSideInset), contents.top(),
            std::min(option.rect.right() - contents.right(), kSideInset),
            option.rect.bottom() - contents.bottom()};
}

QStringList DiagnosticsActionButton::linesFor(int textWidth) const
{
    const auto wrap = [this](int width) {
        QTextLayout layout(m_label, font());
        QTextOption option(Qt::AlignHCenter);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        QStringList lines;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(std::max(width, 1));
            // The space at a break belongs to the line before it; trimming it keeps the centred
            // text from shifting.
            lines << m_label.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        return lines;
    };
    // As few lines as the width allows, as evenly filled as they can be:
    // "反馈/问题" rather than "反馈问/题".
    const QStringList greedy = wrap(textWidth);
    QStringList balanced = greedy;
    // Narrows one pixel at a time, and the last wrap with the greedy line count wins. Four
    // characters of 14 px in 50 px first break as 3+1; at 28 px they break as 2+2, and 27 px needs
    // more lines, which ends the search.
    for (int width = textWidth - 1; width > 0; --width) {
        QStringList narrower = wrap(width);
        if (narrower.size() > greedy.size())
            break;
        balanced = std::move(narrower);
    }
    return balanced;
}

QStringList DiagnosticsActionButton::labelLines() const
{
    const QMargins insets = contentInsets(width());
    return linesFor(width() - insets.left() - insets.right());
}

int DiagnosticsActionButton::heightForWidth(int width) const
{
    const QMargins insets = contentInsets(width);
    const int lines = std::max<int>(1, linesFor(width - insets.left() - insets.right()).size());
    const int text = fontMetrics().lineSpacing() * lines;
    return std::max(minimumHeight(), text + insets.top() + insets.bottom());
}

QSize DiagnosticsActionButton::sizeHint() const
{
    const QMargins insets = contentInsets(200);
    const int w = fontMetrics().horizontalAdvance(m_label) + insets.left() + insets.right();
    // Once the button has a width, the height hint follows the wrapping at that width; before that
    // it assumes the label's unwrapped width.
    return {w, heightForWidth(width() > 0 ? width() : w)};
}

QSize DiagnosticsActionButton::minimumSizeHint() const
{
    return {0, heightForWidth(width() > 0 ? width() : sizeHint().width())};
}

void DiagnosticsActionButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The bevel element draws the button without its label, which leaves the wrapped lines to be
    // drawn below.
    painter.drawControl(QStyle::CE_PushButtonBevel, option);

    const QStringList lines = labelLines();
    const QFontMetrics metrics = fontMetrics();
    const int lineHeight = metrics.lineSpacing();
    // Centres the block of lines: two lines of 18 in a height of 50 start at 7.
    int y = (height() - lineHeight * int(lines.size())) / 2;
    painter.setFont(font());
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    for (const QString &line : lines) {
        painter.drawText(QRect(0, y, width(), lineHeight), Qt::AlignCenter, line);
        y += lineHeight;
    }
}

} // namespace orvat
