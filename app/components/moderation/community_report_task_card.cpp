/*
 * Draws one report case as a rounded card and reports a click on its button with the case's id.
 * The constructor lays out empty labels; setCase() stores a copy of the case and fills them, and
 * may be called again to show another one. headline() and reasonLine() work out the texts that
 * need a fallback. The height comes from the layout at a given width, while paintEvent() draws the
 * background and border behind the labels.
 */
#include "community_report_task_card.h"

#include "app/components/common/text/orvat_text_label.h"
#include "app/components/post/post_card_text.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "app/models/community/community_moderation_reason.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvat {

namespace {

constexpr int kRadius = 12;
constexpr int kPadding = 16;
const OrvatTextStyle statusStyle{12, 600, OrvatColors::brand};
const OrvatTextStyle headlineStyle{16, 600, OrvatColors::text};
const OrvatTextStyle previewStyle{14, 400, OrvatColors::secondaryText};
const OrvatTextStyle reasonStyle{13, 400, OrvatColors::text};

} // namespace

CommunityReportTaskCard::CommunityReportTaskCard(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("community-report-task-card"));
    // paintEvent() fills only the rounded shape, so the corners outside it have to show what lies
    // behind the card.
    setAttribute(Qt::WA_TranslucentBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, 14, kPadding, 12);
    column->setSpacing(6);

    m_status = orvatTextLabel(QString(), statusStyle, this);
    m_status->setObjectName(QStringLiteral("community-report-task-status"));
    column->addWidget(m_status);
    m_headline = new PostCardText(headlineStyle, 2, this);
    m_headline->setObjectName(QStringLiteral("community-report-task-headline"));
    column->addWidget(m_headline);
    m_preview = new PostCardText(previewStyle, 3, this);
    m_preview->setObjectName(QStringLiteral("community-report-task-preview"));
    column->addWidget(m_preview);

    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 2, 0, 0);
    bottom->setSpacing(12);
    m_reason = orvatTextLabel(QString(), reasonStyle, this);
    m_reason->setObjectName(QStringLiteral("community-report-task-reason"));
    // The reason takes the spare width, and the button keeps its own size at the right.
    bottom->addWidget(m_reason, 1);
    m_details = new QPushButton(QStringLiteral("查看详情"), this);
    m_details->setObjectName(QStringLiteral("community-report-task-details"));
    OrvatTheme::applyButtonVariant(m_details, OrvatButtonVariant::Outlined);
    m_details->setCursor(Qt::PointingHandCursor);
    bottom->addWidget(m_details, 0, Qt::AlignVCenter);
    column->addLayout(bottom);

    // The id is read at the time of the click, so after another setCase() the signal carries the
    // new case's id.
    connect(m_details, &QPushButton::clicked, this, [this] { emit detailsRequested(m_case.id); });
}

// Only an empty title falls back to the type's wording; a title made of spaces is still used as it
// is.
QString CommunityReportTaskCard::headline(const ModerationCase &moderationCase)
{
    if (!moderationCase.title.isEmpty())
        return moderationCase.title;
    return moderationCase.targetType == u"comment" ? QStringLiteral("评论举报")
                                                   : QStringLiteral("帖子举报");
}

QString CommunityReportTaskCard::reasonLine(const ModerationCase &moderationCase)
{
    // The label lookup returns an optional, so a code it does not know ends in the fallback text
    // instead of an empty reason.
    return QStringLiteral("举报原因：") + communityModerationReasonLabel(moderationCase.reasonCode)
                                              .value_or(QStringLiteral("待平台判断"));
}

void CommunityReportTaskCard::setCase(const ModerationCase &moderationCase)
{
    m_case = moderationCase;
    m_status->setText(moderationCase.statusLabel());
    const QString title = headline(moderationCase);
    m_headline->setText(title);
    m_headline->setAccessibleName(title);
    m_preview->setText(moderationCase.contentPreview);
    m_preview->setAccessibleName(moderationCase.contentPreview);
    // A hidden label is left out by the layout together with its spacing, so a case without a
    // preview gets a shorter card with no gap.
    m_preview->setVisible(!moderationCase.contentPreview.isEmpty());
    m_reason->setText(reasonLine(moderationCase));
    // The button reads the same on each card; the title as its description tells a screen reader
    // which case it opens.
    m_details->setAccessibleDescription(title);
    setAccessibleName(title);
    // The new texts may wrap to another height, so the parent layout has to ask for the size
    // again.
    updateGeometry();
}

int CommunityReportTaskCard::heightForWidth(int width) const
{
    // The layout's margins are included: at a width of 300 the texts get 300 - 2 * 16 = 268.
    return layout()->totalHeightForWidth(width);
}

void CommunityReportTaskCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The one-pixel pen is centred on the path, so the half-pixel inset puts the border on whole
    // pixels. In a card 100 wide the path runs from 0.5 to 99.5 and the stroke covers 0 to 1 and
    // 99 to 100; without the inset its outer half would be clipped.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    painter.fillPath(path, OrvatColors::surface);
    painter.setPen(QPen(OrvatColors::outline, 1));
    painter.drawPath(path);
}

} // namespace orvat
