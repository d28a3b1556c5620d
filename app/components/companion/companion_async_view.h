#pragma once

#include "framework/state/async_value.h"

#include <QWidget>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>

class QPushButton;
class QVBoxLayout;

namespace orvat {

// What a reload shows while it runs.
enum class CompanionReload {
    Spinner,   // the centred progress indicator, the shown content dropped
    KeepShown, // the shown content stays until the new value arrives
};

// What the companion pages' asynchronous views share: the builder's widget for
// data, a centred progress indicator while loading (and, unless told to keep
// what is shown, while a refresh runs), and an error view of the subclass's
// with "重新加载", which calls the retry callback.
class CompanionAsyncView : public QWidget
{
public:
    enum class Showing { Loading, Data, Error };

    void setRetry(std::function<void()> retry);

    // Shows `value`. `build` makes the data's widget: `(const T &)`, or
    // `(const T &, QWidget *shown)`, which may hand back `shown` to keep it.
    // The same data object is never built twice.
    template <typename T, typename Build>
    void setValue(const AsyncValue<T> &value, Build &&build,
                  CompanionReload reload = CompanionReload::Spinner)
    {
        if (value.isLoading() && (reload == CompanionReload::Spinner || !m_content)) {
            showLoading();
            return;
        }
        if (value.isLoading())
            return; // keeps what is shown
        if (value.hasError()) {
            showError(value.error());
            return;
        }
        const T *data = value.valueOrNull();
        if (!data) {
            showLoading();
            return;
        }
        if (m_showing == Showing::Data && m_content && m_source == data)
            return;
        QWidget *built = nullptr;
        if constexpr (std::is_invocable_v<Build &, const T &, QWidget *>)
            built = build(*data, m_showing == Showing::Data ? m_content : nullptr);
        else
            built = build(*data);
        showContent(built, data);
        m_kept = std::make_shared<AsyncValue<T>>(value);
    }

    void showLoading();
    void showError(std::exception_ptr error);
    // Shows `content` (the view takes it; the content shown before goes
    // unless it is the same widget); `source` names the data it was built from.
    void showContent(QWidget *content, const void *source = nullptr);

    Showing showing() const { return m_showing; }
    QWidget *content() const { return m_showing == Showing::Data ? m_content : nullptr; }
    QPushButton *retryButton() const { return m_retry; }

protected:
    // `keyPrefix` names the spinner ("-loading") and the retry button ("-retry").
    CompanionAsyncView(const QString &keyPrefix, QWidget *parent);

    // The subclass's error view, placed once under the spinner.
    void setErrorView(QWidget *view);
    virtual void fillErrorView(std::exception_ptr error) = 0;

private:
    void clearContent();

    QVBoxLayout *m_column;
    QWidget *m_spinner;
    QPushButton *m_retry;
    QWidget *m_errorView = nullptr;
    QWidget *m_content = nullptr;
    const void *m_source = nullptr;
    // Keeps the shown data alive, so its address names it while it is shown.
    std::shared_ptr<const void> m_kept;
    Showing m_showing = Showing::Loading;
    std::function<void()> m_retryCallback;
};

} // namespace orvat
