/*
 * Holds three alternative parts, a card, a status area and a footer, and shows the one that the
 * bound row calls for. The parts are built once and their signals are passed straight on, so a
 * list can rebind the widget without reconnecting anything. bind stores the row before switching
 * parts, and heightForWidth answers from that stored row.
 */
#include "managed_comment_row_widget.h"

#include "app/components/common/image/orvat_image_spinner.h"
#include "app/components/common/paged_list/orvat_list_status.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_theme.h"
#include "app/core/widgets/layout_height.h"
#include "managed_comment_card.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvat {

namespace {
constexpr int kStatusHeight = 240;
constexpr int kSide = 16;
constexpr int kFooterHeight = 60;
} // namespace

ManagedCommentRowWidget::ManagedCommentRowWidget(QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The gaps around the card belong to this box, so hiding the box removes them together with
    // the card.
    m_cardBox = new QWidget(this);
    auto *cardMargins = new QVBoxLayout(m_cardBox);
    cardMargins->setContentsMargins(kSide, 6, kSide, 6);
    m_card = new ManagedCommentCard(m_cardBox);
    cardMargins->addWidget(m_card);
    column->addWidget(m_cardBox);

    m_status = new OrvatListStatus(QStringLiteral("managed-comments-status"),
                                   QStringLiteral("managed-comments-retry"), this);
    m_status->setFixedHeight(kStatusHeight);
    column->addWidget(m_status);

    m_moreBox = new QWidget(this);
    m_moreBox->setFixedHeight(kFooterHeight);
    auto *moreRow = new QHBoxLayout(m_moreBox);
    moreRow->setContentsMargins(kSide, 8, kSide, 12);
    m_more = new QPushButton(QStringLiteral("加载更多"), m_moreBox);
    m_more->setObjectName(QStringLiteral("managed-comments-more"));
    OrvatTheme::applyButtonVariant(m_more, OrvatButtonVariant::Text);
    m_spinner = new OrvatImageSpinner(OrvatColors::brand, 22, m_moreBox);
    m_spinner->setObjectName(QStringLiteral("managed-comments-more-spinner"));
    m_spinner->setAccessibleName(QStringLiteral("正在加载更多"));
    moreRow->addStretch(1);
    moreRow->addWidget(m_more);
    moreRow->addWidget(m_spinner);
    moreRow->addStretch(1);
    column->addWidget(m_moreBox);

    connect(m_card, &ManagedCommentCard::openRequested, this,
            &ManagedCommentRowWidget::openRequested);
    connect(m_card, &ManagedCommentCard::removeRequested, this,
            &ManagedCommentRowWidget::removeRequested);
    connect(m_status, &OrvatListStatus::retryRequested, this,
            &ManagedCommentRowWidget::retryRequested);
    connect(m_more, &QPushButton::clicked, this, &ManagedCommentRowWidget::moreRequested);
}

void ManagedCommentRowWidget::bind(const ManagedCommentRow &row)
{
    m_row = row;
    m_cardBox->setVisible(row.kind == ManagedCommentRow::Kind::item);
    // Loading and message rows share the status area, which is why two kinds make it visible.
    m_status->setVisible(row.kind == ManagedCommentRow::Kind::loading ||
                         row.kind == ManagedCommentRow::Kind::message);
    m_moreBox->setVisible(row.kind == ManagedCommentRow::Kind::more);
    // Only the part being shown is refilled. After a change of kind the hidden card still holds
    // its former row, so row() is the one to ask about the current binding.
    switch (row.kind) {
    case ManagedCommentRow::Kind::item:
        m_card->setRow(row);
        break;
    case ManagedCommentRow::Kind::loading:
        m_status->showLoading();
        break;
    case ManagedCommentRow::Kind::message:
        m_status->showText(row.text, row.retry);
        break;
    case ManagedCommentRow::Kind::more:
        // While a page loads the spinner takes the button's place, so "加载更多" cannot be clicked
        // again.
        m_more->setVisible(!row.busy);
        m_spinner->setVisible(row.busy);
        break;
    }
    updateGeometry();
}

// Goes by the row's kind and must agree with the fixed heights set in the constructor. The outer
// layout has no margins, so the card box gets the full width: at 360 the card itself is measured
// at 360 - 2 * 16 = 328.
int ManagedCommentRowWidget::heightForWidth(int width) const
{
    switch (m_row.kind) {
    case ManagedCommentRow::Kind::item:
        return layoutHeightForWidth(m_cardBox->layout(), width);
    case ManagedCommentRow::Kind::loading:
    case ManagedCommentRow::Kind::message:
        return kStatusHeight;
    case ManagedCommentRow::Kind::more:
        return kFooterHeight;
    }
    return 0;
}

} // namespace orvat
