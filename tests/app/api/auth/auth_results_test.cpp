/*
 * Checks how sign-in answers decode. The session tests take one small valid body, alter it, and
 * look at the defaults filled in, the text written back, and the exception type raised for input
 * that cannot be used. The provider test sends the same body and a table of answers without a
 * session through ProviderLoginResult, then hands each of the latter to the route-argument
 * factories, which must produce a value exactly when the matching predicate says that step is
 * pending.
 */
#include "app/api/auth/auth_route_args.h"
#include "app/api/auth/auth_session_result.h"
#include "app/api/auth/provider_login_result.h"
#include "app/core/errors/format_exception.h"

#include <gtest/gtest.h>

using namespace orvat;
using nlohmann::json;

namespace {

// Leaves out every key whose default is tested below. It returns a fresh object each time, so a
// test can edit its copy without affecting another.
json sessionJson()
{
    return json{{"access_token", "a1"},
                {"refresh_token", "r1"},
                {"next_step", "entry_home"},
                {"user", {{"id", "42"}, {"status", "normal"}}}};
}

} // namespace

TEST(AuthSessionResult, FillsTheDefaultsAndWritesTheSameNineKeys)
{
    const AuthSessionResult minimal = AuthSessionResult::fromJson(sessionJson());
    EXPECT_EQ(minimal.authenticationStatus, QStringLiteral("authenticated"));
    EXPECT_EQ(minimal.tokenType, QStringLiteral("Bearer"));
    EXPECT_EQ(minimal.sessionId, std::nullopt);
    EXPECT_EQ(minimal.accessExpiresAt, std::nullopt);
    // Comparing text instead of JSON values also fixes the key order and requires absent values to
    // be written as null. The user part comes from its own toJson, so its layout is not pinned
    // here.
    EXPECT_EQ(
        minimal.toJson().dump(),
        R"({"authentication_status":"authenticated","session_id":null,)"
        R"("access_token":"a1","refresh_token":"r1","token_type":"Bearer",)"
        R"("access_expires_at":null,"refresh_expires_at":null,"next_step":"entry_home","user":)" +
            minimal.user.toJson().dump() + "}");

    json full = sessionJson();
    full["session_id"] = "s-9";
    // An explicit null has to behave like a missing key and still give Bearer.
    full["token_type"] = nullptr;
    full["access_expires_at"] = "2026-01-01T08:00:00+08:00";
    full["refresh_expires_at"] = "2026-02-01T00:00:00.250Z";
    const AuthSessionResult read = AuthSessionResult::fromJson(full);
    EXPECT_EQ(read.tokenType, QStringLiteral("Bearer"));
    // 08:00 at offset +08:00 is 00:00 UTC on the same day, so ignoring the offset would leave the
    // value eight hours off.
    EXPECT_EQ(read.accessExpiresAt, QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(AuthSessionResult::fromJson(read.toJson()), read) << "written and read back";
}

TEST(AuthSessionResult, RefusesWhatItCannotUse)
{
    struct Case
    {
        const char *key;
        json value; // null: the key is removed
        bool typeError;
    };
    // A missing required key and a value of the wrong JSON type both raise JsonTypeError. "soon"
    // has the right type, a string, but does not parse as a time, so it raises FormatException
    // instead.
    const Case cases[] = {
        {"access_token", nullptr, true},
        {"refresh_token", 5, true},
        {"next_step", nullptr, true},
        {"user", nullptr, true},
        {"user", "42", true},
        {"authentication_status", 1, true},
        {"access_expires_at", "soon", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        json changed = sessionJson();
        // Null stands for removal, so this table cannot express a key that is present with a null
        // value.
        if (c.value.is_null())
            changed.erase(c.key);
        else
            changed[c.key] = c.value;
        if (c.typeError)
            EXPECT_THROW(AuthSessionResult::fromJson(changed), JsonTypeError);
        else
            EXPECT_THROW(AuthSessionResult::fromJson(changed), FormatException);
    }
    EXPECT_THROW(AuthSessionResult::fromJson(json::array()), FormatException);
}

TEST(ProviderLoginResult, ReadsASessionOrThePendingStep)
{
    const ProviderLoginResult signedIn = ProviderLoginResult::fromJson(sessionJson());
    ASSERT_TRUE(signedIn.session);
    EXPECT_EQ(signedIn.status, QStringLiteral("authenticated"));
    EXPECT_FALSE(signedIn.requiresPasswordSetup());
    EXPECT_FALSE(signedIn.requiresPhoneBinding());

    struct Case
    {
        const char *name;
        json answer;
        bool binding;
        bool setup;
    };
    // A pending step counts only when its data is complete: binding needs a state token and a
    // non-empty provider, setup needs its token. An unreadable expiry does not cancel the binding
    // step, and an unknown status asks for neither.
    const Case cases[] = {
        {"phone binding",
         {{"authentication_status", "phone_binding_required"},
          {"state_token", "st"},
          {"provider", "weixin"},
          {"state_expires_at", "not a time"}},
         true,
         false},
        {"phone binding without provider",
         {{"authentication_status", "phone_binding_required"},
          {"state_token", "st"},
          {"provider", ""}},
         false,
         false},
        {"phone binding without state",
         {{"authentication_status", "phone_binding_required"}, {"provider", "weixin"}},
         false,
         false},
        {"password setup",
         {{"authentication_status", "password_setup_required"}, {"password_setup_token", "pt"}},
         false,
         true},
        {"password setup without token",
         {{"authentication_status", "password_setup_required"}},
         false,
         false},
        {"something else", {{"authentication_status", "mfa_required"}}, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ProviderLoginResult result = ProviderLoginResult::fromJson(c.answer);
        EXPECT_FALSE(result.session);
        EXPECT_EQ(result.requiresPhoneBinding(), c.binding);
        EXPECT_EQ(result.requiresPasswordSetup(), c.setup);
        EXPECT_EQ(ProviderPhoneBindingArgs::from(result).has_value(), c.binding);
        EXPECT_EQ(PasswordSetupArgs::from(result).has_value(), c.setup);
    }
    // Reuses the first row, so the complete phone-binding answer has to stay at index 0.
    const auto binding =
        ProviderPhoneBindingArgs::from(ProviderLoginResult::fromJson(cases[0].answer));
    EXPECT_EQ(binding->stateToken, QStringLiteral("st"));
    EXPECT_EQ(binding->expiresAt, std::nullopt) << "an unreadable time is no time";
}
