#pragma once

#include "framework/async/clock.h"
#include "im/user_sig_issuer.h"

#include <QString>
#include <chrono>
#include <functional>
#include <memory>

namespace orvat::standin {

// Everything a StandinServer is built with. The command line fills the first
// six; tests shorten the lifetimes and bring a virtual clock.
struct StandinConfig
{
    // Where standin.sqlite lives; created when missing.
    QString dataDir;
    // Start from an empty, freshly seeded world.
    bool reset = false;
    // Every SMS code is "123456" and codes may be asked for again at once.
    bool testMode = false;
    // Serves the control under /control: what a person or a test uses to make
    // the world act (loopback only, like the whole stand-in).
    bool control = false;
    // Adds the large account (13900000000) when the world lacks it.
    bool seedLarge = false;
    // Puts the demo's chats into the IM service once the server listens (its
    // links are on the server's origin): the long chat of 13800000001 with
    // 13800000004 and the one with the non-friend 13800000007
    // (social/seeded_chats.h). The program sets it; tests that want those
    // chats do.
    bool seedChats = false;

    std::chrono::seconds accessTokenLifetime{std::chrono::minutes(30)};
    std::chrono::seconds refreshTokenLifetime{std::chrono::hours(24 * 30)};
    std::chrono::seconds smsCodeLifetime{std::chrono::minutes(5)};
    std::chrono::seconds smsResendInterval{std::chrono::seconds(60)};
    std::chrono::seconds passwordSetupLifetime{std::chrono::minutes(15)};
    std::chrono::seconds userSigLifetime{std::chrono::hours(24)};
    // PBKDF2 rounds for new password hashes; stored hashes carry their own.
    int passwordIterations = 120'000;
    // The IM application id handed out with IM sessions.
    qint64 imSdkAppId = 1'400'000'001;

    // Wall time for expiries; the system clock when empty.
    std::shared_ptr<Clock> clock;
    // Signs IM login material; when empty, the IM service's own issuer under
    // `imUserSigSecret`, so the IM service accepts what POST /im/session hands out.
    UserSigIssuer userSigIssuer;
    // The secret the IM service checks user signatures with; when empty, the
    // one kept in the data folder (made at random the first time).
    QByteArray imUserSigSecret;
    // The stand-in's console: the demo SMS codes go here, and nowhere else.
    std::function<void(const QString &)> console;
    // One line per request (method, route pattern, status); off when empty.
    std::function<void(const QString &)> requestLog;
};

} // namespace orvat::standin
