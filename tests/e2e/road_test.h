#pragma once

#include "runner/main_window.h"
#include "tests/standin/standin_process.h"
#include "window_driver.h"

#include <QByteArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QString>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <utility>

namespace orvat::e2e {

// What every road shares: the check that this build's client talks to a
// local stand-in (and the private desktop session it needs), the stand-in
// process in the road's home, the real window with the application module,
// and the driver. Roads run one after another in one home and one world.
class RoadTest : public ::testing::Test
{
protected:
    // The complete account every road after the first signs in with.
    static inline const QString kCompleteAccount = QStringLiteral("13800000001");
    static inline const QString kTestSmsCode = QStringLiteral("123456");

    // Skips the road when the build or the session cannot run it.
    void SetUp() override;
    void TearDown() override;

    // `reset` starts the world afresh; the control lets a road make it act.
    void startStandin(bool reset = false);
    void startClient();

    // Posts (or sends with `method`) to the stand-in's control: the answer's
    // status and body.
    std::pair<int, QByteArray> control(const QString &path, const QJsonObject &body,
                                       const QByteArray &method = "POST");
    // Signs `phone` in with an SMS code from the login page; `snapshot`
    // names a picture of the filled-in page.
    void signInWithSmsCode(const QString &phone,
                           const std::optional<QString> &snapshot = std::nullopt);
    // The widget `find` gives on primary tab `tab`, through the consent gate
    // and the guide of a new home, or signing the complete account in again
    // where the stored session is over.
    QWidget *reachOnTab(int tab, const std::function<QWidget *()> &find);
    // Presses the app bar's back arrow once, if it shows, and waits a while
    // for that page to go.
    void back();
    // Back from the pages over the shell, one page at a time.
    void backToShell();
    // Signs out through "设置" → "账号与安全", from wherever the client is,
    // and waits for the login page.
    void signOut();

    quint16 apiPort = 0;
    quint16 imPort = 0;
    std::unique_ptr<test::StandinProcess> standin;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<WindowDriver> driver;
    QNetworkAccessManager network;
};

// A road that chats: it needs the client built against the stand-in's IM
// service, and starts the stand-in and the client before each test.
class ImRoadTest : public RoadTest
{
protected:
    void SetUp() override;
    // What a road changes in its home before the stand-in and the client start.
    virtual void prepareHome() {}
};

} // namespace orvat::e2e
