/*
 * One widget able to show every kind of list row, so that it can be reused. The constructor builds
 * a card, a status and a footer button once; bind stores the row, shows the part for its kind and
 * fills it. heightForWidth goes by the stored row, so it answers for the row bound last. User
 * actions are passed on as signals.
 */
#include "report_task_row_widget.h"

#include "app/components/common/paged_list/orvat_list_status.h"
#include "app/components/moderation/community_report_task_card.h"
#include "app/constants/orvat_theme.h"
#include "app/core/widgets/layout_height.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvat {

namespace {
// Used both to fix the status widget's height and as the answer of heightForWidth, so the two
// agree.
constexpr int kStatusHeight = 280;
constexpr int kSide = 16;
} // namespace

ReportTaskRowWidget::ReportTaskRowWidget(QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_cardBox = new QWidget(this);
    auto *cardMargins = new QVBoxLayout(m_cardBox);
    cardMargins->setContentsMargins(kSide, 6, kSide, 6);
    m_card = new CommunityReportTaskCard(m_cardBox);
    cardMargins->addWidget(m_card);
    column->addWidget(m_cardBox);

    m_status = new OrvatListStatus(QStringLiteral("community-report-tasks-status"),
                                   QStringLiteral("community-report-tasks-retry"), this);
    m_status->setFixedHeight(kStatusHeight);
    column->addWidget(m_status);

    m_moreBox = new QWidget(this);
    auto *moreRow = new QHBoxLayout(m_moreBox);
    moreRow->setContentsMargins(kSide, 8, kSide, 16);
    m_more = new QPushButton(QStringLiteral("加载更多"), m_moreBox);
    m_more->setObjectName(QStringLiteral("community-report-tasks-more"));
    OrvatTheme::applyButtonVariant(m_more, OrvatButtonVariant::Outlined);
    moreRow->addStretch(1);
    moreRow->addWidget(m_more);
    moreRow->addStretch(1);
    column->addWidget(m_moreBox);

    connect(m_card, &CommunityReportTaskCard::detailsRequested, this,
            &ReportTaskRowWidget::detailsRequested);
    connect(m_status, &OrvatListStatus::retryRequested, this, &ReportTaskRowWidget::retryRequested);
    connect(m_more, &QPushButton::clicked, this, &ReportTaskRowWidget::moreRequested);
}

void ReportTaskRowWidget::bind(const ReportTaskRow &row)
{
    m_row = row;
    // Each kind shows exactly one of the three parts. The others are hidden explicitly, because a
    // reused widget may still show the part of its previous row.
    m_cardBox->setVisible(row.kind == ReportTaskRow::Kind::item);
    m_status->setVisible(row.kind == ReportTaskRow::Kind::loading ||
                         row.kind == ReportTaskRow::Kind::message);
    m_moreBox->setVisible(row.kind == ReportTaskRow::Kind::more);
    switch (row.kind) {
    case ReportTaskRow::Kind::item:
        m_card->setCase(row.item);
        break;
    case ReportTaskRow::Kind::loading:
        m_status->showLoading();
        break;
    case ReportTaskRow::Kind::message:
        m_status->showText(row.text, row.retry);
        break;
    case ReportTaskRow::Kind::more:
        m_more->setText(row.busy ? QStringLiteral("加载中…") : QStringLiteral("加载更多"));
        // A busy footer cannot be clicked, so the same page is not requested again meanwhile.
        // Setting it both ways also re-enables a reused button.
        m_more->setEnabled(!row.busy);
        break;
    }
    // The new row may need another height, so the layout is told to ask again.
    updateGeometry();
}

int ReportTaskRowWidget::heightForWidth(int width) const
{
    switch (m_row.kind) {
    case ReportTaskRow::Kind::item:
        // The card is the one part whose height depends on the width, so its layout is measured
        // for it.
        return layoutHeightForWidth(m_cardBox->layout(), width);
    case ReportTaskRow::Kind::loading:
    case ReportTaskRow::Kind::message:
        return kStatusHeight;
    case ReportTaskRow::Kind::more:
        // The hint includes the layout's margins: a button 32 high gives 8 + 32 + 16 = 56.
        return m_moreBox->layout()->totalSizeHint().height();
    }
    return 0;
}

} // namespace orvat
