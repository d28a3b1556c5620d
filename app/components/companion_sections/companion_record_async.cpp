/*
 * Shows why a record page failed to load, treating a missing or forbidden record apart from other
 * failures. companionRecordErrorText sorts the exception into a small struct, and
 * CompanionRecordAsync, a CompanionAsyncView, builds its error view once and refills the labels
 * from that struct in fillErrorView.
 */
#include "companion_record_async.h"

#include "app/api/companion/companion_commands.h"
#include "app/components/common/detail/orvat_status_glyphs.h"
#include "app/components/common/text/orvat_text_label.h"
#include "app/components/companion/companion_button_look.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/core/errors/api_exception.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvat {

namespace {

// The warning sign above the message. An inset of 4 on each side of the 40 by 40 widget leaves 32
// by 32 for the glyph.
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

// Rethrowing is the way to learn the type behind an exception_ptr. A null pointer is not rethrown,
// as that would be undefined behaviour, and goes on to the general text.
CompanionRecordErrorText companionRecordErrorText(std::exception_ptr error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const ApiException &e) {
        const std::optional<int> status = e.statusCode();
        const std::optional<qint64> code = e.code();
        // Either the HTTP status or the service code is enough: code 40401 counts as missing even
        // if no status is set. Absent and forbidden records share one wording, so the reader
        // cannot tell which applies.
        if ((status && (*status == 403 || *status == 404)) ||
            (code && (*code == 40301 || *code == 40401)))
            return {true, QStringLiteral("记录不存在或无权查看"),
                    QStringLiteral("请返回记录列表，确认当前账号是否拥有这条记录。")};
    } catch (...) {
        // Not a service answer: the general text below stands.
    }
    // The empty title is the signal for fillErrorView to hide the title label.
    return {false, QString(), companionErrorText(error)};
}

CompanionRecordAsync::CompanionRecordAsync(QWidget *parent)
    : CompanionAsyncView(QStringLiteral("companion-record-async"), parent)
    , m_errorTitle(orvatTextLabel(QString(), OrvatTextStyles::titleMedium))
    , m_errorMessage(orvatTextLabel(QString(), OrvatTextStyles::bodyMedium))
{
    m_errorTitle->setObjectName(QStringLiteral("companion-record-error-title"));
    m_errorTitle->setAlignment(Qt::AlignCenter);
    m_errorTitle->setWordWrap(true);
    m_errorMessage->setObjectName(QStringLiteral("companion-record-error-message"));
    m_errorMessage->setAlignment(Qt::AlignCenter);
    m_errorMessage->setWordWrap(true);
    // The retry button comes from the base class; here it is styled and moved into this view's own
    // column.
    styleCompanionButton(retryButton(), CompanionButtonLook::Outlined);
    auto *errorView = new QWidget;
    auto *errorColumn = new QVBoxLayout(errorView);
    errorColumn->setContentsMargins(24, 32, 24, 32);
    errorColumn->setSpacing(10);
    errorColumn->addWidget(new ErrorMark, 0, Qt::AlignHCenter);
    errorColumn->addWidget(m_errorTitle);
    errorColumn->addWidget(m_errorMessage);
    errorColumn->addWidget(retryButton(), 0, Qt::AlignHCenter);
    setErrorView(errorView);
}

// Sets both labels on each failure, so a title from an earlier missing record does not linger over
// a later general error. The hidden title takes no space in the column.
void CompanionRecordAsync::fillErrorView(std::exception_ptr error)
{
    const CompanionRecordErrorText text = companionRecordErrorText(error);
    m_errorTitle->setText(text.title);
    m_errorTitle->setVisible(!text.title.isEmpty());
    m_errorMessage->setText(text.message);
}

// The labels keep the last failure's text after the view moves on, so the text is returned only
// while the error is showing.
QString CompanionRecordAsync::errorTitle() const
{
    return showing() == Showing::Error ? m_errorTitle->text() : QString();
}

QString CompanionRecordAsync::errorMessage() const
{
    return showing() == Showing::Error ? m_errorMessage->text() : QString();
}

} // namespace orvat
