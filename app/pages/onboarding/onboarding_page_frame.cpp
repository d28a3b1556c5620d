/*
 * Lays out the parts shared by the onboarding steps in one centred column on a white ground. The
 * constructor fills the column with header, title and subtitle; setBody and setBottom then append
 * to the same layout, so they are to be called once each and in that order. The column has no
 * outer layout: each resize places it through placeColumn.
 */
#include "onboarding_page_frame.h"

#include "app/components/common/text/orvat_label.h"
#include "app/components/onboarding/onboarding_logout_button.h"
#include "app/components/onboarding/onboarding_progress_bar.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace orvat {

namespace {

QLabel *label(const QString &text, qreal size, int weight, const QColor &color)
{
    auto *label = new OrvatLabel(text);
    label->setFont(orvatFont(size, weight));
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

} // namespace

OnboardingPageFrame::OnboardingPageFrame(ProviderContainer &container, int step,
                                         const QString &title, const QString &subtitle,
                                         QWidget *parent)
    : QWidget(parent)
{

    // A plain child without a layout around it, so its geometry comes from placeColumn alone.
    m_column = new QWidget(this);
    m_column->setObjectName(QStringLiteral("onboarding-column"));
    m_columnLayout = new QVBoxLayout(m_column);
    m_columnLayout->setContentsMargins(sidePadding, 20, sidePadding, 24);
    m_columnLayout->setSpacing(0);

    m_header = new QWidget;
    auto *header = new QHBoxLayout(m_header);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(12);
    m_progress = new OnboardingProgressBar(step);
    header->addWidget(m_progress, 0, Qt::AlignVCenter);
    header->addStretch(1);
    m_logout = new OnboardingLogoutButton(container);
    header->addWidget(m_logout, 0, Qt::AlignVCenter);
    // A fixed height keeps the title at the same place whether or not a leading control is set.
    m_header->setFixedHeight(40);
    m_columnLayout->addWidget(m_header);
    m_columnLayout->addSpacing(28);

    m_title = label(title, 28, 700, OrvatColors::text);
    m_title->setObjectName(QStringLiteral("onboarding-title"));
    m_title->setAccessibleName(title);
    m_columnLayout->addWidget(m_title);
    m_columnLayout->addSpacing(8);
    m_subtitle = label(subtitle, 15, 400, OrvatColors::secondaryText);
    m_subtitle->setObjectName(QStringLiteral("onboarding-subtitle"));
    m_columnLayout->addWidget(m_subtitle);
    m_columnLayout->addSpacing(28);
}

void OnboardingPageFrame::setLeading(QWidget *leading)
{
    // The cast holds because the constructor gives m_header a QHBoxLayout. Index 0 puts the
    // control before the progress bar.
    static_cast<QHBoxLayout *>(m_header->layout())->insertWidget(0, leading, 0, Qt::AlignVCenter);
}

void OnboardingPageFrame::setBody(QWidget *body)
{
    m_body = body;
    // The only stretch factor in the column, so spare height goes to the body and the bottom bar
    // stays at the lower edge.
    m_columnLayout->addWidget(body, 1);
}

void OnboardingPageFrame::setBottom(QWidget *bottom)
{
    m_bottom = bottom;
    m_columnLayout->addSpacing(16);
    m_columnLayout->addWidget(bottom);
}

void OnboardingPageFrame::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Qt::white);
}

void OnboardingPageFrame::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeColumn();
}

void OnboardingPageFrame::placeColumn()
{
    // A width of 800 gives a 480 column at x = 160, with 432 left inside the side padding; a width
    // of 360 gives the full 360 at x = 0.
    const int columnWidth = std::min(width(), maxColumnWidth);
    m_column->setGeometry((width() - columnWidth) / 2, 0, columnWidth, height());
}

} // namespace orvat
