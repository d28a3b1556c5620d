/*
 * Shows one row of a pooled list by switching between five kinds of content held as child widgets.
 * bind() stores the row, makes the child for its kind if this widget has not needed it before,
 * shows that child alone and places it. The list's actions are shared by pointer, and signals from
 * the card and the error block are passed on to them. Measuring and placing both read the stored
 * row, so a height asked for before bind() is that of the row bound last.
 */
#include "hall_row_widget.h"

#include "app/components/common/image/orvat_image_spinner.h"
#include "app/constants/orvat_colors.h"
#include "hall_status_blocks.h"

namespace orvat {

namespace {
constexpr int kSpinnerSide = 20;
constexpr int kSpinnerRow = 32;
} // namespace

HallRowWidget::HallRowWidget(std::shared_ptr<const HallRowActions> actions, QWidget *parent)
    : QWidget(parent)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("hall-row"));
}

HallRowWidget::~HallRowWidget() = default;

HallRankingCard *HallRowWidget::card() const
{
    // A card made for an earlier row stays as a hidden child, so the kind decides here, not the
    // pointer alone.
    return m_row.kind == HallRow::Kind::card ? m_card : nullptr;
}

HallInitialError *HallRowWidget::initialError() const
{
    return m_row.kind == HallRow::Kind::error ? m_error : nullptr;
}

HallCentredText *HallRowWidget::emptyText() const
{
    return m_row.kind == HallRow::Kind::empty ? m_empty : nullptr;
}

void HallRowWidget::bind(const HallRow &row)
{
    // The row is stored first because content() and place() below read m_row, not the argument.
    m_row = row;
    switch (row.kind) {
    case HallRow::Kind::card:
        if (!m_card) {
            m_card = new HallRankingCard(this);
            // The lambdas hold their own share of the actions, so they do not go through this
            // widget's members. Each function is tested when the signal comes, because calling an
            // empty std::function throws.
            const std::shared_ptr<const HallRowActions> actions = m_actions;
            connect(m_card, &HallRankingCard::openCreator, this, [actions](qint64 id) {
                if (actions->openCreator)
                    actions->openCreator(id);
            });
            connect(m_card, &HallRankingCard::openPost, this, [actions](qint64 id) {
                if (actions->openPost)
                    actions->openPost(id);
            });
            connect(m_card, &HallRankingCard::followRequested, this, [actions](qint64 id) {
                if (actions->follow)
                    actions->follow(id);
            });
        }
        m_card->bind(row.card);
        break;
    case HallRow::Kind::skeleton:
        if (!m_skeleton)
            m_skeleton = new HallRankingSkeleton(this);
        break;
    case HallRow::Kind::error:
        if (!m_error) {
            m_error = new HallInitialError(this);
            const std::shared_ptr<const HallRowActions> actions = m_actions;
            connect(m_error, &HallInitialError::retry, this, [actions] {
                if (actions->retry)
                    actions->retry();
            });
        }
        break;
    case HallRow::Kind::empty:
        if (!m_empty) {
            m_empty = new HallCentredText(HallCentredText::Look::empty, this);
            m_empty->setText(QStringLiteral("暂无符合条件的创作者"));
        }
        break;
    case HallRow::Kind::loadingMore:
        if (!m_spinner) {
            m_spinner = new OrvatImageSpinner(OrvatColors::brand, kSpinnerSide, this);
            m_spinner->setAccessibleName(QStringLiteral("正在加载更多"));
        }
        break;
    }
    showOnly(content());
    place();
}

QWidget *HallRowWidget::content() const
{
    switch (m_row.kind) {
    case HallRow::Kind::card:
        return m_card;
    case HallRow::Kind::skeleton:
        return m_skeleton;
    case HallRow::Kind::error:
        return m_error;
    case HallRow::Kind::empty:
        return m_empty;
    case HallRow::Kind::loadingMore:
        return m_spinner;
    }
    return nullptr;
}

void HallRowWidget::showOnly(QWidget *shown)
{
    // Kinds not needed so far are still null and are skipped; hiding the others keeps a recycled
    // row from showing two contents at once.
    for (QWidget *part : {static_cast<QWidget *>(m_card), static_cast<QWidget *>(m_skeleton),
                          static_cast<QWidget *>(m_error), static_cast<QWidget *>(m_empty),
                          static_cast<QWidget *>(m_spinner)}) {
        if (part)
            part->setVisible(part == shown);
    }
}

int HallRowWidget::heightForWidth(int width) const
{
    // The card is measured at the width place() will give it: 390 less 16 on both sides is 358.
    const int inner = std::max(0, width - 2 * sideMargin);
    int body = 0;
    switch (m_row.kind) {
    case HallRow::Kind::card:
        body = m_card ? m_card->heightForWidth(inner) : 0;
        break;
    case HallRow::Kind::skeleton:
        body = HallRankingSkeleton::cardHeight + HallRankingSkeleton::marginBelow;
        break;
    case HallRow::Kind::error:
        body = std::max(m_row.fillHeight, m_error ? m_error->sizeHint().height() : 0);
        break;
    case HallRow::Kind::empty:
        // The full width is passed because HallCentredText takes its own 16 off both sides.
        body = std::max(m_row.fillHeight, m_empty ? m_empty->heightForWidth(width) : 0);
        break;
    case HallRow::Kind::loadingMore:
        body = kSpinnerRow;
        break;
    }
    return m_row.top + body + m_row.bottom;
}

QSize HallRowWidget::sizeHint() const
{
    const int width = this->width() > 0 ? this->width() : 390;
    return {width, heightForWidth(width)};
}

void HallRowWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void HallRowWidget::place()
{
    QWidget *shown = content();
    if (!shown)
        return;
    // Before a layout has given the row its height, height() may be less than the two gaps, so the
    // body is held at zero.
    const QRect body(0, m_row.top, width(), std::max(0, height() - m_row.top - m_row.bottom));
    switch (m_row.kind) {
    case HallRow::Kind::card:
    case HallRow::Kind::skeleton:
        shown->setGeometry(body.adjusted(sideMargin, 0, -sideMargin, 0));
        break;
    case HallRow::Kind::loadingMore:
        // A row 390 wide and 68 high, with 8 above and 28 below, has a body 32 high from y 8; the
        // spinner then stands at x 185, y 14.
        shown->setGeometry((width() - kSpinnerSide) / 2,
                           body.top() + (body.height() - kSpinnerSide) / 2, kSpinnerSide,
                           kSpinnerSide);
        break;
    default:
        shown->setGeometry(body);
        break;
    }
}

} // namespace orvat
