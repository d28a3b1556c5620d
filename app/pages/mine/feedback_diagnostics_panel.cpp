/*
 * Shows the diagnostic report of the feedback page with its check box, the buttons for drafts and
 * copying, and a note for signed-out users. The panel carries out none of these actions: presses
 * leave as signals, and the owner answers through the setters. The check box follows the same rule
 * and puts its old value back before it passes a request on. The diagnostics block and the note
 * start hidden and appear when setDiagnostics() and setSignedIn() call for them.
 */
#include "feedback_diagnostics_panel.h"

#include "app/api/feedback/feedback_mailbox.h"
#include "app/components/common/buttons/focus_ring_button.h"
#include "app/components/common/layout/wrap_layout.h"
#include "app/components/common/text/orvat_text_label.h"
#include "app/components/diagnostics/diagnostics_report_text.h"
#include "app/components/mine/mine_card_divider.h"
#include "app/components/mine/mine_section_card.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "app/core/widgets/button_keyboard_support.h"
#include "help_feedback_glyphs.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace orvat {

namespace {

constexpr int boxSide = 20;
constexpr int boxGap = 10;
constexpr int reportMaxHeight = 180;
const OrvatTextStyle headingStyle{15, 600, OrvatColors::text};
const OrvatTextStyle hintStyle{13, 400, OrvatColors::secondaryText};
const OrvatTextStyle boxStyle{14, 500, OrvatColors::text};

QPushButton *textButton(const QString &text, const char *key)
{
    auto *button = new QPushButton(text);
    button->setObjectName(QString::fromLatin1(key));
    OrvatTheme::applyButtonVariant(button, OrvatButtonVariant::Text);
    return button;
}

} // namespace

// The check box "附带上述诊断信息". It shows the page's value only: a click or
// an assistive tool's toggle asks for the other value and the box goes back
// until the page answers, so what it shows is always what will be sent.
class FeedbackDiagnosticsPanel::IncludeBox final : public FocusRingButton
{
public:
    explicit IncludeBox(QWidget *parent)
        : FocusRingButton(parent)
    {
        setObjectName(QStringLiteral("help-feedback-include-diagnostics"));
        setText(QStringLiteral("附带上述诊断信息"));
        setAccessibleName(text());
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover);
        setFont(boxStyle.font());
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        // Listens to toggled, which covers clicks, keys and assistive tools alike. Say m_value is
        // false and the user clicks: Qt checks the box, wanted is true, display(false) unchecks
        // it, and onRequest(true) goes out. The box is checked again only when setValue(true)
        // comes back.
        connect(this, &QAbstractButton::toggled, this, [this](bool wanted) {
            if (m_showing || wanted == m_value)
                return;
            // The box goes back first, so it shows the last agreed value while onRequest runs, and
            // a setValue() made within that call has the last word.
            display(m_value);
            if (onRequest)
                onRequest(wanted);
        });
    }

    void setValue(bool value)
    {
        m_value = value;
        display(value);
    }

    // Set by the panel after construction. While it is empty, a press is merely undone.
    std::function<void(bool)> onRequest;

    QSize sizeHint() const override
    {
        // With a text 140 pixels wide this gives 20 + 10 + 140 + 8 = 178. paintEvent() starts the
        // text at x 31, which leaves 7 pixels spare on the right.
        return {boxSide + boxGap + fontMetrics().horizontalAdvance(text()) + 8, 40};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(isEnabled() ? 1.0 : 0.45);
        // Centres the box vertically: at a height of 40 its top lies at (40 - 20) / 2 = 10.
        const QRectF box(1, (height() - boxSide) / 2.0, boxSide, boxSide);
        if (isChecked()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(OrvatColors::brand);
            painter.drawRoundedRect(box, 4, 4);
            paintHelpFeedbackGlyph(painter, HelpFeedbackGlyph::Check, box, Qt::white, 2.0);
        } else {
            painter.setPen(
                QPen(underMouse() ? OrvatColors::brand : OrvatColors::secondaryText, 1.5));
            painter.setBrush(Qt::white);
            // The inset of 0.75 is half the pen's width of 1.5, so the outline stays within the
            // same square that the checked state fills.
            painter.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 4, 4);
        }
        if (focusRingShown()) {
            painter.setPen(QPen(OrvatColors::brand, 2));
            painter.setBrush(Qt::NoBrush);
            // Again half the pen's width, here 1 of 2, which keeps the ring from being cut off at
            // the widget's edge.
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
        }
        painter.setPen(boxStyle.color);
        painter.setFont(font());
        painter.drawText(QRectF(box.right() + boxGap, 0, width(), height()), Qt::AlignVCenter,
                         text());
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        // Enter is tried as a click first; any key not taken there goes to the base class, which
        // keeps Space working.
        if (!clicksOnEnter(this, event))
            FocusRingButton::keyPressEvent(event);
    }

private:
    // Changes the box without raising a request. setChecked() emits toggled before it returns, so
    // m_showing is true for exactly the signals caused here.
    void display(bool value)
    {
        m_showing = true;
        setChecked(value);
        m_showing = false;
    }

    // The value last given by setValue(). It can differ from isChecked() only briefly, between a
    // press and the reset in the toggled handler.
    bool m_value = false;
    bool m_showing = false;
};

FeedbackDiagnosticsPanel::FeedbackDiagnosticsPanel(QWidget *parent)
    : QWidget(parent)
    , m_card(new MineSectionCard)
    , m_diagnosticsBlock(new QWidget)
    , m_report(new DiagnosticsReportText)
    , m_box(new IncludeBox(nullptr))
    , m_divider(new MineCardDivider)
    , m_save(textButton(QStringLiteral("保存文字草稿"), "help-feedback-save-draft"))
    , m_restore(textButton(QStringLiteral("恢复草稿"), "help-feedback-restore-draft"))
    , m_copy(textButton(QStringLiteral("复制反馈内容"), "help-feedback-copy"))
    , m_note(orvatTextLabel(QStringLiteral("未登录可保存草稿或复制内容，发送至 ") +
                                feedbackMailbox() + QStringLiteral("；截图请自行添加为邮件附件。"),
                            hintStyle))
{
    setObjectName(QStringLiteral("help-feedback-diagnostics"));

    auto *block = new QVBoxLayout(m_diagnosticsBlock);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(6);
    block->addWidget(orvatTextLabel(QStringLiteral("诊断信息"), headingStyle));
    block->addWidget(orvatTextLabel(QStringLiteral("仅勾选后附带提交或复制"), hintStyle));
    m_report->setMaximumHeight(reportMaxHeight);
    m_report->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A report taller than its box starts at its first line, whatever the
    // box's height was when the text came.
    QScrollBar *scroll = m_report->verticalScrollBar();
    // With the bar as context the connection ends together with it. A resize that changes the
    // range also takes the report back to its first line.
    connect(scroll, &QScrollBar::rangeChanged, scroll,
            [scroll](int minimum, int) { scroll->setValue(minimum); });
    auto *reportBox = new QWidget;
    reportBox->setObjectName(QStringLiteral("help-feedback-diagnostics-box"));
    // A plain child widget does not paint its Window colour by itself, so the tint set below needs
    // this.
    reportBox->setAutoFillBackground(true);
    QPalette tinted = reportBox->palette();
    tinted.setColor(QPalette::Window, OrvatColors::pageBackground);
    reportBox->setPalette(tinted);
    auto *boxLayout = new QVBoxLayout(reportBox);
    boxLayout->setContentsMargins(10, 8, 10, 8);
    boxLayout->addWidget(m_report);
    block->addWidget(reportBox);
    block->addWidget(m_box, 0, Qt::AlignLeft);
    block->addSpacing(4);
    block->addWidget(m_divider);
    block->addSpacing(4);
    // The check box and the divider lie inside this block and hide with it, while the buttons
    // below stay available.
    m_diagnosticsBlock->hide();

    auto *actions = new QWidget;
    auto *wrap = new WrapLayout(4, 4, actions);
    wrap->setContentsMargins(0, 0, 0, 0);
    wrap->addWidget(m_save);
    wrap->addWidget(m_restore);
    wrap->addWidget(m_copy);

    m_note->setObjectName(QStringLiteral("help-feedback-signed-out-note"));
    m_note->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_note->hide();

    m_card->addChild(m_diagnosticsBlock);
    m_card->addChild(actions);
    m_card->addChild(m_note);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_card);

    // IncludeBox declares no signal of its own, so its callback is turned into the panel's signal
    // here.
    m_box->onRequest = [this](bool include) { emit includeRequested(include); };
    connect(m_save, &QPushButton::clicked, this, &FeedbackDiagnosticsPanel::saveRequested);
    connect(m_restore, &QPushButton::clicked, this, &FeedbackDiagnosticsPanel::restoreRequested);
    connect(m_copy, &QPushButton::clicked, this, &FeedbackDiagnosticsPanel::copyRequested);
}

// Without a value the block is hidden and the previous text stays in the report widget. An empty
// string still counts as a value and shows the block.
void FeedbackDiagnosticsPanel::setDiagnostics(const std::optional<QString> &diagnostics)
{
    if (diagnostics)
        m_report->setReport(*diagnostics);
    m_diagnosticsBlock->setVisible(diagnostics.has_value());
}

// This is how the owner answers includeRequested(). Without this call the box keeps its old value,
// which is also how a request is refused.
void FeedbackDiagnosticsPanel::setIncluded(bool included)
{
    m_included = included;
    m_box->setValue(included);
}

// Locks every control that can be pressed. The report itself is left enabled, so it can still be
// read and scrolled during a submission.
void FeedbackDiagnosticsPanel::setSubmitting(bool submitting)
{
    m_box->setEnabled(!submitting);
    m_save->setEnabled(!submitting);
    m_restore->setEnabled(!submitting);
    m_copy->setEnabled(!submitting);
}

void FeedbackDiagnosticsPanel::setSignedIn(bool signedIn)
{
    m_note->setVisible(!signedIn);
}

QAbstractButton *FeedbackDiagnosticsPanel::includeBox() const
{
    return m_box;
}

} // namespace orvat
