#pragma once

#include "framework/state/async_value.h"

#include <QWidget>
#include <exception>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QVBoxLayout;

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

// The asynchronous view of record pages: the builder's widget for data, a
// progress indicator while loading, and on error an icon, the message (with
// its title for a missing record) and "重新加载".
class CompanionRecordAsync : public QWidget
{
public:
    enum class Showing { Loading, Data, Error };

    explicit CompanionRecordAsync(QWidget *parent = nullptr);

    void setRetry(std::function<void()> retry);

    // `build` makes the data's widget; the same data object is not built twice.
    template <typename T, typename Build> void setValue(const AsyncValue<T> &value, Build &&build)
    {
        if (value.isLoading() || (!value.hasError() && !value.hasValue())) {
            showLoading();
        } else if (value.hasError()) {
            showError(value.error());
        } else if (m_showing != Showing::Data || m_source != value.valueOrNull()) {
            showContent(build(value.value()), value.valueOrNull());
            m_kept = std::make_shared<AsyncValue<T>>(value);
        }
    }

    void showLoading();
    void showError(std::exception_ptr error);
    void showContent(QWidget *content, const void *source = nullptr);

    Showing showing() const { return m_showing; }
    QWidget *content() const { return m_showing == Showing::Data ? m_content : nullptr; }
    QString errorTitle() const;
    QString errorMessage() const;
    QPushButton *retryButton() const { return m_retry; }

private:
    void clearContent();

    QVBoxLayout *m_column;
    QWidget *m_spinner;
    QWidget *m_errorView;
    QLabel *m_errorTitle;
    QLabel *m_errorMessage;
    QPushButton *m_retry;
    QWidget *m_content = nullptr;
    const void *m_source = nullptr;
    // Keeps the shown data alive, so its address names it while it is shown.
    std::shared_ptr<const void> m_kept;
    Showing m_showing = Showing::Loading;
    std::function<void()> m_retryCallback;
};

} // namespace orvat
