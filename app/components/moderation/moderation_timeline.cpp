/*
 * Turns a moderation case into lines of text and shows them as a column of labels under a fixed
 * title. moderationTimelineLines() adds a line for each part of the case that is set, and
 * setCase() fits the labels to that list. The constructor goes through setCase() too, so the first
 * fill and later updates take the same path. lines() reads the texts back from the labels and
 * needs no case.
 */
#include "moderation_timeline.h"

#include "app/components/common/text/orvat_text_label.h"
#include "app/constants/orvat_text_styles.h"
#include "app/utils/moderation_time.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orvat {

QStringList moderationTimelineLines(const ModerationCase &moderationCase)
{
    QStringList lines;
    lines << QStringLiteral("已受理 ") + moderationTime(moderationCase.createdAt);
    // Each optional part is tested on its own, so a case that was decided without a submission
    // time simply skips this line.
    if (moderationCase.submittedAt)
        lines << QStringLiteral("已提交平台 ") + moderationTime(moderationCase.submittedAt);
    if (moderationCase.decidedAt)
        lines << moderationCase.statusLabel() + u' ' + moderationTime(moderationCase.decidedAt);
    if (!moderationCase.decisionReason.isEmpty())
        lines << QStringLiteral("平台说明：") + moderationCase.decisionReason;
    if (!moderationCase.ruleBasis.isEmpty())
        lines << QStringLiteral("规则依据：") + moderationCase.ruleBasis;
    // Lifting the community's hiding does not make the content public by
    // itself: it still has to pass the post's other display rules.
    if (moderationCase.status == u"rejected" && moderationCase.hidden && moderationCase.restored)
        lines << QStringLiteral("本次隐藏已撤销；内容仍需满足其他展示条件。");
    return lines;
}

ModerationTimeline::ModerationTimeline(const ModerationCase &moderationCase, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("moderation_timeline"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_title = orvatTextLabel(QStringLiteral("处理记录"), OrvatTextStyles::bodyLarge, this);
    m_title->setObjectName(QStringLiteral("moderation_timeline_title"));
    column->addWidget(m_title);
    m_lines = new QVBoxLayout;
    m_lines->setContentsMargins(0, 0, 0, 0);
    m_lines->setSpacing(4);
    column->addLayout(m_lines);
    setCase(moderationCase);
}

void ModerationTimeline::setCase(const ModerationCase &moderationCase)
{
    const QStringList texts = moderationTimelineLines(moderationCase);
    // Labels are reused by position: going from five lines to three deletes the last two, going
    // from three to five keeps three and appends two. Deleting a label also takes it out of
    // m_lines.
    while (m_lineLabels.size() > texts.size())
        delete m_lineLabels.takeLast();
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (i == m_lineLabels.size()) {
            QLabel *label = orvatTextLabel(QString(), OrvatTextStyles::bodySmall, this);
            label->setWordWrap(true);
            label->setTextInteractionFlags(Qt::TextSelectableByMouse);
            m_lines->addWidget(label);
            m_lineLabels.append(label);
        }
        m_lineLabels[i]->setText(texts[i]);
        m_lineLabels[i]->setAccessibleName(texts[i]);
    }
    // Lines may have come, gone or wrapped differently, so the parent layout has to ask for the
    // height again.
    updateGeometry();
}

QStringList ModerationTimeline::lines() const
{
    QStringList texts;
    for (const QLabel *label : m_lineLabels)
        texts << label->text();
    return texts;
}

int ModerationTimeline::heightForWidth(int width) const
{
    // The labels wrap, so a narrower width gives a taller block; the layout adds up title, lines
    // and spacing.
    return layout()->totalHeightForWidth(width);
}

} // namespace orvat
