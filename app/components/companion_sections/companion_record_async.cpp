#include "companion_record_async.h"

#include "app/api/companion/companion_commands.h"
#include "app/components/common/detail/orvat_status_glyphs.h"
#include "app/components/common/image/orvat_image_spinner.h"
#include "app/components/common/text/orvat_text_label.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/core/errors/api_exception.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvat {

namespace {

class ErrorMark : public QWidget
{
public:
    ErrorMark()
    {
        setFixedSize(40, 40);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintOrvatStatusGlyph(painter, OrvatStatusGlyph::Warning,
                              QRectF(rect()).adjusted(4, 4, -4, -4), OrvatColors::secondaryText,
                              2.2);
    }
};

} // namespace

CompanionRecordErrorText companionRecordErrorText(std::exception_ptr error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const ApiException &e) {
        const std::optional<int> status = e.statusCode();
        const std::optional<qint64> code = e.code();
        if ((status && (*status == 403 || *status == 404)) ||
            (code && (*code == 40301 || *code == 40401)))
            return {true, QStringLiteral("记录不存在或无权查看"),
                    QStringLiteral("请返回记录列表，确认当前账号是否拥有这条记录。")};
    } catch (...) {
    }
    return {false, QString(), companionErrorText(error)};
}

CompanionRecordAsync::CompanionRecordAsync(QWidget *parent)
    : QWidget(parent)
    , m_column(new QVBoxLayout(this))
    , m_spinner(new OrvatImageSpinner(OrvatColors::brand, 28))
    , m_errorView(new QWidget)
    , m_errorTitle(orvatTextLabel(QString(), OrvatTextStyles::titleMedium))
    , m_errorMessage(orvatTextLabel(QString(), OrvatTextStyles::bodyMedium))
    , m_retry(new QPushButton(QStringLiteral("重新加载")))
{
    setObjectName(QStringLiteral("companion-record-async"));
    m_column->setContentsMargins(0, 0, 0, 0);
    m_spinner->setAccessibleName(QStringLiteral("正在加载"));
    m_column->addWidget(m_spinner, 1, Qt::AlignCenter);

    m_errorTitle->setObjectName(QStringLiteral("companion-record-error-title"));
    m_errorTitle->setAlignment(Qt::AlignCenter);
    m_errorTitle->setWordWrap(true);
    m_errorMessage->setObjectName(QStringLiteral("companion-record-error-message"));
    m_errorMessage->setAlignment(Qt::AlignCenter);
    m_errorMessage->setWordWrap(true);
    m_retry->setObjectName(QStringLiteral("companion-record-retry"));
    m_retry->setCursor(Qt::PointingHandCursor);
    connect(m_retry, &QPushButton::clicked, this, [this] {
        if (m_retryCallback)
            m_retryCallback();
    });
    auto *errorColumn = new QVBoxLayout(m_errorView);
    errorColumn->setContentsMargins(24, 32, 24, 32);
    errorColumn->setSpacing(10);
    errorColumn->addWidget(new ErrorMark, 0, Qt::AlignHCenter);
    errorColumn->addWidget(m_errorTitle);
    errorColumn->addWidget(m_errorMessage);
    errorColumn->addWidget(m_retry, 0, Qt::AlignHCenter);
    m_errorView->hide();
    m_column->addWidget(m_errorView, 1, Qt::AlignTop);
}

void CompanionRecordAsync::setRetry(std::function<void()> retry)
{
    m_retryCallback = std::move(retry);
}

void CompanionRecordAsync::clearContent()
{
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
        m_content = nullptr;
    }
    m_source = nullptr;
    m_kept.reset();
}

void CompanionRecordAsync::showLoading()
{
    clearContent();
    m_errorView->hide();
    m_spinner->show();
    m_showing = Showing::Loading;
}

void CompanionRecordAsync::showError(std::exception_ptr error)
{
    clearContent();
    m_spinner->hide();
    const CompanionRecordErrorText text = companionRecordErrorText(error);
    m_errorTitle->setText(text.title);
    m_errorTitle->setVisible(!text.title.isEmpty());
    m_errorMessage->setText(text.message);
    m_errorView->show();
    m_showing = Showing::Error;
}

void CompanionRecordAsync::showContent(QWidget *content, const void *source)
{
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

QString CompanionRecordAsync::errorTitle() const
{
    return m_showing == Showing::Error ? m_errorTitle->text() : QString();
}

QString CompanionRecordAsync::errorMessage() const
{
    return m_showing == Showing::Error ? m_errorMessage->text() : QString();
}

} // namespace orvat
