/*
 * Lays out a title, a subtitle and a button once in the constructor; show() then only swaps the
 * texts and reveals the panel. An empty subtitle or action hides its widget. A press on the button
 * is passed on as actionClicked(), so the owner decides what it does.
 */
#include "messages_status_panel.h"

#include "app/components/common/text/orvat_label.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvat {

MessagesStatusPanel::MessagesStatusPanel(QWidget *parent)
    : QWidget(parent)
    , m_title(new OrvatLabel(this))
    , m_subtitle(new OrvatLabel(this))
    , m_action(new QPushButton(this))
{
    setObjectName(QStringLiteral("messages-status"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(8);
    for (QLabel *label : {m_title, m_subtitle}) {
        label->setAlignment(Qt::AlignHCenter);
        label->setWordWrap(true);
        // The texts cannot be selected, and links in them cannot be followed.
        label->setTextInteractionFlags(Qt::NoTextInteraction);
        layout->addWidget(label);
    }
    m_title->setFont(orvatFont(16, 600));
    m_subtitle->setFont(orvatFont(13));
    // A style sheet, because a palette set here did not reach the painted text.
    m_subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(OrvatColors::secondaryText.name()));
    m_action->setObjectName(QStringLiteral("messages-status-action"));
    m_action->setCursor(Qt::PointingHandCursor);
    m_action->setFont(orvatFont(14, 600));
    m_action->setStyleSheet(QStringLiteral(
        "QPushButton { background: #1E5E44; color: white; border: none; border-radius: 18px;"
        " padding: 8px 20px; } QPushButton:focus { outline: 2px solid #2C8FA3; }"));
    // Added to the layout's own spacing, to set the button further apart from the texts.
    layout->addSpacing(8);
    layout->addWidget(m_action, 0, Qt::AlignHCenter);
    // Takes the spare height below, so the content stays together at the top and is centred only
    // horizontally.
    layout->addStretch(1);
    connect(m_action, &QPushButton::clicked, this, &MessagesStatusPanel::actionClicked);
}

// May be called again while the panel is visible. Each call sets both text and visibility, so a
// button left from a failure disappears when the next call passes no action.
void MessagesStatusPanel::show(const QString &title, const QString &subtitle, const QString &action)
{
    m_title->setText(title);
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
    m_action->setText(action);
    m_action->setVisible(!action.isEmpty());
    setAccessibleName(title);
    // The parameterless QWidget::show() is private in this class, so this overload has to make the
    // panel visible itself.
    setVisible(true);
}

QString MessagesStatusPanel::title() const
{
    return m_title->text();
}

QString MessagesStatusPanel::subtitle() const
{
    return m_subtitle->text();
}

} // namespace orvat
