// Who reaches the creator tools, and the application form's checks and its
// idempotency key.
#include "app/viewmodels/creator_application/creator_access.h"
#include "app/viewmodels/creator_application/creator_application_form.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

// Both tokens are always set, so only the user id varies between the signed-in cases; a default
// SessionState stands for signed out.
SessionState signedIn(const char *userId)
{
    SessionState state;
    state.accessToken = QStringLiteral("a");
    state.refreshToken = QStringLiteral("r");
    state.userId = QString::fromLatin1(userId);
    return state;
}

// The defaults describe a normal, verified account, and the creator id is always filled in, so
// each case departs from an allowed profile only where its arguments say so.
MineProfile profileOf(qint64 id, const char *creatorStatus, bool verified = true,
                      const char *status = "normal")
{
    MineProfile profile;
    profile.id = id;
    profile.status = QString::fromLatin1(status);
    profile.verified = verified;
    profile.creatorStatus = QString::fromLatin1(creatorStatus);
    profile.creatorId = QStringLiteral("7");
    return profile;
}

// Pass std::nullopt to get a user who is marked as a creator but has no creator id; leaving the
// argument out gives "7".
OVUser cachedOf(const char *id, bool creator,
                std::optional<QString> creatorId = QStringLiteral("7"))
{
    OVUser::Fields fields;
    fields.id = QString::fromLatin1(id);
    fields.status = QStringLiteral("normal");
    fields.creator = creator;
    fields.creatorId = std::move(creatorId);
    return OVUser(fields);
}

TEST(CreatorAccessGateRules, DecidesFromWhatBelongsToTheSession)
{
    using Profile = AsyncValue<MineProfile>;
    struct Case
    {
        const char *what;
        SessionState session;
        std::optional<OVUser> cached;
        Profile profile;
        CreatorAccess expected;
    };
    // Either the profile or the cached user may grant access, but only if its id is the session's,
    // compared after trimming: " 42 " matches 42. Waiting is for a profile that is still loading.
    // Session 43 holding 42's profile is refused once loading is over but waits while it reloads,
    // because the old value says nothing about 43. A failed load is refused, not left waiting.
    const Case cases[] = {
        {"an active creator's profile", signedIn("42"), std::nullopt,
         Profile::data(profileOf(42, "active")), CreatorAccess::allowed},
        {"profile pending, the cached user still an active creator", signedIn("42"),
         cachedOf("42", true), Profile::data(profileOf(42, "pending")), CreatorAccess::allowed},
        {"a blank-padded session id", signedIn(" 42 "), std::nullopt,
         Profile::data(profileOf(42, "active")), CreatorAccess::allowed},
        {"an active profile of a restricted account", signedIn("42"), std::nullopt,
         Profile::data(profileOf(42, "active", true, "restricted")), CreatorAccess::refused},
        {"active but not verified", signedIn("42"), std::nullopt,
         Profile::data(profileOf(42, "active", false)), CreatorAccess::refused},
        {"the cached user without a creator id", signedIn("42"), cachedOf("42", true, std::nullopt),
         Profile::data(profileOf(42, "pending")), CreatorAccess::refused},
        {"another account's profile and cache", signedIn("43"), cachedOf("42", true),
         Profile::data(profileOf(42, "active")), CreatorAccess::refused},
        {"signed out, whatever is cached", SessionState{}, cachedOf("42", true),
         Profile::data(profileOf(42, "active")), CreatorAccess::refused},
        {"a fresh sign-in whose profile still loads", signedIn("42"), std::nullopt,
         Profile::loading(), CreatorAccess::waiting},
        {"still loading the last account's profile", signedIn("43"), std::nullopt,
         Profile::data(profileOf(42, "active")).reloading(), CreatorAccess::waiting},
        {"a member whose profile is loaded", signedIn("42"), cachedOf("42", false),
         Profile::data(profileOf(42, "none", false)), CreatorAccess::refused},
        {"a failed load and nothing cached", signedIn("42"), std::nullopt,
         Profile::error(std::make_exception_ptr(std::runtime_error("x"))), CreatorAccess::refused},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(decideCreatorAccess(c.session, c.cached, c.profile), c.expected);
    }
}

TEST(CreatorApplicationForm, RefusesTooFewOrTooManyTagsAndAShortIntro)
{
    // Exactly ten characters, the shortest intro that passes.
    const QString intro = QStringLiteral("十个字的创作简介正好");
    struct Case
    {
        const char *what;
        CreatorApplicationForm form;
        std::optional<QString> error;
    };
    // An empty error means the form is valid. The intro is measured after trimming: nine
    // characters with three spaces before and a space and line break after are fourteen in all,
    // yet still count as nine. In the same way, spaces around ten characters do no harm.
    const Case cases[] = {
        {"valid", {{"1"}, intro, {}}, std::nullopt},
        {"no tag", {{}, intro, {}}, QStringLiteral("请选择 1～3 个主营行业标签")},
        {"four tags",
         {{"1", "2", "3", "4"}, intro, {}},
         QStringLiteral("请选择 1～3 个主营行业标签")},
        {"nine characters",
         {{"1"}, QStringLiteral("九个字的创作简介啊"), {}},
         QStringLiteral("创作简介至少填写 10 个字")},
        {"nine once trimmed",
         {{"1"}, QStringLiteral("   九个字的创作简介啊 \n"), {}},
         QStringLiteral("创作简介至少填写 10 个字")},
        {"ten with spaces around",
         {{"1"}, QStringLiteral("  ") + intro + QStringLiteral("  "), {}},
         std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(creatorApplicationFormError(c.form), c.error);
    }
}

TEST(CreatorApplicationKey, OneKeyPerFormContentUntilTheServiceTookIt)
{
    // One counter serves every key source in this test, so two equal keys can only mean that a key
    // was reused, never that two sources happened to produce the same text.
    int made = 0;
    CreatorApplicationKey keys([&made] { return QStringLiteral("key-%1").arg(++made); });
    // This intro has nine characters, too short for the form check; keyFor() gives a key all the
    // same, as it looks at content and not at validity.
    const CreatorApplicationForm form{{"1", "2"}, QStringLiteral("我拍城市里的咖啡馆"), {"a"}};
    const QString first = keys.keyFor(form);

    struct Case
    {
        const char *what;
        CreatorApplicationForm form;
        bool sameKey;
    };
    // The intro is compared trimmed, while the order of the tags counts. The single tag "1,2" must
    // differ from the tags "1" and "2", which a key built on a plain comma join would mix up.
    const Case cases[] = {
        {"a retry of the same form", form, true},
        {"blanks around the intro only",
         {{"1", "2"}, QStringLiteral(" 我拍城市里的咖啡馆 "), {"a"}},
         true},
        {"another tag", {{"1", "3"}, form.intro, {"a"}}, false},
        {"the tags in another order", {{"2", "1"}, form.intro, {"a"}}, false},
        {"another intro", {{"1", "2"}, QStringLiteral("我拍城市里的咖啡"), {"a"}}, false},
        {"another picture", {{"1", "2"}, form.intro, {"a", "b"}}, false},
        {"ids that join the same", {{"1,2"}, form.intro, {"a"}}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new holder for each case, so the form asked for in one case cannot affect the next.
        CreatorApplicationKey fresh([&made] { return QStringLiteral("key-%1").arg(++made); });
        fresh.keyFor(form);
        // The second request for the same form must return the stored key. If each call made a new
        // one, the cases that expect the same key would fail.
        const QString before = fresh.keyFor(form);
        EXPECT_EQ(fresh.keyFor(c.form) == before, c.sameKey);
    }
    // The outer holder saw none of the other forms, so it still returns its first key, "key-1".
    EXPECT_EQ(keys.keyFor(form), first);
    keys.forget();
    EXPECT_NE(keys.keyFor(form), first) << "filed: the same form again is a new application";
}

} // namespace
