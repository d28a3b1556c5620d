#include "companion_async.h"

#include "app/api/companion/companion_commands.h"
#include "app/components/common/image/orvat_image_spinner.h"
#include "app/components/common/text/orvat_text_label.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "companion_panel.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvat {

CompanionAsync::CompanionAsync(QWidget *parent)
    : QWidget(parent)
    , m_column(new QVBoxLayout(this))
    , m_spinner(new OrvatImageSpinner(OrvatColors::brand, 28))
    , m_errorLabel(orvatTextLabel(QString(), OrvatTextStyles::bodyMedium))
    , m_retry(new QPushButton(QStringLiteral("重新加载")))
{
    setObjectName(QStringLiteral("companion-async"));
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    m_spinner->setObjectName(QStringLiteral("companion-async-loading"));
    m_spinner->setAccessibleName(QStringLiteral("正在加载"));
    m_column->addWidget(m_spinner, 1, Qt::AlignCenter);

    m_errorLabel->setObjectName(QStringLiteral("companion-async-error"));
    m_errorLabel->setWordWrap(true);
    m_retry->setObjectName(QStringLiteral("companion-async-retry"));
    m_retry->setIcon(QIcon::fromTheme(QStringLiteral("view-refresh")));
    m_retry->setFlat(true);
    m_retry->setCursor(Qt::PointingHandCursor);
    connect(m_retry, &QPushButton::clicked, this, [this] {
        if (m_retryCallback)
            m_retryCallback();
    });
    m_errorPanel = new CompanionPanel({m_errorLabel, m_retry});
    m_errorPanel->hide();
    m_column->addWidget(m_errorPanel, 1, Qt::AlignTop);
}

void CompanionAsync::setRetry(std::function<void()> retry)
{
    m_retryCallback = std::move(retry);
}

void CompanionAsync::clearContent()
{
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
        m_content = nullptr;
    }
    m_source = nullptr;
    m_kept.reset();
}

void CompanionAsync::showLoading()
{
    clearContent();
    m_errorPanel->hide();
    m_spinner->show();
    m_showing = Showing::Loading;
}

void CompanionAsync::showError(std::exception_ptr error)
{
    clearContent();
    m_spinner->hide();
    m_errorLabel->setText(companionErrorText(error));
    m_errorPanel->show();
    m_showing = Showing::Error;
}

void CompanionAsync::showContent(QWidget *content, const void *source)
{
    if (content != m_content)
        clearContent();
    m_spinner->hide();
    m_errorPanel->hide();
    m_source = source;
    m_showing = Showing::Data;
    if (!content || content == m_content)
        return;
    m_content = content;
    m_column->insertWidget(0, content, 1);
    content->show();
}

QString CompanionAsync::errorText() const
{
    return m_showing == Showing::Error ? m_errorLabel->text() : QString();
}

} // namespace orvat
