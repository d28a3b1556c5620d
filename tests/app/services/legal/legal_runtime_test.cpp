/*
 * Drives a LegalRuntime through load, accept, readAccepted and the building of proofs, and pins
 * the exact message of each refusal. The first test reads the real application assets; the others
 * run on a LegalTestWorld, whose fixture release and replaced files can be edited between calls.
 * Load has to come first, since the consent calls refuse to work without a loaded release.
 * Accepting writes the fingerprint and an event id to the preferences, which outlive restart(), so
 * later reads and proofs can be compared with the earlier ones.
 */
#include "app/models/legal/legal_errors.h"
#include "app/models/legal/legal_patterns.h"
#include "app/services/legal/legal_runtime.h"
#include "legal_test_world.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

// Runs the work and turns the two legal exceptions into their message. An empty result means that
// nothing was thrown, so comparing with a non-empty text also fails when the expected refusal is
// absent. Other exception types pass through and fail the test.
template <typename F> QString errorOf(F &&work)
{
    try {
        work();
    } catch (const LegalFormatError &e) {
        return e.message();
    } catch (const LegalStateError &e) {
        return e.message();
    }
    return {};
}

// A missing key becomes an invalid QVariant and then an empty string, so callers can't tell it
// from a stored empty value.
QString stored(LegalTestWorld &world, const QString &key)
{
    return world.engine.preferences().value(key).value_or(QVariant()).toString();
}

} // namespace

TEST(LegalRuntime, LoadsTheReleaseShippedWithTheApplication)
{
    TestEngine engine;
    // No fixture is involved here: the manifest and documents come from the application's own
    // assets, so a shipped text that no longer matches its manifest fails this test.
    auto runtime = LegalRuntime::create(Preferences(engine.messenger()),
                                        std::make_shared<VirtualClock>(), readApplicationAsset);
    runTask(runtime->load());
    ASSERT_TRUE(runtime->isLoaded());
    const LegalReleaseBinding &binding = *runtime->packageBinding();
    EXPECT_EQ(binding.platform(), QStringLiteral("macos"));
    EXPECT_EQ(binding.environment(), QStringLiteral("prod"));
    EXPECT_EQ(binding.purpose("bootstrap")->required, true);
    for (const auto &doc : binding.documents()) {
        EXPECT_TRUE(LegalPatterns::isReleaseAsset(doc.asset)) << doc.asset.toStdString();
        // A document whose digest doesn't match makes this call throw, so reaching the next line
        // already proves its integrity.
        const QString text = runTask(runtime->document(doc.asset));
        EXPECT_TRUE(text.contains(QStringLiteral("Sorvane"))) << doc.type.toStdString();
    }
    // The engine is new and nothing was accepted on it, so a loaded release alone must not count
    // as consent.
    EXPECT_FALSE(runTask(runtime->readAccepted()));
}

TEST(LegalRuntime, RefusesAReleaseThatIsNotExactlyTheShippedOne)
{
    struct Case
    {
        const char *name;
        std::function<void(LegalTestWorld &)> change;
        const char *error;
    };
    // Each change is applied before the first load. An empty optional in replacedFiles makes a
    // file missing, while bytes replace its content; both must end in the same integrity error for
    // a document.
    const std::vector<Case> cases = {
        {"platform not listed, no document read",
         [](LegalTestWorld &w) {
             // The documents are removed as well, to prove the order: if they were read before the
             // platform check, the error would be the integrity failure instead.
             w.release.platforms = {"ios"};
             for (const auto &doc : w.release.documents)
                 w.replacedFiles.insert(doc.asset(), std::nullopt);
         },
         "Legal platform unavailable"},
        {"one changed byte",
         [](LegalTestWorld &w) {
             QByteArray html = w.release.documents[1].html;
             // The choice of letter guarantees a real change: a byte that is already 'x' becomes
             // 'y', and anything else becomes 'x'. The length stays the same, so only a comparison
             // of content can notice it.
             html[10] = html[10] == 'x' ? 'y' : 'x';
             w.replacedFiles.insert(w.release.documents[1].asset(), html);
         },
         "Legal document integrity failure"},
        {"document missing",
         [](LegalTestWorld &w) { w.replacedFiles.insert(w.release.documents[0].asset(), {}); },
         "Legal document integrity failure"},
        {"test environment", [](LegalTestWorld &w) { w.release.environment = "test"; },
         "Legal release does not match this application"},
        {"manifest no JSON",
         [](LegalTestWorld &w) { w.replacedFiles.insert(LegalRuntime::manifestAsset(), "{"); },
         "Invalid legal release manifest"},
        {"manifest not approved",
         [](LegalTestWorld &w) {
             // Starting from the valid manifest leaves the status as the only difference, so no
             // other check can cause the refusal.
             OrderedJson m = w.release.json();
             m["status"] = "draft";
             w.replacedFiles.insert(LegalRuntime::manifestAsset(), toJsonBytes(m));
         },
         "Unapproved legal release"},
    };
    for (const auto &c : cases) {
        // A world per case keeps replaced files and stored preferences from leaking into the next
        // one.
        LegalTestWorld world;
        c.change(world);
        EXPECT_EQ(errorOf([&] { world.load(); }), QString::fromUtf8(c.error)) << c.name;
        // A refused load must not leave a half-loaded runtime behind that other calls would
        // accept.
        EXPECT_FALSE(world.runtime()->isLoaded()) << c.name;
    }
}

// The stored fingerprint alone is not enough for readAccepted(): the document files have to match
// the manifest at the time of each read.
TEST(LegalRuntime, EveryConsentReadVerifiesTheDocumentsAgain)
{
    LegalTestWorld world;
    world.load();
    world.accept();
    EXPECT_TRUE(world.readAccepted());
    // The load has already succeeded at this point, so the error below can only come from reading
    // the file again.
    world.replacedFiles.insert(world.release.documents[0].asset(), QByteArray("<html>改</html>"));
    EXPECT_EQ(errorOf([&] { world.readAccepted(); }),
              QStringLiteral("Legal document integrity failure"));
    // The failed read also withdraws the acceptance held in memory, which was true after accept().
    EXPECT_FALSE(world.runtime()->isAccepted());
    EXPECT_EQ(
        errorOf([&] { runTask(world.runtime()->document(world.release.documents[0].asset())); }),
        QStringLiteral("Legal document integrity failure"));
}

// A release may be loaded ahead of its effective time, but neither giving nor reading consent
// works until then.
TEST(LegalRuntime, NothingCountsBeforeTheReleaseIsEffective)
{
    LegalTestWorld world;
    world.release.effectiveAt = "2026-01-01T00:00:01Z"; // one second after the clock
    world.load();
    EXPECT_EQ(errorOf([&] { world.accept(); }),
              QStringLiteral("Legal release is not effective yet"));
    EXPECT_EQ(errorOf([&] { world.readAccepted(); }),
              QStringLiteral("Legal release is not effective yet"));
    // The clock now stands exactly at the effective time, 00:00:01, which shows that the boundary
    // itself already counts as effective.
    world.clock->advance(std::chrono::seconds(1));
    EXPECT_NO_THROW(world.accept());
}

// Consent is given to the unchanged fixture, then one field is changed and the application
// restarted on the same preferences. Where newConsent is false, the old consent must still be
// found along with its event id; where it is true, the user has to accept again and gets another
// event. A required purpose's revision is covered by the consent, an optional one's is not.
TEST(LegalRuntime, FingerprintChangesExactlyWithWhatTheConsentCovers)
{
    struct Case
    {
        const char *name;
        std::function<void(LegalReleaseFixture &)> change;
        bool newConsent;
    };
    const std::vector<Case> cases = {
        {"document revision", [](LegalReleaseFixture &f) { f.documents[0].revision = "p-2"; },
         true},
        {"document digest", [](LegalReleaseFixture &f) { f.documents[1].html += "<p>新</p>"; },
         true},
        {"consent set", [](LegalReleaseFixture &f) { f.consentSet = "bootstrap-2"; }, true},
        {"required purpose revision",
         [](LegalReleaseFixture &f) { f.purposes[0].revision = "bootstrap-r2"; }, true},
        {"optional purpose revision",
         [](LegalReleaseFixture &f) { f.purposes[1].revision = "contact-r2"; }, false},
        {"release id", [](LegalReleaseFixture &f) { f.legalReleaseId = "legal-7"; }, false},
        {"change summary", [](LegalReleaseFixture &f) { f.changeSummary = "别的"; }, false},
        {"effective date",
         [](LegalReleaseFixture &f) { f.effectiveAt = "2025-07-01T00:00:00+08:00"; }, false},
    };
    for (const auto &c : cases) {
        LegalTestWorld world;
        world.load();
        world.accept();
        // The event key ends in the fingerprint, so a release with an unchanged fingerprint finds
        // the earlier event under the same key.
        const QString firstEvent =
            stored(world, "legal_event_" + world.runtime()->consentStore().fingerprint());
        ASSERT_FALSE(firstEvent.isEmpty());

        c.change(world.release);
        // Only the runtime is dropped. The preferences belong to the engine and carry the first
        // consent into the next load.
        world.restart();
        world.load();
        EXPECT_EQ(world.readAccepted(), !c.newConsent) << c.name;
        // This is asked before the second accept(), so it can only rest on the first consent, even
        // when that one no longer covers the release.
        EXPECT_TRUE(world.runtime()->hasPreviousConsent()) << c.name;
        world.accept();
        const QString event =
            stored(world, "legal_event_" + world.runtime()->consentStore().fingerprint());
        EXPECT_EQ(event != firstEvent, c.newConsent) << c.name;
        // The proof has to carry the id that was stored, not one made for the occasion.
        EXPECT_EQ(toQString(world.runtime()->proof()["event_id"].get<std::string>()), event)
            << c.name;
    }
}

// The stored value has to look like a fingerprint: 64 lower-case letters 'a' pass, while the same
// length in upper case and the word "yes" do not. The older version key counts from 1 on, so 0 is
// no consent and 2 is.
TEST(LegalRuntime, PreviousConsentCountsAnyFingerprintAndALegacyVersionAboveZero)
{
    struct Case
    {
        std::vector<std::pair<QString, QVariant>> seeded;
        bool previous;
    };
    const QString key = QStringLiteral("privacy_bound_consent_prod");
    const std::vector<Case> cases = {
        {{}, false},
        {{{key, QString(64, QLatin1Char('a'))}}, true},
        {{{key, QString(64, QLatin1Char('A'))}}, false},
        {{{key, QStringLiteral("yes")}}, false},
        {{{QStringLiteral("privacy_consent_version"), 0}}, false},
        {{{QStringLiteral("privacy_consent_version"), 2}}, true},
    };
    for (const auto &c : cases) {
        LegalTestWorld world;
        // The runtime is created lazily by the first runtime() call below, so the seeded values
        // are in place before it exists.
        for (const auto &[k, v] : c.seeded)
            world.engine.preferences().seed(k, v);
        // Without a loaded release the question is refused rather than answered with false.
        EXPECT_EQ(errorOf([&] { world.runtime()->hasPreviousConsent(); }),
                  QStringLiteral("Legal binding unavailable"));
        world.load();
        EXPECT_EQ(world.runtime()->hasPreviousConsent(), c.previous);
        EXPECT_FALSE(world.readAccepted()) << "only the current fingerprint is a consent";
    }
}

TEST(LegalRuntime, AcceptingStoresTheFingerprintAndOneEventPerRelease)
{
    LegalTestWorld world;
    world.load();
    EXPECT_FALSE(world.runtime()->isAccepted());
    EXPECT_EQ(errorOf([&] { world.runtime()->proof(); }),
              QStringLiteral("Explicit consent required"));
    world.accept();
    EXPECT_TRUE(world.runtime()->isAccepted());
    const QString fingerprint = world.runtime()->consentStore().fingerprint();
    EXPECT_EQ(stored(world, "privacy_bound_consent_prod"), fingerprint);
    // Kept as a copy, to compare with the proofs after a second accept and after a restart.
    const OrderedJson proof = world.runtime()->proof();
    world.accept();
    EXPECT_EQ(world.runtime()->proof(), proof) << "the same event id is used again";

    world.restart();
    world.load();
    // Loading doesn't restore consent by itself; readAccepted() has to be called before proof()
    // works again.
    EXPECT_FALSE(world.runtime()->isAccepted()) << "a load forgets the consent of this process";
    EXPECT_TRUE(world.readAccepted());
    EXPECT_EQ(world.runtime()->proof(), proof);
    EXPECT_EQ(proof["release_id"], "legal-1");
    EXPECT_EQ(proof["documents"].size(), 2u);
    EXPECT_TRUE(LegalPatterns::isEventId(toQString(proof["event_id"].get<std::string>())));
}

TEST(LegalRuntime, AFailedWriteIsNoConsent)
{
    LegalTestWorld world;
    world.load();
    // Only the next write fails, so the later accept() on the same runtime can succeed without
    // another load.
    world.engine.preferences().failNextWrite();
    EXPECT_EQ(errorOf([&] { world.accept(); }), QStringLiteral("Consent write failed"));
    EXPECT_FALSE(world.runtime()->isAccepted());
    EXPECT_FALSE(world.readAccepted());
    EXPECT_NO_THROW(world.accept());
    EXPECT_TRUE(world.readAccepted());
}

TEST(LegalRuntime, SignInConsentsAndPurposeProofsNeedExplicitConfirmation)
{
    LegalTestWorld world;
    world.load();
    world.accept();
    // Accepting the release beforehand doesn't replace the confirmation at sign-in, so false is
    // still refused.
    EXPECT_EQ(errorOf([&] { world.runtime()->consents(false); }),
              QStringLiteral("Explicit login consent required"));
    const OrderedJson consents = world.runtime()->consents(true);
    // The comparison is on the dumped text, so it fixes the order of documents and keys as well as
    // their values.
    EXPECT_EQ(toQString(consents.dump()),
              QStringLiteral("[{\"document_type\":\"privacy_policy\",\"document_version\":"
                             "\"privacy-1\",\"accepted\":true},{\"document_type\":"
                             "\"user_agreement\",\"document_version\":\"agreement-1\","
                             "\"accepted\":true}]"));

    // The required purpose "bootstrap" and "marketing" are refused even when confirmed.
    // "contact_match" is refused only because of its false flag, as the same call with true
    // succeeds below.
    for (const auto &[purpose, confirmed] : std::vector<std::pair<QString, bool>>{
             {"bootstrap", true}, {"contact_match", false}, {"marketing", true}}) {
        EXPECT_EQ(errorOf([&] { world.runtime()->purposeProof(purpose, confirmed); }),
                  QStringLiteral("Explicit purpose confirmation required"))
            << purpose.toStdString();
    }
    const OrderedJson proof = world.runtime()->purposeProof(
        "contact_match", true, QStringLiteral("11111111-2222-4333-8444-555555555555"));
    EXPECT_EQ(proof["event_id"], "11111111-2222-4333-8444-555555555555");
    EXPECT_EQ(proof["purpose"], "contact_match");
    EXPECT_EQ(proof["revision"], "contact-r1");
    EXPECT_EQ(proof["legal_proof"], world.runtime()->proof());
    // Without an event id from the caller each call makes its own, so two proofs for one purpose
    // differ.
    EXPECT_NE(world.runtime()->purposeProof("diagnostic_feedback", true)["event_id"],
              world.runtime()->purposeProof("diagnostic_feedback", true)["event_id"]);
}

TEST(LegalRuntime, NamesTheReleaseInForceAndBuildsLegalEndpoints)
{
    LegalTestWorld world;
    EXPECT_FALSE(world.runtime()->consentIdentity());
    world.load();
    // The digests come from the fixture's documents, so the expected text follows them while the
    // key order and nesting stay fixed.
    EXPECT_EQ(*world.runtime()->consentIdentity(),
              QStringLiteral("{\"environment\":\"prod\",\"release_id\":\"legal-1\",\"documents\":"
                             "[[\"privacy_policy\",\"privacy-1\",\"") +
                  world.release.documents[0].sha256() +
                  QStringLiteral("\"],[\"user_agreement\",\"agreement-1\",\"") +
                  world.release.documents[1].sha256() + QStringLiteral("\"]]}"));
    EXPECT_EQ(LegalRuntime::endpoint("https://api.sorvane.example/api/v1", "/me/legal-consents"),
              QStringLiteral("https://api.sorvane.example/api/v2/me/legal-consents"));
    // A trailing slash on the base must not be doubled: "/api/v1/" and "/legal-updates" give
    // "/api/v2/legal-updates".
    EXPECT_EQ(LegalRuntime::endpoint("http://127.0.0.1:8080/api/v1/", "/legal-updates"),
              QStringLiteral("http://127.0.0.1:8080/api/v2/legal-updates"));
    EXPECT_EQ(world.cacheKey(), QStringLiteral("remote_legal_prod_sorvane-macos-test_macos"));
}
