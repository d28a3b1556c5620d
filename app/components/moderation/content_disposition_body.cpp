/*
 * Shows one moderation case in a card and words it by its state. The free functions derive the
 * headline, the line under it and the text of an objection from a case alone. The constructor
 * builds the widgets and ends in setCase(), which later updates go through as well, so the stored
 * case, labels, timeline and accessible texts change together. The refresh button only emits a
 * signal for the owner to act on, while the objection button opens the feedback page through a
 * provider.
 */
#include "content_disposition_body.h"

#include "app/components/common/layout/outlined_card.h"
#include "app/components/common/text/orvat_text_label.h"
#include "app/components/diagnostics/help_feedback_opener.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "framework/state/provider_container.h"
#include "moderation_timeline.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvat {

namespace {

// Both conditions are needed: a case that waits for the platform while its content is still
// visible gets the ordinary status label and case number.
bool hiddenAwaitingPlatform(const ModerationCase &moderationCase)
{
    return moderationCase.status == u"platform_pending" && moderationCase.hidden;
}

} // namespace

QString dispositionHeadline(const ModerationCase &moderationCase)
{
    if (hiddenAwaitingPlatform(moderationCase))
        return QStringLiteral("内容暂时隐藏，等待平台审核");
    return moderationCase.statusLabel();
}

// Tests the same condition as dispositionHeadline(), so the two lines describe the same state.
// While that state lasts the case number is not shown; otherwise case 42 reads "处置编号：42".
QString dispositionSubline(const ModerationCase &moderationCase)
{
    if (hiddenAwaitingPlatform(moderationCase))
        return QStringLiteral("本次隐藏尚未认定违规。平台会决定是否恢复公开展示。");
    return QStringLiteral("处置编号：%1").arg(moderationCase.id);
}

QString dispositionObjectionText(const ModerationCase &moderationCase)
{
    // Each arg() fills the lowest marker left, so the calls must keep this order. For case 42
    // about comment 7 the last three lines end in 42, comment and 7; the type is put in as stored,
    // not translated.
    return QStringLiteral("内容处置异议\n处置编号：%1\n内容类型：%2\n内容编号：%3")
        .arg(moderationCase.id)
        .arg(moderationCase.targetType)
        .arg(moderationCase.targetId);
}

// The container is kept by reference and read on a later click, so it must outlive this widget.
ContentDispositionBody::ContentDispositionBody(ProviderContainer &container,
                                               const ModerationCase &moderationCase,
                                               QWidget *parent)
    : QFrame(parent)
    , m_container(container)
    , m_case(moderationCase)
{
    styleAsOutlinedCard(this, QStringLiteral("content_disposition_body"));

    m_headline = orvatTextLabel(QString(), OrvatTextStyles::titleMedium, this);
    m_headline->setObjectName(QStringLiteral("content_disposition_headline"));
    m_headline->setWordWrap(true);
    m_subline = orvatTextLabel(QString(), OrvatTextStyles::bodySmall, this);
    m_subline->setObjectName(QStringLiteral("content_disposition_subline"));
    m_subline->setWordWrap(true);
    // Lets the user select and copy the case number.
    m_subline->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_timeline = new ModerationTimeline(moderationCase, this);

    m_refresh = new QPushButton(QStringLiteral("刷新状态"), this);
    m_refresh->setObjectName(QStringLiteral("content_disposition_refresh"));
    OrvatTheme::applyButtonVariant(m_refresh, OrvatButtonVariant::Outlined);
    m_objection = new QPushButton(QStringLiteral("对处理有异议"), this);
    m_objection->setObjectName(QStringLiteral("content_disposition_objection"));
    OrvatTheme::applyButtonVariant(m_objection, OrvatButtonVariant::Text);
    connect(m_refresh, &QPushButton::clicked, this, &ContentDispositionBody::refreshRequested);
    connect(m_objection, &QPushButton::clicked, this, &ContentDispositionBody::openObjection);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    column->addWidget(m_headline);
    column->addWidget(m_subline);
    column->addWidget(m_timeline);
    column->addSpacing(4);
    column->addWidget(m_refresh);
    column->addWidget(m_objection, 0, Qt::AlignHCenter);

    // Must come after the labels and the timeline exist, since it writes to them.
    setCase(moderationCase);
}

void ContentDispositionBody::setCase(const ModerationCase &moderationCase)
{
    // openObjection() and moderationCase() read this copy, so an objection names the case on show
    // now, not the one the card was built with.
    m_case = moderationCase;
    const QString headline = dispositionHeadline(moderationCase);
    m_headline->setText(headline);
    m_subline->setText(dispositionSubline(moderationCase));
    m_timeline->setCase(moderationCase);
    setAccessibleName(headline);
    setAccessibleDescription(m_subline->text());
    // Another headline or timeline can change the height at the same width, so the parent layout
    // must measure again.
    updateGeometry();
}

int ContentDispositionBody::heightForWidth(int width) const
{
    return layout()->totalHeightForWidth(width);
}

void ContentDispositionBody::openObjection()
{
    // Looked up at each click rather than kept. If the provider holds no opener, the click does
    // nothing.
    const HelpFeedbackOpener open = m_container.read(helpFeedbackOpenerProvider);
    if (open)
        open(this, HelpFeedbackRequest{dispositionObjectionText(m_case),
                                       FeedbackType::serviceSuggestion});
}

} // namespace orvat
