/*
 * Switches one column between a spinner, an error view and the content. Each of the three show
 * functions puts the other two parts away, and clearContent() drops the old widget together with
 * the hold on its data. A subclass has to call setErrorView before any of them runs, as they use
 * the error view directly.
 */
#include "companion_async_view.h"

#include "app/components/common/image/orvat_image_spinner.h"
#include "app/constants/orvat_colors.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace orvat {

CompanionAsyncView::CompanionAsyncView(const QString &keyPrefix, QWidget *parent)
    : QWidget(parent)
    , m_column(new QVBoxLayout(this))
    , m_spinner(new OrvatImageSpinner(OrvatColors::brand, 28))
    , m_retry(new QPushButton(QStringLiteral("重新加载")))
{
    setObjectName(keyPrefix);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_spinner->setObjectName(keyPrefix + QStringLiteral("-loading"));
    m_spinner->setAccessibleName(QStringLiteral("正在加载"));
    m_column->addWidget(m_spinner, 1, Qt::AlignCenter);
    m_retry->setObjectName(keyPrefix + QStringLiteral("-retry"));
    connect(m_retry, &QPushButton::clicked, this, [this] {
        if (m_retryCallback)
            m_retryCallback();
    });
}

void CompanionAsyncView::setErrorView(QWidget *view)
{
    m_errorView = view;
    m_errorView->hide();
    m_column->addWidget(m_errorView, 1, Qt::AlignTop);
}

void CompanionAsyncView::setRetry(std::function<void()> retry)
{
    m_retryCallback = std::move(retry);
}

void CompanionAsyncView::clearContent()
{
    if (m_content) {
        // Hidden at once, because deleteLater() leaves the widget in place until the event loop
        // runs, and it would share the column with what comes next.
        m_content->hide();
        m_content->deleteLater();
        m_content = nullptr;
    }
    m_source = nullptr;
    // Released together with m_source: once the data is freed, another value may get the same
    // address and pass for the one shown.
    m_kept.reset();
}

void CompanionAsyncView::showLoading()
{
    clearContent();
    m_errorView->hide();
    m_spinner->show();
    m_showing = Showing::Loading;
}

void CompanionAsyncView::showError(std::exception_ptr error)
{
    clearContent();
    m_spinner->hide();
    fillErrorView(error);
    m_errorView->show();
    m_showing = Showing::Error;
}

void CompanionAsyncView::showContent(QWidget *content, const void *source)
{
    // A builder may hand back the shown widget; clearing would then delete the very content to
    // keep.
    if (content != m_content)
        clearContent();
    m_spinner->hide();
    m_errorView->hide();
    m_source = source;
    m_showing = Showing::Data;
    if (!content || content == m_content)
        return;
    m_content = content;
    m_column->insertWidget(0, content, 1);
    content->show();
}

} // namespace orvat
