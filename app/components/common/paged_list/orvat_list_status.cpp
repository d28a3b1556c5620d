/*
 * Builds one column of spinner, line and button, once, and then only switches which of them are
 * visible. The constructor ends in the loading state; showLoading() and showText() each set the
 * visibility of all three parts, so either may follow the other in any order.
 */
#include "orvat_list_status.h"

#include "app/components/common/image/orvat_image_spinner.h"
#include "app/components/common/text/orvat_label.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvat {

OrvatListStatus::OrvatListStatus(const QString &textName, const QString &retryName, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    // With the stretch of 2 at the end, a third of the spare height goes above the content: of 300
    // spare pixels, 100 lie above and 200 below.
    layout->addStretch(1);
    m_spinner = new OrvatImageSpinner(OrvatColors::brand, 28, this);
    m_spinner->setAccessibleName(QStringLiteral("正在加载"));
    layout->addWidget(m_spinner, 0, Qt::AlignHCenter);

    const OrvatTextStyle style = OrvatTextStyles::bodyMedium.withColor(OrvatColors::secondaryText);
    m_text = new OrvatLabel(this);
    m_text->setObjectName(textName);
    m_text->setFont(style.font());
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::WindowText, style.color);
    m_text->setPalette(palette);
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignHCenter);
    layout->addWidget(m_text);

    m_retry = new QPushButton(QStringLiteral("重试"), this);
    m_retry->setObjectName(retryName);
    OrvatTheme::applyButtonVariant(m_retry, OrvatButtonVariant::Outlined);
    layout->addWidget(m_retry, 0, Qt::AlignHCenter);
    layout->addStretch(2);
    connect(m_retry, &QPushButton::clicked, this, &OrvatListStatus::retryRequested);
    showLoading();
}

void OrvatListStatus::showLoading()
{
    m_spinner->setVisible(true);
    m_text->clear();
    m_text->setVisible(false);
    m_retry->setVisible(false);
}

void OrvatListStatus::showText(const QString &text, bool retry)
{
    m_spinner->setVisible(false);
    m_text->setText(text);
    m_text->setAccessibleName(text);
    m_text->setVisible(true);
    m_retry->setVisible(retry);
}

QString OrvatListStatus::text() const
{
    // isVisibleTo(this) ignores whether this widget itself is on screen, so the line can be read
    // before the status is shown or while a parent is hidden; isVisible() would be false then.
    return m_text->isVisibleTo(this) ? m_text->text() : QString();
}

} // namespace orvat
