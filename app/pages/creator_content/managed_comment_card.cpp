/*
 * Builds one card widget and refills it for whichever row it is given, so a single card can stand
 * for many items in turn. The constructor lays out the labels and the two buttons once; setRow
 * then copies the row, writes the texts and decides which parts show. The buttons read the stored
 * row when clicked, so they report the item bound last. The post line is cut to the card's width
 * on a new row and again on a resize.
 */
#include "managed_comment_card.h"

#include "app/components/common/text/orvat_label.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "app/utils/moderation_time.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvat {

namespace {

constexpr int kRadius = 12;
constexpr int kPadding = 14;
const OrvatTextStyle authorStyle{14, 600, OrvatColors::text};
const OrvatTextStyle timeStyle{12, 400, OrvatColors::secondaryText};
const OrvatTextStyle bodyStyle{14, 400, OrvatColors::text};
const OrvatTextStyle noticeStyle{14, 400, OrvatColors::secondaryText};
const OrvatTextStyle metaStyle{12, 400, OrvatColors::secondaryText};
const OrvatTextStyle processedStyle{12, 400, OrvatColors::destructive};

QLabel *plainLabel(const OrvatTextStyle &style, const char *name, QWidget *parent)
{
    auto *label = new OrvatLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
    return label;
}

// Restyles an existing label; the palette is copied first so that its other roles stay as they
// were.
void applyTextStyle(QLabel *label, const OrvatTextStyle &style)
{
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
}

} // namespace

ManagedCommentCard::ManagedCommentCard(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("managed-comment-card"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, 12, kPadding, 12);
    column->setSpacing(6);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    m_author = plainLabel(authorStyle, "managed-comment-author", this);
    m_author->setWordWrap(false);
    // Ignored drops the name's own width from the layout, and the stretch of 1 below gives it what
    // the time leaves over. A long name therefore cannot widen the card.
    m_author->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    header->addWidget(m_author, 1);
    m_time = plainLabel(timeStyle, "managed-comment-time", this);
    m_time->setWordWrap(false);
    header->addWidget(m_time, 0, Qt::AlignRight | Qt::AlignVCenter);
    column->addLayout(header);

    m_body = plainLabel(bodyStyle, "managed-comment-body", this);
    column->addWidget(m_body);
    m_reply = plainLabel(metaStyle, "managed-comment-reply", this);
    m_reply->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 6px; "
                                          "padding: 6px 8px; }")
                               .arg(OrvatColors::pageBackground.name()));
    column->addWidget(m_reply);
    m_source = plainLabel(metaStyle, "managed-comment-source", this);
    column->addWidget(m_source);
    m_post = plainLabel(metaStyle, "managed-comment-post", this);
    m_post->setWordWrap(false);
    // One line: the text is elided to the width, never widening the card.
    m_post->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(m_post);
    m_processed = plainLabel(processedStyle, "managed-comment-processed", this);
    column->addWidget(m_processed);

    auto *actions = new QHBoxLayout;
    actions->setContentsMargins(0, 4, 0, 0);
    actions->setSpacing(10);
    actions->addStretch(1);
    m_open = new QPushButton(QStringLiteral("查看原帖"), this);
    m_open->setObjectName(QStringLiteral("managed-comment-open"));
    OrvatTheme::applyButtonVariant(m_open, OrvatButtonVariant::Outlined);
    actions->addWidget(m_open);
    m_action = new QPushButton(this);
    m_action->setObjectName(QStringLiteral("managed-comment-action"));
    OrvatTheme::applyButtonVariant(m_action, OrvatButtonVariant::Outlined);
    QPalette danger = m_action->palette();
    danger.setColor(QPalette::ButtonText, OrvatColors::destructive);
    m_action->setPalette(danger);
    actions->addWidget(m_action);
    column->addLayout(actions);

    // The item goes out as a reference into m_row, which the next setRow overwrites, so a receiver
    // that works on after the signal needs its own copy.
    connect(m_open, &QPushButton::clicked, this, [this] { emit openRequested(m_row.item); });
    connect(m_action, &QPushButton::clicked, this,
            [this] { emit removeRequested(m_row.item, m_row.own); });
}

// Deletion is tested before content: with the label "帖子" a deleted item gives "系统提示：帖子已停止展示" even
// if its content is still there. A live item with absent or blank content gives "帖子不可用"; other
// content is returned untrimmed.
QString ManagedCommentCard::bodyText(const ManagedComment &item, const QString &label)
{
    if (item.deleted)
        return QStringLiteral("系统提示：") + label + QStringLiteral("已停止展示");
    if (!item.content || item.content->trimmed().isEmpty())
        return label + QStringLiteral("不可用");
    return *item.content;
}

// Gives two lines: who and when, then why. With a reason label R and a note N the second line
// reads "R：N"; a blank note leaves just R.
QString ManagedCommentCard::processedText(const ManagedComment &item)
{
    QString reason = managedReasonLabel(item.deleteReasonCode);
    if (item.deleteReasonNote && !item.deleteReasonNote->trimmed().isEmpty())
        reason += QStringLiteral("：") + *item.deleteReasonNote;
    return item.actorName + QStringLiteral(" · ") + moderationTime(item.deletedAt) +
           QLatin1Char('\n') + reason;
}

void ManagedCommentCard::setRow(const ManagedCommentRow &row)
{
    m_row = row;
    const ManagedComment &item = row.item;
    // Lets tools that see only widgets (the end-to-end roads) tell cards apart.
    setProperty("managedItemId", item.id);
    m_author->setText(item.authorName);
    m_time->setText(moderationTime(item.createdAt));
    m_time->setVisible(item.createdAt.has_value());
    m_body->setText(bodyText(item, row.label));
    applyTextStyle(m_body, item.deleted || !item.content ? noticeStyle : bodyStyle);
    // A quote needs a live item and a reply that is not blank. Otherwise the label is hidden, so
    // its padded background leaves no empty box.
    const bool quoted =
        !item.deleted && item.replyContent && !item.replyContent->trimmed().isEmpty();
    m_reply->setText(quoted ? QStringLiteral("回复：") + *item.replyContent : QString());
    m_reply->setVisible(quoted);
    m_source->setText(QStringLiteral("来自 ") + item.communityName);
    const QString postLine =
        item.isPost() ? item.postTitle : QStringLiteral("关联帖子：") + item.postTitle;
    // The accessible name keeps the uncut line, and elidePostLine reads it back from there, so it
    // has to be set before that call.
    m_post->setAccessibleName(postLine);
    elidePostLine();
    m_processed->setText(item.deleted ? processedText(item) : QString());
    m_processed->setVisible(item.deleted);

    // A deleted post turns the button off, while a deleted comment leaves it on, since the flag
    // says nothing about the post the comment belongs to.
    const bool stopped = item.isPost() && item.deleted;
    m_open->setText(stopped ? QStringLiteral("已停止展示") : QStringLiteral("查看原帖"));
    m_open->setEnabled(!stopped);
    m_action->setVisible(!item.deleted);
    m_action->setText(row.own ? QStringLiteral("删除") : QStringLiteral("违规处理"));
    m_action->setEnabled(row.actionEnabled);
    m_open->setAccessibleDescription(item.authorName);
    m_action->setAccessibleDescription(item.authorName);
    setAccessibleName(item.authorName + QLatin1Char(' ') + m_body->text());
    // The new texts may wrap to another number of lines, so the parent layout has to ask for the
    // height again.
    updateGeometry();
}

// Cuts from the full line, not from the label's current text, so a card that grows wider gets its
// lost characters back. A width of 360 leaves 360 - 2 * 14 = 332 pixels for the text; a width of
// 50 would leave 22 and is raised to 40.
void ManagedCommentCard::elidePostLine()
{
    const QString full = m_post->accessibleName();
    m_post->setText(
        m_post->fontMetrics().elidedText(full, Qt::ElideRight, qMax(40, width() - 2 * kPadding)));
}

void ManagedCommentCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    elidePostLine();
}

int ManagedCommentCard::heightForWidth(int width) const
{
    return layout()->totalHeightForWidth(width);
}

void ManagedCommentCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset centres the 1-pixel outline inside the widget, so its outer half is not
    // clipped at the edges.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    painter.fillPath(path, OrvatColors::surface);
    painter.setPen(QPen(OrvatColors::outline, 1));
    painter.drawPath(path);
}

} // namespace orvat
