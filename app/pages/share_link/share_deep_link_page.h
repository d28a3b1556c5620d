#pragma once

#include "framework/state/provider_container.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;
class QStackedLayout;

namespace orvat {

class OrvatSecondaryAppBar;

// The extra value of the route a share page opens; nothing reads it, the
// target pages behave as when opened from inside the app.
struct ShareDeepLinkRouteContext
{
};

// "打开分享内容": turns a share token into the page of its post, creator or
// community and replaces itself by that page. It resolves once, on the turn
// after it is built. Signed out, the token waits in the pending share link
// and the user goes to sign-in (the router brings the share route back after
// it). A failure shows "内容暂不可用" with "重试", which resolves again.
class ShareDeepLinkPage : public QWidget
{
    Q_OBJECT

public:
    ShareDeepLinkPage(ProviderContainer &container, QString shareToken, QWidget *parent = nullptr);
    ~ShareDeepLinkPage() override;

    const QString &shareToken() const { return m_shareToken; }
    OrvatSecondaryAppBar *appBar() const { return m_appBar; }
    QPushButton *retryButton() const { return m_retry; }
    // True while the failure view is shown.
    bool hasError() const { return m_hasError; }
    // Whether a resolution is on its way.
    bool isResolving() const { return m_resolving; }

    // Resolves the token and navigates; the retry action. A second call while
    // one runs does nothing.
    void resolve();

private:
    static QCoro::Task<> run(QPointer<ShareDeepLinkPage> self);
    void showError();

    ProviderContainer &m_container;
    QString m_shareToken;
    OrvatSecondaryAppBar *m_appBar = nullptr;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_loading = nullptr;
    QWidget *m_failure = nullptr;
    QLabel *m_message = nullptr;
    QPushButton *m_retry = nullptr;
    bool m_hasError = false;
    bool m_resolving = false;
};

} // namespace orvat
