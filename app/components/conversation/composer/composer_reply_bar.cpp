/*
 * Shows whom a reply answers above one shortened line of the message. setReply() stores the
 * reference and refresh() derives the shown texts from it, again on each resize and whenever the
 * display names change. The link to the names is made inside refresh() and dropped when the parent
 * changes, because the names are looked up from the widget's place in the tree.
 */
#include "composer_reply_bar.h"

#include "app/components/common/text/orvat_label.h"
#include "app/components/friend/user_display_name_scope.h"
#include "app/constants/orvat_colors.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvat {

QString composerReplySenderName(const QObject *context, const ImReplyReference &reply)
{
    // Trimming first makes a name of nothing but spaces count as missing, so the IM id takes its
    // place.
    const QString given = reply.senderName.value_or(QString()).trimmed();
    const QString fallback = given.isEmpty() ? reply.senderImUserId : given;
    return userName(context, fallback, {.imUserId = reply.senderImUserId});
}

ComposerReplyBar::ComposerReplyBar(QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 6, 6);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new OrvatLabel(this);
    m_preview = new OrvatLabel(this);
    QPalette secondary = m_preview->palette();
    secondary.setColor(QPalette::WindowText, OrvatColors::secondaryText);
    m_preview->setPalette(secondary);
    texts->addWidget(m_title);
    texts->addWidget(m_preview);
    row->addLayout(texts, 1);
    m_cancel = new QToolButton(this);
    m_cancel->setObjectName(QStringLiteral("composer_cancel_reply"));
    m_cancel->setText(QStringLiteral("✕"));
    m_cancel->setToolTip(QStringLiteral("取消回复"));
    m_cancel->setAccessibleName(QStringLiteral("取消回复"));
    m_cancel->setAutoRaise(true);
    row->addWidget(m_cancel, 0, Qt::AlignTop);
    connect(m_cancel, &QToolButton::clicked, this, &ComposerReplyBar::cancelRequested);
}

void ComposerReplyBar::setReply(const ImReplyReference &reply)
{
    m_reply = reply;
    refresh();
}

QString ComposerReplyBar::titleText() const
{
    return QStringLiteral("回复 ") + composerReplySenderName(this, m_reply);
}

QString ComposerReplyBar::previewText() const
{
    QString line = m_reply.preview;
    // Works on a copy, so the stored reference keeps its line breaks.
    line.replace(u'\n', u' ');
    return line;
}

void ComposerReplyBar::refresh()
{
    // Connects once and then keeps that connection. If no names are found yet, for instance before
    // the bar has a parent, the next refresh tries again.
    if (!m_namesChanged) {
        if (UserDisplayNameData *names = userDisplayNameData(this))
            m_namesChanged =
                connect(names, &UserDisplayNameData::changed, this, &ComposerReplyBar::refresh);
    }
    const QString title = titleText();
    m_title->setText(title);
    const QString preview = previewText();
    // Shortened from the full preview each time, not from the text on show, so cut words can
    // return when the bar grows. The tooltip and the accessible name keep the whole line.
    m_preview->setText(m_preview->fontMetrics().elidedText(preview, Qt::ElideRight,
                                                           std::max(0, m_preview->width())));
    m_preview->setToolTip(preview);
    setAccessibleName(title + QLatin1Char(' ') + preview);
}

void ComposerReplyBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    refresh();
}

bool ComposerReplyBar::event(QEvent *event)
{
    // The resolver of shown names is found through the parent chain.
    if (event->type() == QEvent::ParentChange) {
        // Lets go of the names found through the old parent. Emptying the connection is what makes
        // the next refresh() look along the new chain; nothing is redrawn here.
        disconnect(m_namesChanged);
        m_namesChanged = {};
    }
    return QWidget::event(event);
}

} // namespace orvat
