// The replacement detail page of the client against the stand-in, signed in
// as 小周 (13800000004): the seeded offer is accepted on the page, the buyer
// accepts and asks for the handover code through REST, and the code typed
// into the page hands the running order over.
#include "app/api/client/network_client_provider.h"
#include "app/components/common/buttons/orvat_icon_button.h"
#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/companion/companion_text_dialog.h"
#include "app/components/companion_sections/companion_record_async.h"
#include "app/core/platform/platform_providers.h"
#include "app/pages/companion/replacements/companion_replacement_detail_page.h"
#include "app/session/memory_session_persistence.h"
#include "app/session/session_store.h"
#include "engine/app_lifecycle.h"
#include "framework/routing/overlay_layer.h"
#include "framework/widgets/provider_scope.h"
#include "tests/standin/standin_social_fixture.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

const QString kV1 = QStringLiteral("/api/v1/companion");
const QString kXiaoZhou = QStringLiteral("13800000004");

class StandinCompanionReplacementPage : public StandinSocial
{
protected:
    TestEngine engine;
    // The window's providers hold a pointer to this object, so it has to outlive `window`;
    // TearDown() takes the window down first.
    AppLifecycle lifecycle;
    std::unique_ptr<QWidget> window;
    // Owned by the widget tree below `window`, so it must not be used once the window has been
    // reset.
    CompanionReplacementDetailPage *page = nullptr;

    void TearDown() override
    {
        // The window goes while the engine and the lifecycle object it refers to still exist; the
        // events left over from its widgets are run right after.
        window.reset();
        drainEvents();
    }

    void show(const QString &phone, const QString &replacementId)
    {
        // Signs in over HTTP and hands the resulting tokens to the client as its starting session,
        // so the page opens signed in without the login screens.
        const SignedIn session = signIn(phone);
        const AuthTokenSnapshot tokens{
            session.accessToken, session.refreshToken,
            QString::fromStdString(session.data["next_step"].get<std::string>()), session.userId};
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto *scope = new ProviderScope(std::vector<Override>{
            engineMessengerProvider.overrideWithValue(engine.messenger()),
            platformLogProvider.overrideWithValue(engine.host().log()),
            clockProvider.overrideWithValue(std::static_pointer_cast<Clock>(clock)),
            appLifecycleProvider.overrideWithValue(&lifecycle),
            apiBaseUrlProvider.overrideWithValue(server->apiBaseUrl()),
            sessionPersistenceProvider.overrideWithValue(
                std::shared_ptr<SessionPersistence>(std::make_shared<MemorySessionPersistence>())),
            initialAuthTokensProvider.overrideWithValue(std::optional<AuthTokenSnapshot>(tokens)),
        });
        layout->addWidget(scope);
        auto *root = new QWidget;
        auto *rootLayout = new QVBoxLayout(root);
        rootLayout->setContentsMargins(0, 0, 0, 0);
        new OverlayLayer(root);
        // The page takes its providers from the scope's container, so the scope has to exist
        // before it.
        page = new CompanionReplacementDetailPage(scope->container(), replacementId);
        rootLayout->addWidget(page);
        scope->setChild(root);
        window->resize(420, 900);
        // Showing the window is needed, not cosmetic: status() and visible() ignore widgets that
        // are not visible.
        window->show();
        // Waits until the offer has been loaded, so a test may click at once after show().
        // ASSERT_TRUE requires a function that returns void.
        ASSERT_TRUE(runUntil([this] { return status() == QStringLiteral("等待双方确认"); }));
    }

    // A missing or hidden label gives an empty string, so a wait for a certain text simply goes on
    // until the label is shown.
    QString status() const
    {
        auto *label = window->findChild<QLabel *>(QStringLiteral("companion-replacement-status"));
        return label && label->isVisible() ? label->text() : QString();
    }
    template <typename T> T *visible() const
    {
        const auto all = window->findChildren<T *>();
        // Goes through the children backwards, so that of two visible matches the one found last
        // is taken, for instance the dialog added after another.
        for (auto it = all.crbegin(); it != all.crend(); ++it)
            if ((*it)->isVisible())
                return *it;
        return nullptr;
    }
    // Returns nullptr both when no dialog is open and when it has no such button, which lets one
    // expression serve as the wait condition and as the click target.
    QAbstractButton *dialogAction(const QString &label) const
    {
        OrvatAlertDialog *dialog = visible<OrvatAlertDialog>();
        if (!dialog)
            return nullptr;
        for (QWidget *action : dialog->actions()) {
            auto *button = qobject_cast<QAbstractButton *>(action);
            if (button && button->text() == label)
                return button;
        }
        return nullptr;
    }
    // For the buyer's steps, which happen outside the page; each call carries a new key.
    HttpResult post(const QString &phone, const QString &path, const json &body)
    {
        return call(phone, {"POST", kV1 + path, body, newKey(), {}, {}});
    }
};

TEST_F(StandinCompanionReplacementPage, XiaoZhouAcceptsTheSeededOfferAndTakesOverWithTheBuyersCode)
{
    // The seeded offer is looked up rather than named by a fixed id, and its booking id is kept
    // for the code request and the final check.
    const json seeded =
        get(kXiaoZhou, kV1 + QStringLiteral("/provider/replacement-offers")).data()["items"][0];
    const QString id = QString::fromStdString(seeded["id"].get<std::string>());
    const QString bookingId = QString::fromStdString(seeded["booking_id"].get<std::string>());
    show(kXiaoZhou, id);

    // Accepting takes two clicks: this one opens the confirmation, and the decision is made with
    // the button inside it.
    page->button(CompanionReplacementAction::Accept)->click();
    ASSERT_TRUE(runUntil([this] { return dialogAction(QStringLiteral("确认接受")); }));
    dialogAction(QStringLiteral("确认接受"))->click();
    // The status text is the same before and after accepting, because the buyer is still to
    // decide. The wait would end at once without its second condition, that the Accept button is
    // gone.
    ASSERT_TRUE(runUntil([this] {
        return status() == QStringLiteral("等待双方确认") &&
               !page->button(CompanionReplacementAction::Accept);
    }));

    // The buyer accepts and shows the code on their own phone.
    const json forBuyer = get(kStarPhone, kV1 + QStringLiteral("/replacement-offers/") + id).data();
    ASSERT_EQ(post(kStarPhone, QStringLiteral("/replacement-offers/%1/decisions").arg(id),
                   {{"expected_version", forBuyer["version"]}, {"decision", "accept"}})
                  .status,
              200);
    // Read once more because the code request needs the order's version, booking_version, and not
    // the version of the offer used for the decision.
    const json ready = get(kStarPhone, kV1 + QStringLiteral("/replacement-offers/") + id).data();
    const HttpResult code =
        post(kStarPhone, QStringLiteral("/bookings/%1/confirmation-code").arg(bookingId),
             {{"expected_version", ready["booking_version"]},
              {"action", "handover"},
              {"replacement_id", ready["id"]}});
    ASSERT_EQ(code.status, 200) << code.body.toStdString();

    // The buyer acted outside this client, so the page has to load the offer again before it can
    // show the handover button.
    page->refreshButton()->click();
    ASSERT_TRUE(runUntil([this] { return page->button(CompanionReplacementAction::Handover); }));
    EXPECT_EQ(status(), QStringLiteral("等待现场交接"));
    page->button(CompanionReplacementAction::Handover)->click();
    ASSERT_TRUE(runUntil([this] { return visible<CompanionTextDialog>(); }));
    CompanionTextDialog *dialog = visible<CompanionTextDialog>();
    // The code from the buyer's answer is typed in as it came, as text, so a leading zero is kept.
    dialog->setText(QString::fromStdString(code.data()["code"].get<std::string>()));
    dialog->confirmButton()->click();
    ASSERT_TRUE(runUntil([this] { return status() == QStringLiteral("替换已完成"); }));
    // Asks the server as well, so the test rests on the moved order and not just on the label of
    // the page.
    const json order =
        get(kXiaoZhou, QStringLiteral("/api/v2/companion/bookings/") + bookingId).data();
    EXPECT_EQ(order["viewer_role"], "provider");
    EXPECT_EQ(order["provider_name"], "小周");
}

} // namespace
