#pragma once

#include "app/pages/report/report_target_page.h"
#include "app/services/legal/legal_runtime.h"
#include "app/services/media/image_picker.h"
#include "app/session/secure_session_persistence.h"
#include "framework/async/virtual_clock.h"
#include "framework/routing/router.h"
#include "tests/support/fake_rest_server.h"
#include "tests/support/test_engine.h"

#include <QPointer>
#include <QQueue>
#include <QWidget>
#include <functional>
#include <memory>

namespace orvat::test {

// The picker a user drives, scripted: every multiple pick is recorded with
// its request and takes the next answer (or fails, or waits for release()).
class FakeImagePicker : public QObject, public ImagePicker
{
    Q_OBJECT
public:
    struct Ask
    {
        ImagePickRequest request;
        int limit = 0;
    };
    QList<Ask> asks;
    QQueue<QList<PickedImage>> answers;
    bool fail = false;
    bool hold = false;

    QCoro::Task<std::optional<PickedImage>> pickImage(ImagePickRequest request) override;
    QCoro::Task<QList<PickedImage>> pickImages(ImagePickRequest request, int limit) override;
    void release() { emit released(); }

    // A file as the picker reports it: `bytes` (a small PNG when empty), the
    // picked name and declared type, prepared as the declared type when it
    // is one the service takes.
    static PickedImage file(const QString &name, const QString &declaredType,
                            QByteArray bytes = {});

signals:
    void released();
};

// A chat page stand-in ("/chat", a label) in a window with a provider scope
// like the app's: the loopback server (image uploads answer asset ids
// "asset-1", "asset-2", ...; "/reports" answers success), signed in as user 42,
// the fake picker, and a router with "/mine/reports".
class ReportScreen
{
public:
    explicit ReportScreen(std::vector<Override> overrides = {});
    ~ReportScreen();

    TestEngine engine;
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    FakeRestServer server{clock};
    std::shared_ptr<SecureSessionPersistence> persistence;
    std::shared_ptr<LegalRuntime> legal;
    std::shared_ptr<FakeImagePicker> picker = std::make_shared<FakeImagePicker>();

    ProviderContainer &container() { return *m_container; }
    Router &router() { return *m_router; }
    QWidget &window() { return *m_window; }
    // The page the router shows ("/chat" at first).
    QWidget *routePage() const;

    // Opens the report page over the chat; its answer lands in `result`.
    ReportTargetPage *open(ReportTarget target);
    // The report page shown, or null.
    ReportTargetPage *reportPage() const;
    std::optional<bool> result;

    // The upload requests and the report requests, in order.
    QList<RecordedRequest> uploads() const;
    QList<RecordedRequest> reports() const;

    QString toast() const;
    bool waitUntil(const std::function<bool()> &done);
    void settle();
    void finishTransitions();

private:
    std::unique_ptr<ProviderContainer> m_container;
    std::unique_ptr<QWidget> m_window;
    QPointer<Router> m_router;
};

// The target of a post report, titled "举报帖子".
ReportTarget postTarget(qint64 id = 5);

} // namespace orvat::test
