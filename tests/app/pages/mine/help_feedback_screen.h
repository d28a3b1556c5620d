#pragma once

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

namespace orvat {
class HelpFeedbackPage;
}

namespace orvat::test {

// The images a user picks, scripted: each pick takes the next answer (a
// list, or a failure), or the user cancels. A held pick waits for release().
class ScriptedImagePicker : public QObject, public ImagePicker
{
    Q_OBJECT
public:
    QQueue<QList<PickedImage>> answers;
    int failuresToCome = 0;
    bool hold = false;
    QList<int> limits; // the limit of every pick, in order

    QCoro::Task<std::optional<PickedImage>> pickImage(ImagePickRequest request) override;
    QCoro::Task<QList<PickedImage>> pickImages(ImagePickRequest request, int limit) override;
    void release() { emit released(); }

    static PickedImage png(const QString &name, QSize size = {40, 30});

signals:
    void released();
};

// The help page in a window: a provider scope over a world like the app's
// (loopback server, in-memory keychain and preferences, the shipped legal
// release consented to, signed in as user 42 or signed out), the scripted
// image picker, the page's opener as the module root wires it, and a router
// with "/mine/help", "/group-chat/feedback", "/login", "/home" and
// "/mine/reports" (the last two plain labels).
class HelpFeedbackScreen
{
public:
    struct Options
    {
        bool signedIn = true;
        QSize size{390, 760};
        std::vector<Override> overrides;
    };

    explicit HelpFeedbackScreen(Options options);
    HelpFeedbackScreen();
    ~HelpFeedbackScreen();

    TestEngine engine;
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    FakeRestServer server{clock};
    std::shared_ptr<SecureSessionPersistence> persistence;
    std::shared_ptr<LegalRuntime> legal;
    std::shared_ptr<ScriptedImagePicker> picker = std::make_shared<ScriptedImagePicker>();
    int uploads = 0;

    ProviderContainer &container() { return *m_container; }
    Router &router() { return *m_router; }
    QWidget &window() { return *m_window; }

    // Goes to `location` and returns its new page once its diagnostics are ready.
    HelpFeedbackPage *open(const QString &location = QStringLiteral("/mine/help"));
    // The help page shown on top, a route's or a plain one's; null when none.
    HelpFeedbackPage *shownPage() const;
    QWidget *topRoutePage() const;

    // The text of the toast on screen, or empty.
    QString toast() const;
    bool waitUntil(const std::function<bool()> &done);
    void settle();
    // Lets overlay transitions (sheets, page routes) finish on the clock.
    void finishTransitions();
    // Lets the toast on screen run its time out and go.
    void outlastToast();
    // Ends the session in memory, as a sign-out does.
    void endSession();

private:
    std::unique_ptr<ProviderContainer> m_container;
    std::unique_ptr<QWidget> m_window;
    QPointer<Router> m_router;
};

// Submits `page`'s form with a click, as a user does.
void clickSubmit(HelpFeedbackPage *page);

} // namespace orvat::test
