/*
 * Draws a strip with one full-width button and reports clicks on it through the used signal. The
 * owner pushes label and busy state in through set; the widget keeps no copy and decides nothing
 * itself.
 */
#include "community_discussion_bar.h"

#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"

#include <QPainter>
#include <QPushButton>

namespace orvat {

namespace {

constexpr int kPaddingX = 16;
constexpr int kPaddingY = 10;
constexpr int kButtonHeight = 44;

} // namespace

CommunityDiscussionBarWidget::CommunityDiscussionBarWidget(QWidget *parent)
    : QWidget(parent)
    , m_button(new QPushButton(this))
{
    setObjectName(QStringLiteral("community-discussion-bar"));
    m_button->setObjectName(QStringLiteral("community-discussion-button"));
    m_button->setCursor(Qt::PointingHandCursor);
    m_button->setFont(orvatFont(15, 600));
    // The 22-pixel radius is half of kButtonHeight, which gives round ends; change the two
    // together.
    m_button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none; "
                       "border-radius: 22px; padding: 0 24px; }"
                       "QPushButton:disabled { background: %2; color: %3; }"
                       "QPushButton:focus { border: 2px solid %4; }")
            .arg(OrvatColors::brand.name(), OrvatColors::outline.name(),
                 OrvatColors::secondaryText.name(), OrvatColors::brandTint.name()));
    connect(m_button, &QPushButton::clicked, this, &CommunityDiscussionBarWidget::used);
}

void CommunityDiscussionBarWidget::set(const CommunityDiscussionBar &bar, bool busy)
{
    m_button->setText(bar.label);
    m_button->setAccessibleName(bar.label);
    m_button->setAccessibleDescription(busy ? QStringLiteral("处理中") : QString());
    // Both conditions must hold: a bar that allows the action is still disabled while busy, so a
    // second click can't emit used during the work.
    m_button->setEnabled(bar.enabled() && !busy);
}

QSize CommunityDiscussionBarWidget::sizeHint() const
{
    return {360, kButtonHeight + 2 * kPaddingY};
}

void CommunityDiscussionBarWidget::resizeEvent(QResizeEvent *)
{
    // In a bar 20 pixels wide, 20 - 2 * 16 would be -12; the lower bound turns that into an empty
    // button instead of a negative width.
    m_button->setGeometry(kPaddingX, kPaddingY, std::max(0, width() - 2 * kPaddingX),
                          kButtonHeight);
}

void CommunityDiscussionBarWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), OrvatColors::surface);
    // The dividing line is drawn after the background, which would otherwise cover it.
    painter.fillRect(QRect(0, 0, width(), 1), OrvatColors::outline);
}

} // namespace orvat
