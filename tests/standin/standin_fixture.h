#pragma once

// A stand-in server in the test's own event loop, on a free loopback port,
// with its world in a temporary folder and time on a virtual clock.

#include "framework/async/virtual_clock.h"
#include "standin_http.h"
#include "standin_server.h"
#include "world/world.h"

#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace orvat::test {

// A complete demo account, one still to be onboarded, one restricted.
inline const QString kCompletePhone = QStringLiteral("13800000001");
inline const QString kNewcomerPhone = QStringLiteral("13800000002");
inline const QString kRestrictedPhone = QStringLiteral("13800000003");

struct SignedIn
{
    QString accessToken;
    QString refreshToken;
    QString userId;
    nlohmann::json data; // the whole session result
};

class StandinFixture : public ::testing::Test
{
protected:
    QTemporaryDir dataDir;
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    QStringList console;
    // One line per request ("... route=<pattern> status=<n>"), in order.
    QStringList requestLog;
    std::unique_ptr<standin::StandinServer> server;
    std::unique_ptr<StandinHttp> http;
    standin::UserSigIssuer userSigIssuer;
    // Serve the control under /control/ (set before restart()).
    bool controlEnabled = true;
    // Add the large account (set before restart()).
    bool seedLarge = false;
    // Put the demo's chats into the IM service (set before restart()).
    bool seedChats = false;
    // As --test: fixed SMS codes and the test-only control (set before restart()).
    bool testMode = false;

    void SetUp() override;
    // Lets loopback traffic flow while virtual time moves on in small steps,
    // until `done` holds; false when it does not within a generous real limit.
    bool runUntil(const std::function<bool()> &done);

    // As `make run` starts it: the control is served.
    standin::StandinConfig config(bool reset) const;
    // (Re)starts the server over the same data folder on a fresh port.
    void restart(bool reset = false);
    standin::World &world() { return server->world(); }

    // The code of the last SMS line on the console.
    QString lastSmsCode() const;
    HttpResult requestSms(const QString &phone, const QString &scene);
    // SMS code sign-in through the direct form; fails the test when refused.
    SignedIn signIn(const QString &phone);
    static SignedIn sessionOf(const HttpResult &result);

    // A valid basic consent proof and the sign-in consents.
    static nlohmann::json
    proof(const std::string &eventId = "6f1c1a5e-4b1d-4c55-9a0e-1d2c3b4a5f60");
    static nlohmann::json consents();
    static nlohmann::json legalBound(const nlohmann::json &auth);
};

} // namespace orvat::test
