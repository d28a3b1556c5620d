/*
 * Checks what RemoteLegalUpdate::parse makes of a release object, given the release in force and a
 * fixed time. There are three results: an update with a scope key, nothing when the update does
 * not apply here or not yet, and a LegalFormatError when it is malformed. The first test sends a
 * table of altered objects through outcome(), which folds these results into one string. The
 * second compares digests and checks the exact text of the proof. Both start from newer(), which
 * is one version ahead of the default fixture that stands for the release in force.
 */
#include "app/models/legal/legal_errors.h"
#include "app/models/legal/remote_legal_update.h"
#include "legal_release_fixture.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

// A fixed time keeps the date cases independent of the clock. The fixture's default effective_at,
// 2025-06-01, lies before it, and the 2026-02-01 of the "not yet effective" case lies after it.
const QDateTime now = QDateTime::fromString(QStringLiteral("2026-01-01T00:00:00Z"), Qt::ISODate);

// "none", the parse error, or "scope:<key>".
std::string outcome(const OrderedJson &object, const LegalReleaseBinding &inForce)
{
    // Only a LegalFormatError becomes text; another kind of exception leaves this function and
    // fails the test.
    try {
        const auto update = RemoteLegalUpdate::parse(object, inForce, now);
        return update ? "scope:" + update->scopeKey().toStdString() : "none";
    } catch (const LegalFormatError &e) {
        return e.message().toStdString();
    }
}

LegalReleaseFixture newer()
{
    // The version goes from 1 to 2 together with the release id, the revisions and the digests.
    // Environment, platforms and purposes keep their defaults, so a case that alters one of them
    // differs in that point alone.
    LegalReleaseFixture f = LegalReleaseFixture().withNewDocuments("v2");
    f.legalVersion = 2;
    f.legalReleaseId = "legal-2";
    return f;
}

} // namespace

TEST(RemoteLegalUpdate, AppliesOnlyToThisInstallationAndRejectsMalformedUpdates)
{
    const auto package = LegalReleaseFixture().binding();
    struct Case
    {
        const char *name;
        // A function lets a case build its own object and alter it without touching the others.
        std::function<OrderedJson()> object;
        const char *outcome;
    };
    const std::vector<Case> cases = {
        {"bootstrap", [] { return newer().remote(3, "bootstrap"); }, "scope:bootstrap"},
        {"notice keyed as notice", [] { return newer().remote(3, "bootstrap", false); },
         "scope:notice"},
        {"optional purpose", [] { return newer().remote(3, "contact_match"); },
         "scope:contact_match"},
        {"other environment",
         [] {
             auto f = newer();
             f.environment = "test";
             return f.remote(3, "bootstrap");
         },
         "none"},
        {"other client release",
         [] {
             auto o = newer().remote(3, "bootstrap");
             // The block stays well formed but names another client release, so the update is
             // passed over and not rejected.
             o["remote_update"]["client_release_ids"] = {"sorvane-macos-0.9"};
             return o;
         },
         "none"},
        {"platforms without macos",
         [] {
             auto f = newer();
             f.platforms = {"ios", "android"};
             return f.remote(3, "bootstrap");
         },
         "none"},
        {"not yet effective",
         [] {
             auto f = newer();
             f.effectiveAt = "2026-02-01T00:00:00Z";
             return f.remote(3, "bootstrap");
         },
         "none"},
        {"no remote_update",
         [] {
             auto o = newer().remote(3, "bootstrap");
             o.erase("remote_update");
             return o;
         },
         "Invalid remote legal update"},
        {"sequence 0",
         [] {
             auto o = newer().remote(3, "bootstrap");
             // Zero is a number but no valid sequence. The text "3" in the next case fails too,
             // although the number 3 passes.
             o["remote_update"]["sequence"] = 0;
             return o;
         },
         "Invalid remote legal update"},
        {"sequence as text",
         [] {
             auto o = newer().remote(3, "bootstrap");
             o["remote_update"]["sequence"] = "3";
             return o;
         },
         "Invalid remote legal update"},
        {"unknown scope", [] { return newer().remote(3, "marketing"); },
         "Invalid remote legal update"},
        {"platforms missing",
         [] {
             auto o = newer().remote(3, "bootstrap");
             // A list without "macos" means the update is for others and gives "none"; a list that
             // is absent makes the update malformed.
             o.erase("platforms");
             return o;
         },
         "Invalid remote legal update"},
        {"no unified version",
         [] {
             auto f = newer();
             f.legalVersion.reset();
             return f.remote(3, "bootstrap");
         },
         "Missing unified legal version"},
        {"version only in remote_update",
         [] {
             auto f = newer();
             f.legalVersion.reset();
             auto o = f.remote(3, "bootstrap");
             // The version may stand in the remote_update block when the release itself has none.
             o["remote_update"]["legal_version"] = 2;
             return o;
         },
         "scope:bootstrap"},
        {"asset not named after revision",
         [] {
             auto o = newer().remote(3, "bootstrap");
             // The revision is "privacy-1-v2", so the path would have to be
             // "assets/legal/releases/privacy-1-v2.html", as asset() builds it.
             o["documents"][0]["asset"] = "assets/legal/releases/other.html";
             return o;
         },
         "Invalid remote document path"},
        {"contact_match required",
         [] {
             auto f = newer();
             f.purposes[1].required = true;
             return f.remote(3, "contact_match");
         },
         "Unsupported purpose"},
        {"bootstrap optional",
         [] {
             auto f = newer();
             // Index 0 is bootstrap and index 1 contact_match. Swapping their flags still leaves
             // exactly one required purpose, and the release is refused all the same.
             f.purposes[0].required = false;
             f.purposes[1].required = true;
             return f.remote(3, "bootstrap");
         },
         "Unsupported purpose"},
        {"scope not a purpose",
         [] {
             auto f = newer();
             // Index 2 is diagnostic_feedback, so the scope names a purpose this release no longer
             // lists. That gives another error than "marketing", which the fixture never lists.
             f.purposes.removeAt(2);
             return f.remote(3, "diagnostic_feedback");
         },
         "Unsupported purpose"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(outcome(c.object(), package), c.outcome) << c.name;

    // Here the version is missing from the release in force. The update carries version 2, yet the
    // same error comes back.
    LegalReleaseFixture unversioned;
    unversioned.legalVersion.reset();
    EXPECT_EQ(outcome(newer().remote(3, "bootstrap"), unversioned.binding()),
              "Missing unified legal version");
}

TEST(RemoteLegalUpdate, DigestIgnoresKeyOrderAndProofNamesTheRelease)
{
    const auto package = LegalReleaseFixture().binding();
    const OrderedJson object = newer().remote(3, "bootstrap");
    // OrderedJson keeps insertion order, so walking backwards gives the same members in the
    // opposite order. Only the top level is turned round; nested objects stay as they were.
    OrderedJson reordered = OrderedJson::object();
    for (auto it = object.crbegin(); it != object.crend(); ++it)
        reordered[it.key()] = it.value();
    const auto a = RemoteLegalUpdate::parse(object, package, now);
    const auto b = RemoteLegalUpdate::parse(reordered, package, now);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->digest(), b->digest());
    // A 32-byte hash written in hex takes 64 characters.
    EXPECT_EQ(a->digest().size(), 64);
    // The summary text is neither a version nor part of a document, yet changing it must change
    // the digest.
    OrderedJson changed = object;
    changed["change_summary"] = "另一段说明";
    EXPECT_NE(RemoteLegalUpdate::parse(changed, package, now)->digest(), a->digest());

    const OrderedJson proof = a->proof("0f8fad5b-d9cb-469f-a165-70867728950e");
    // Comparing the dumped text makes member order and the lack of spaces part of the check. The
    // expected digests come from fresh newer() fixtures, which have the same HTML as the one
    // parsed above.
    EXPECT_EQ(toQString(proof.dump()),
              QStringLiteral("{\"event_id\":\"0f8fad5b-d9cb-469f-a165-70867728950e\","
                             "\"release_id\":\"legal-2\",\"environment\":\"prod\","
                             "\"accepted\":true,\"documents\":[{\"type\":\"privacy_policy\","
                             "\"revision\":\"privacy-1-v2\",\"sha256\":\"") +
                  newer().documents[0].sha256() +
                  QStringLiteral("\"},{\"type\":\"user_agreement\",\"revision\":"
                                 "\"agreement-1-v2\",\"sha256\":\"") +
                  newer().documents[1].sha256() + QStringLiteral("\"}]}"));
}
