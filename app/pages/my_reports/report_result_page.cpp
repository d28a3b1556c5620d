/*
 * Shows a single report on one of three stacked pages: spinner, failure text or record card. The
 * constructor builds the pages once, and update() then reads the provider through the watcher,
 * fills the labels and picks the page. Both buttons go to reread(), which only invalidates the
 * provider; the widgets change when update() runs again. The current page of the stack is the sole
 * record of what is shown, and shown() and lines() are derived from it.
 */
#include "report_result_page.h"

#include "app/components/common/image/orvat_image_spinner.h"
#include "app/components/common/text/orvat_label.h"
#include "app/components/mine/mine_detail_scaffold.h"
#include "app/components/mine/mine_section_card.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "app/utils/moderation_time.h"
#include "app/viewmodels/my_reports/report_record_provider.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace orvat {

namespace {

// Positions in m_lines, and the top-to-bottom order in the card. They must stay without gaps from
// 0, with kLineCount one above the last, because the constructor creates exactly that many labels
// and update() indexes them by these names.
constexpr int kTitleLine = 0;
constexpr int kNumberLine = 1;
constexpr int kReasonLine = 2;
constexpr int kNoteLine = 3;
constexpr int kCreatedLine = 4;
constexpr int kHandledLine = 5;
constexpr int kDecisionLine = 6;
constexpr int kLineCount = 7;

// Plain text format matters for the notes: a note holding "<b>" is shown as typed instead of being
// read as markup.
void styleLabel(QLabel *label, const OrvatTextStyle &style)
{
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
}

// Sets the text even when the line is hidden, so no text of an earlier record stays behind. A
// hidden label takes no room in the card's layout.
void setLine(QLabel *label, const QString &text, bool shown = true)
{
    label->setText(text);
    label->setAccessibleName(text);
    label->setVisible(shown);
}

} // namespace

ReportResultPage::ReportResultPage(ProviderContainer &container, qint64 reportId,
                                   QWidget *parent)
    : QWidget(parent)
    , m_watcher(this, [this] { update(); })
    , m_container(container)
    , m_reportId(reportId)
{
    setObjectName(QStringLiteral("report_result_page"));
    m_watcher.useContainer(container);

    m_stack = new QStackedWidget;

    m_loading = new QWidget;
    auto *loadingLayout = new QVBoxLayout(m_loading);
    auto *spinner = new OrvatImageSpinner(OrvatColors::brand, 28, m_loading);
    spinner->setAccessibleName(QStringLiteral("正在加载"));
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    m_stack->addWidget(m_loading);

    m_failure = new QWidget;
    auto *failureLayout = new QVBoxLayout(m_failure);
    failureLayout->setContentsMargins(24, 24, 24, 24);
    // One part of stretch above and two below place the message above the middle: of 300 spare
    // pixels, 100 go above and 200 below.
    failureLayout->addStretch(1);
    auto *failureText = new OrvatLabel(QStringLiteral("暂时无法查看该举报记录"), m_failure);
    failureText->setObjectName(QStringLiteral("report-result-failure"));
    styleLabel(failureText, OrvatTextStyles::bodyMedium.withColor(OrvatColors::secondaryText));
    failureText->setAlignment(Qt::AlignHCenter);
    failureText->setAccessibleName(failureText->text());
    failureLayout->addWidget(failureText);
    m_retry = new QPushButton(QStringLiteral("重试"), m_failure);
    m_retry->setObjectName(QStringLiteral("report-result-retry"));
    OrvatTheme::applyButtonVariant(m_retry, OrvatButtonVariant::Outlined);
    failureLayout->addWidget(m_retry, 0, Qt::AlignHCenter);
    failureLayout->addStretch(2);
    m_stack->addWidget(m_failure);
    connect(m_retry, &QPushButton::clicked, this, &ReportResultPage::reread);

    auto *scroll = new QScrollArea;
    m_scroll = scroll;
    scroll->setObjectName(QStringLiteral("report-result-scroll"));
    // The content follows the viewport's width, so long lines wrap instead of running out
    // sideways.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("report-result-content"));
    auto *contentLayout = new QVBoxLayout(m_content);
    contentLayout->setContentsMargins(16, 16, 16, 16);

    auto *cardBody = new QWidget;
    auto *cardLayout = new QVBoxLayout(cardBody);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardLayout->setSpacing(10);
    // Appending in index order keeps m_lines[i], the object name's number and the place in the
    // card the same. Index 0 alone gets the title style.
    for (int i = 0; i < kLineCount; ++i) {
        auto *line = new OrvatLabel(cardBody);
        line->setObjectName(QStringLiteral("report-result-line-%1").arg(i));
        line->setTextInteractionFlags(Qt::TextSelectableByMouse);
        styleLabel(line, i == kTitleLine ? OrvatTextStyles::titleMedium
                                         : OrvatTextStyles::bodyMedium);
        cardLayout->addWidget(line);
        m_lines.append(line);
    }
    m_refresh = new QPushButton(QStringLiteral("刷新状态"), cardBody);
    m_refresh->setObjectName(QStringLiteral("report-result-refresh"));
    OrvatTheme::applyButtonVariant(m_refresh, OrvatButtonVariant::Outlined);
    cardLayout->addSpacing(6);
    cardLayout->addWidget(m_refresh);
    connect(m_refresh, &QPushButton::clicked, this, &ReportResultPage::reread);

    m_card = new MineSectionCard({cardBody});
    m_card->setObjectName(QStringLiteral("report-result-card"));
    contentLayout->addWidget(m_card);
    // Takes up the spare height, so a short card stays at the top instead of being stretched.
    contentLayout->addStretch(1);
    scroll->setWidget(m_content);
    m_stack->addWidget(scroll);

    m_scaffold = new MineDetailScaffold(QStringLiteral("举报处理结果"), m_stack);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);
    // Comes last because update() writes to the labels and switches between the pages built above.
    m_watcher.updateNow();
}

ReportResultPage::~ReportResultPage() = default;

// Read from the stack, so there is no separate flag that could disagree with the screen. Anything
// other than the two known pages counts as the record.
ReportResultPage::Shown ReportResultPage::shown() const
{
    if (m_stack->currentWidget() == m_loading)
        return Shown::loading;
    if (m_stack->currentWidget() == m_failure)
        return Shown::failed;
    return Shown::record;
}

// Empty unless the record page is current, since the labels may still hold an earlier record. A
// record with no note, no handled time and no decision text gives four of the seven lines.
QStringList ReportResultPage::lines() const
{
    QStringList out;
    if (shown() != Shown::record)
        return out;
    for (const QLabel *line : m_lines) {
        // Asks whether the line would be visible if the card were, so the answer holds even while
        // the page itself is not on screen.
        if (line->isVisibleTo(m_card))
            out.append(line->text());
    }
    return out;
}

void ReportResultPage::reread()
{
    m_container.invalidate(reportRecordProvider(m_reportId));
}

// Chooses the page in a fixed order: loading first, then a missing value, then the record.
void ReportResultPage::update()
{
    const AsyncValue<ReportRecord> value = m_watcher.watch(reportRecordProvider(m_reportId));
    // A reread shows the spinner, not the record it replaces.
    if (value.isLoading()) {
        m_stack->setCurrentWidget(m_loading);
        return;
    }
    const ReportRecord *record = value.valueOrNull();
    // Without a value the failure page appears, whatever the cause, and its button leads back to
    // reread().
    if (!record) {
        m_stack->setCurrentWidget(m_failure);
        return;
    }
    setLine(m_lines[kTitleLine], reportStatusLabel(record->status));
    setLine(m_lines[kNumberLine], QStringLiteral("举报编号：") + QString::number(record->id));
    setLine(m_lines[kReasonLine], QStringLiteral("举报原因：") + reportReasonLabel(record->reasonCode));
    setLine(m_lines[kNoteLine], record->reasonNote, !record->reasonNote.isEmpty());
    setLine(m_lines[kCreatedLine], QStringLiteral("提交时间：") + moderationTime(record->createdAt));
    // The time is formatted even when the report has not been handled; the last argument then
    // hides the line, so that text is not seen.
    setLine(m_lines[kHandledLine], QStringLiteral("处理时间：") + moderationTime(record->handledAt),
            record->handledAt.has_value());
    setLine(m_lines[kDecisionLine], QStringLiteral("平台说明：") + record->decisionReasonNote,
            !record->decisionReasonNote.isEmpty());
    // Switching after the lines are filled keeps the text of an earlier record from appearing.
    m_stack->setCurrentWidget(m_scroll);
}

} // namespace orvat
