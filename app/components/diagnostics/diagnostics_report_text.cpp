/*
 * Sets up a QTextEdit as transparent, read-only text without scroll bars and reports the height
 * its content needs at a given width. setReport() and resizeEvent() both call updateGeometry(),
 * which makes the layout ask for that height again.
 */
#include "diagnostics_report_text.h"

#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"

#include <QAbstractTextDocumentLayout>
#include <QTextDocument>
#include <memory>

namespace orvat {

namespace {
constexpr int kPixelSize = 13;
} // namespace

DiagnosticsReportText::DiagnosticsReportText(QWidget *parent)
    : QTextEdit(parent)
{
    setObjectName(QStringLiteral("diagnostics-report"));
    setAccessibleName(QStringLiteral("诊断信息"));
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setFont(orvatFont(kPixelSize));
    // The default document margin would indent the text and add to the measured height.
    document()->setDocumentMargin(0);
    viewport()->setAutoFillBackground(false);
    // Each arg() call replaces every occurrence of its marker, so the first three values also fill
    // selection-color and selected text keeps its normal colour.
    setStyleSheet(QStringLiteral("QTextEdit { background: transparent; color: rgb(%1, %2, %3);"
                                 " selection-background-color: rgb(%4, %5, %6);"
                                 " selection-color: rgb(%1, %2, %3); }")
                      .arg(OrvatColors::text.red())
                      .arg(OrvatColors::text.green())
                      .arg(OrvatColors::text.blue())
                      .arg(OrvatColors::brandTint.red())
                      .arg(OrvatColors::brandTint.green())
                      .arg(OrvatColors::brandTint.blue()));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void DiagnosticsReportText::setReport(const QString &text)
{
    // The CJK face's own line spacing is already generous; no extra leading.
    setPlainText(text);
    updateGeometry();
}

// Setting a trial width on the live document would lay out the visible text again, so a clone is
// measured instead. The caller owns the clone, hence the unique_ptr. Rounding up keeps a
// fractional last line whole: 51.2 becomes 52.
int DiagnosticsReportText::heightForWidth(int width) const
{
    const std::unique_ptr<QTextDocument> measure(document()->clone());
    measure->setTextWidth(std::max(1, width));
    return qCeil(measure->size().height());
}

QSize DiagnosticsReportText::sizeHint() const
{
    const int width = 262;
    return {width, heightForWidth(width)};
}

// One line is enough as a minimum; the full height comes from heightForWidth().
QSize DiagnosticsReportText::minimumSizeHint() const
{
    return {0, fontMetrics().height()};
}

void DiagnosticsReportText::resizeEvent(QResizeEvent *event)
{
    QTextEdit::resizeEvent(event);
    // A new width may change the wrapped height.
    updateGeometry();
}

} // namespace orvat
