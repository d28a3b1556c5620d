#pragma once

#include "app/components/companion/companion_async_view.h"

#include <QString>
#include <exception>

class QLabel;

namespace orvat {

// How a record page names a failure.
struct CompanionRecordErrorText
{
    bool missing = false; // the record is gone or not this account's
    QString title;        // set only for a missing record
    QString message;
};
// Status 403 or 404, or code 40301 or 40401: "记录不存在或无权查看" with its
// hint; otherwise the channel text for 50304, an ApiException's message, or
// the general text.
CompanionRecordErrorText companionRecordErrorText(std::exception_ptr error);

// The asynchronous view of record pages; on error an icon, the message (with
// its title for a missing record) and "重新加载".
class CompanionRecordAsync : public CompanionAsyncView
{
public:
    explicit CompanionRecordAsync(QWidget *parent = nullptr);

    QString errorTitle() const;
    QString errorMessage() const;

private:
    void fillErrorView(std::exception_ptr error) override;

    QLabel *m_errorTitle;
    QLabel *m_errorMessage;
};

} // namespace orvat
