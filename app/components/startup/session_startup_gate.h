#pragma once

#include "framework/async/cancellation_token.h"
#include "framework/async/clock.h"
#include "framework/logging/logger.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;

namespace orvat {

class AppLifecycle;
class OrvatGateApp;

// Stands in front of an asynchronous start-up stage: runs its loader (which
// yields the widget tree of the next stage), shows a progress mark meanwhile,
// tries up to three times (pausing 500 ms, then 1000 ms), logs every attempt
// under "orvat.startup", and after the third failure shows the failure text
// with "重试". It tries again by itself when the application returns to the
// foreground. When the last failure was a format error (a stored value that
// cannot be read) and a reset action is given, "重新登录" runs it and loads
// again. Once loaded it shows the loaded tree, nothing around it, for good.
class SessionStartupGate : public QWidget
{
    Q_OBJECT
public:
    using Loader = std::function<QCoro::Task<QWidget *>()>;
    using ResetAction = std::function<QCoro::Task<>()>;

    struct Options
    {
        Loader loader;
        QString failureText;
        ResetAction reset;                 // optional
        AppLifecycle *lifecycle = nullptr; // optional: retries on resume
        std::shared_ptr<Clock> clock;      // a system clock when null
        Logger logger;
    };

    explicit SessionStartupGate(Options options, QWidget *parent = nullptr);
    ~SessionStartupGate() override;

    bool isLoading() const { return m_loading; }
    bool hasFailed() const { return m_failed; }
    bool invalidSession() const { return m_invalidSession; }
    // The loaded tree, once an attempt succeeded.
    QWidget *loadedTree() const { return m_loaded; }

    // Whether `error` is a format error: a stored value that cannot be read.
    static bool isFormatError(std::exception_ptr error);

private:
    friend struct SessionStartupGateRun;

    void load();
    void reset();
    void onLifecycle(int state);
    void adopt(QWidget *tree);
    void showProgress();
    void showFailure();

    Options m_options;
    // Cancelled with the gate: a pause between attempts ends with it.
    CancellationToken m_closing;
    OrvatGateApp *m_shell = nullptr;
    QPointer<QWidget> m_loaded;
    bool m_loading = false;
    bool m_failed = false;
    bool m_invalidSession = false;
};

} // namespace orvat
