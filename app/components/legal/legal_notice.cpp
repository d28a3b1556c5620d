/*
 * Builds the plain states of a legal page: a scrollable message with an optional retry button, and
 * a centred progress mark. A click on the button is only passed on as retryRequested, so whoever
 * shows the notice decides what loading again means.
 */
#include "legal_notice.h"

#include "app/components/common/text/orvat_label.h"
#include "app/components/startup/gate_progress_indicator.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvat {

LegalNotice::LegalNotice(const QString &text, Retry retry, QWidget *parent)
    : QScrollArea(parent)
    , m_text(text)
{
    setObjectName(QStringLiteral("legal_notice"));
    setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's size, which gives the stretches above and below room to
    // centre a short text. A text taller than the viewport scrolls instead, and since it wraps, no
    // horizontal bar is needed.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);

    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(8);
    column->addStretch();
    auto *label = new OrvatLabel(text, content);
    label->setObjectName(QStringLiteral("notice_text"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setFont(OrvatTextStyles::bodyMedium.font());
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, OrvatColors::secondaryText);
    label->setPalette(p);
    column->addWidget(label);
    // Without an offered retry m_retry stays null, so callers of retryButton() have to check it.
    if (retry == Retry::Offered) {
        m_retry = new QPushButton(QStringLiteral("重试"), content);
        m_retry->setObjectName(QStringLiteral("retry"));
        OrvatTheme::applyButtonVariant(m_retry, OrvatButtonVariant::Text);
        connect(m_retry, &QPushButton::clicked, this, &LegalNotice::retryRequested);
        column->addWidget(m_retry, 0, Qt::AlignHCenter);
    }
    column->addStretch();
    setWidget(content);
}

// The widget comes back without a parent, so the caller has to take it, as LegalDocumentBody::show
// does.
QWidget *legalLoadingView()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->addStretch();
    layout->addWidget(new GateProgressIndicator(page), 0, Qt::AlignCenter);
    layout->addStretch();
    return page;
}

} // namespace orvat
