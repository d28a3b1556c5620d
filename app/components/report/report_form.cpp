/*
 * Lays out a report form and mirrors what its owner passes in. User actions leave as signals; the
 * owner answers through the setters, each of which stores its value and ends in updateControls(),
 * where texts and enabled states are worked out from the stored fields. Reason rows share their
 * indexes with the reason list, and thumbnails share theirs with the evidence bytes, so a click
 * can be reported as a code or a position.
 */
#include "report_form.h"

#include "app/components/common/bars/orvat_secondary_app_bar.h"
#include "app/components/common/buttons/focus_ring_button.h"
#include "app/components/common/input/orvat_input_field.h"
#include "app/components/common/layout/wrap_layout.h"
#include "app/components/common/text/orvat_text_label.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "app/core/widgets/accessible_button.h"
#include "app/core/widgets/button_keyboard_support.h"
#include "app/utils/grapheme_count.h"
#include "report_evidence_thumbnail.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace orvat {

namespace {

constexpr int contentMaxWidth = 720;
constexpr int fieldPadding = 12;
const OrvatTextStyle headingStyle{15, 700, OrvatColors::text};
const OrvatTextStyle evidenceHeadingStyle{15, 600, OrvatColors::text};
const OrvatTextStyle hintStyle{13, 400, OrvatColors::secondaryText};
const OrvatTextStyle reasonStyle{15, 400, OrvatColors::text};

// A reason's row: the whole row is the click target, not only the label.
class ReasonRow final : public QRadioButton
{
public:
    using QRadioButton::QRadioButton;

protected:
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }
};

// "添加" with a plus, brand green; "选择中…" while a pick runs.
class AddEvidenceButton final : public FocusRingButton
{
public:
    explicit AddEvidenceButton(QWidget *parent = nullptr)
        : FocusRingButton(parent)
    {
        setObjectName(QStringLiteral("report-evidence-add"));
        setText(QStringLiteral("添加"));
        setFont(OrvatTextStyle{14, 600, OrvatColors::brand}.font());
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    // Left margin 8, plus 16, gap 4, the text, right margin 8: a text 30 wide gives 66x36.
    // paintEvent() places its parts by the same numbers, so the two have to change together.
    QSize sizeHint() const override
    {
        const int textWidth = QFontMetrics(font()).horizontalAdvance(text());
        return {8 + 16 + 4 + textWidth + 8, 36};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor color = isEnabled() ? OrvatColors::brand : OrvatColors::secondaryText;
        if (isEnabled() && isDown())
            painter.fillRect(rect(), OrvatColors::withOpacity(OrvatColors::brand, 0.08));
        // Centred vertically: at height 36 the box of the plus runs from 10 to 26. The strokes end
        // 2 inside it, which leaves room for their round caps.
        const QRectF plus(8, (height() - 16) / 2.0, 16, 16);
        painter.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(plus.center().x(), plus.top() + 2),
                         QPointF(plus.center().x(), plus.bottom() - 2));
        painter.drawLine(QPointF(plus.left() + 2, plus.center().y()),
                         QPointF(plus.right() - 2, plus.center().y()));
        painter.setFont(font());
        painter.drawText(QRectF(plus.right() + 4, 0, width() - plus.right() - 4, height()),
                         Qt::AlignLeft | Qt::AlignVCenter, text());
        if (focusRingShown()) {
            painter.setPen(QPen(OrvatColors::brand, 2));
            painter.setBrush(Qt::NoBrush);
            // Inset by 1, half the pen's width, so the ring is not cut off at the widget's edge.
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
        }
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        // A key that clicksOnEnter() has handled stops here; the others go on to the base class.
        if (!clicksOnEnter(this, event))
            FocusRingButton::keyPressEvent(event);
    }
};

} // namespace

// buildContent() reads m_texts and m_reasonList, so both are set in the initialiser list, before
// the body runs. Widgets created without a parent get one when they are placed in a layout or the
// scroll area.
ReportForm::ReportForm(ReportFormTexts texts, QList<ReportReason> reasons, QList<QWidget *> actions,
                       QWidget *parent)
    : QWidget(parent)
    , m_reasonList(std::move(reasons))
    , m_texts(std::move(texts))
{
    setObjectName(QStringLiteral("report-form"));
    setAutoFillBackground(true);
    QPalette page = palette();
    page.setColor(QPalette::Window, OrvatColors::pageBackground);
    setPalette(page);

    m_appBar = new OrvatSecondaryAppBar(m_texts.title);
    for (QWidget *action : actions)
        m_appBar->addTrailingWidget(action);
    connect(m_appBar, &OrvatSecondaryAppBar::backRequested, this, &ReportForm::backRequested);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("report-form-scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, as there is no horizontal bar to reach anything
    // wider.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(buildContent());
    scroll->viewport()->setAutoFillBackground(false);

    m_submit = new QPushButton(QStringLiteral("提交举报"));
    m_submit->setObjectName(QStringLiteral("report-submit"));
    OrvatTheme::applyButtonVariant(m_submit, OrvatButtonVariant::Filled);
    m_submit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_submit, &QPushButton::clicked, this, &ReportForm::submitRequested);
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("report-submit-bar"));
    bar->setAutoFillBackground(true);
    QPalette white = bar->palette();
    white.setColor(QPalette::Window, OrvatColors::surface);
    bar->setPalette(white);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(16, 10, 16, 16);
    barLayout->addWidget(m_submit);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_appBar);
    // Only the scroll area stretches, so the app bar and the submit bar stay in view while the
    // content scrolls.
    layout->addWidget(scroll, 1);
    layout->addWidget(bar);
    // Has to come last: it uses m_submit as well as the controls made by buildContent().
    updateControls();
}

// Fills the members that the setters and updateControls() use later, and returns the content for
// the scroll area. Nothing in here may call updateControls(), since m_submit is still null at this
// point.
QWidget *ReportForm::buildContent()
{
    auto *column = new QWidget;
    column->setMaximumWidth(contentMaxWidth);
    auto *rows = new QVBoxLayout(column);
    rows->setContentsMargins(16, 16, 16, 24);
    rows->setSpacing(8);

    rows->addWidget(orvatTextLabel(QStringLiteral("选择举报原因"), headingStyle));
    for (int i = 0; i < m_reasonList.size(); ++i) {
        auto *radio = new ReasonRow(m_reasonList[i].label);
        radio->setObjectName(QStringLiteral("report-reason-") + m_reasonList[i].code);
        radio->setFont(reasonStyle.font());
        radio->setMinimumHeight(40);
        radio->setCursor(Qt::PointingHandCursor);
        // The owner decides the selection: a click only asks.
        radio->setAutoExclusive(false);
        setAccessibleButtonRole(radio, QAccessible::RadioButton);
        // The captured index stays valid because m_reasonList is const and no row is added or
        // removed later.
        connect(radio, &QRadioButton::clicked, this, [this, i] { reasonClicked(i); });
        m_reasons.append(radio);
        rows->addWidget(radio);
    }

    rows->addSpacing(12);
    rows->addWidget(orvatTextLabel(m_texts.noteLabel, headingStyle));
    m_note = new QPlainTextEdit;
    m_note->setObjectName(QStringLiteral("report-note"));
    // Tab moves on to the next control instead of typing a tab into the note.
    m_note->setTabChangesFocus(true);
    m_note->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_noteBox = new OrvatInputField(
        m_note, orvatInputDecoration(QStringLiteral("请描述具体问题，便于平台核查")));
    // Named by the heading above it, as a user reads it.
    m_note->setAccessibleName(m_texts.noteLabel);
    connect(m_note, &QPlainTextEdit::textChanged, this, &ReportForm::noteEdited);
    rows->addWidget(m_noteBox);
    m_counter = orvatTextLabel(QString(), hintStyle);
    m_counter->setObjectName(QStringLiteral("report-note-counter"));
    m_counter->setAlignment(Qt::AlignRight);
    rows->addWidget(m_counter);

    rows->addSpacing(8);
    auto *evidenceHeader = new QHBoxLayout;
    evidenceHeader->setContentsMargins(0, 0, 0, 0);
    evidenceHeader->addWidget(orvatTextLabel(QStringLiteral("证据截图"), evidenceHeadingStyle), 1);
    m_add = new AddEvidenceButton;
    connect(m_add, &QAbstractButton::clicked, this, &ReportForm::pickEvidenceRequested);
    evidenceHeader->addWidget(m_add);
    rows->addLayout(evidenceHeader);
    QLabel *hint = orvatTextLabel(m_texts.evidenceHint, hintStyle);
    hint->setObjectName(QStringLiteral("report-evidence-hint"));
    rows->addWidget(hint);

    m_thumbnailRow = new QWidget;
    m_thumbnailRow->setObjectName(QStringLiteral("report-evidence-row"));
    m_thumbnailLayout = new WrapLayout(10, 10, m_thumbnailRow);
    m_thumbnailLayout->setContentsMargins(0, 4, 0, 0);
    // Takes no space while empty; setEvidence() shows it once there is a screenshot.
    m_thumbnailRow->hide();
    rows->addWidget(m_thumbnailRow);
    rows->addStretch(1);

    auto *content = new QWidget;
    auto *centred = new QHBoxLayout(content);
    centred->setContentsMargins(0, 0, 0, 0);
    // Centred on a wide window, the side space shared evenly.
    centred->addStretch(1);
    // With stretch 100 against 1 and 1, the column gets nearly all the width until it reaches
    // contentMaxWidth. Beyond that the sides take the rest: a width of 1000 leaves 280, so 140 on
    // each side.
    centred->addWidget(column, 100);
    centred->addStretch(1);
    // Needs both m_note and m_noteBox, and gives the empty note its minimum height.
    fitNoteHeight();
    return content;
}

// Without a code every row is unchecked. setChecked() emits toggled but not clicked, so this does
// not lead back into reasonClicked(). The argument can be m_selected itself, as reasonClicked()
// passes it, so that member must not be cleared before the code is read.
void ReportForm::setSelectedReason(const std::optional<QString> &code)
{
    m_selected = code;
    for (int i = 0; i < m_reasons.size(); ++i)
        m_reasons[i]->setChecked(code && *code == m_reasonList[i].code);
    updateControls();
}

void ReportForm::setEvidence(const QList<QByteArray> &evidence)
{
    // Arrays that share their data match by pointer without reading a byte; only the others are
    // compared in full. The loop ends at the first difference.
    bool same = evidence.size() == m_evidence.size();
    for (qsizetype i = 0; same && i < evidence.size(); ++i)
        same = evidence[i].constData() == m_evidence[i].constData() || evidence[i] == m_evidence[i];
    m_evidence = evidence;
    // Any difference rebuilds all thumbnails, which also renumbers them: when the second of three
    // is removed, the old third becomes number 2.
    if (!same) {
        // Later: a remove button may be the one whose click is still running.
        for (ReportEvidenceThumbnail *thumbnail : std::as_const(m_thumbnails)) {
            thumbnail->hide();
            // Leaves the layout at once, so a thumbnail that waits for its deletion takes no space
            // among the new ones.
            m_thumbnailLayout->removeWidget(thumbnail);
            thumbnail->deleteLater();
        }
        m_thumbnails.clear();
        for (int i = 0; i < evidence.size(); ++i) {
            auto *thumbnail = new ReportEvidenceThumbnail(evidence[i], i + 1);
            connect(thumbnail, &ReportEvidenceThumbnail::removeRequested, this, [this, thumbnail] {
                // Looked up at the time of the click, not captured. A thumbnail that has already
                // been replaced is no longer in the list, gives -1 and emits nothing.
                const int index = int(m_thumbnails.indexOf(thumbnail));
                if (index >= 0 && !m_submitting)
                    emit removeEvidenceRequested(index);
            });
            m_thumbnailLayout->addWidget(thumbnail);
            m_thumbnails.append(thumbnail);
        }
        m_thumbnailRow->setVisible(!m_thumbnails.isEmpty());
    }
    updateControls();
}

void ReportForm::setSubmitting(bool submitting)
{
    // The reason and remove handlers also read this flag directly and emit nothing while it is
    // set.
    m_submitting = submitting;
    updateControls();
}

void ReportForm::setPickingEvidence(bool picking)
{
    m_picking = picking;
    updateControls();
}

QString ReportForm::noteText() const
{
    return m_note->toPlainText();
}

void ReportForm::reasonClicked(int index)
{
    // Undo the button's own toggle; the owner's answer sets it.
    setSelectedReason(m_selected);
    // The rows are restored even while submitting; only the request to the owner is held back.
    if (m_submitting)
        return;
    emit reasonChanged(m_reasonList[index].code);
}

// Trims the note to noteMaxCharacters graphemes and reports each change that fits. The limit
// counts what a reader sees as one character, while string sizes and cursor positions count UTF-16
// units: 500 emoji of two units each are 1000 units long and still fit.
void ReportForm::noteEdited()
{
    const QString text = m_note->toPlainText();
    const QString kept = leadingGraphemes(text, noteMaxCharacters);
    if (kept.size() < text.size()) {
        // Past the limit: what does not fit is dropped from the end.
        QTextCursor cursor(m_note->document());
        cursor.setPosition(int(kept.size()));
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        // Emits textChanged, which runs noteEdited() again inside this call. That pass finds a
        // text that fits and does the rest, so the owner hears noteChanged() with the trimmed note
        // and not with the overlong one.
        cursor.removeSelectedText();
        return; // the removal reports the change again
    }
    fitNoteHeight();
    updateControls();
    emit noteChanged();
}

void ReportForm::fitNoteHeight()
{
    // The document layout of a QPlainTextEdit gives its height in lines, not pixels, hence the
    // multiplication by the line spacing below.
    const qreal lines = m_note->document()->documentLayout()->documentSize().height();
    const int shown = std::clamp(int(std::ceil(lines)), noteMinLines, noteMaxLines);
    const int lineHeight = QFontMetrics(m_note->font()).lineSpacing();
    // With a line spacing of 20, one line is raised to 3 and gives 3 * 20 + 24 + 4 = 88. Seven
    // lines are cut to 5 and give 128, and the note scrolls inside the box.
    m_noteBox->setFixedHeight(shown * lineHeight + 2 * fieldPadding + 4);
}

// Works from the stored fields and the note's text, not from what the controls show at the moment,
// so a repeated call gives the same result and the setters may come in any order.
void ReportForm::updateControls()
{
    for (QRadioButton *radio : std::as_const(m_reasons))
        radio->setEnabled(!m_submitting);
    m_note->setReadOnly(m_submitting);
    m_noteBox->setEnabled(!m_submitting);
    // Counts graphemes, the same unit noteEdited() trims by, so the counter and the limit agree.
    const QString counter =
        QStringLiteral("%1/%2").arg(graphemeCount(m_note->toPlainText())).arg(noteMaxCharacters);
    m_counter->setText(counter);
    m_note->setAccessibleDescription(QStringLiteral("已输入 ") + counter);
    m_add->setText(m_picking ? QStringLiteral("选择中…") : QStringLiteral("添加"));
    // The button's width comes from sizeHint(), which measures the text, so the layout has to be
    // told that the text may have changed.
    m_add->updateGeometry();
    m_add->setEnabled(!m_picking && m_evidence.size() < ReportEvidenceRules::maxCount);
    for (ReportEvidenceThumbnail *thumbnail : std::as_const(m_thumbnails))
        thumbnail->removeButton()->setEnabled(!m_submitting);
    m_submit->setText(m_submitting ? QStringLiteral("提交中…") : QStringLiteral("提交举报"));
    // Note and screenshots play no part here: a chosen reason is enough, as long as neither a
    // submission nor a pick is running.
    m_submit->setEnabled(m_selected.has_value() && !m_submitting && !m_picking);
}

} // namespace orvat
