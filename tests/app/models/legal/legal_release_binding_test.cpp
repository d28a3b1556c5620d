/*
 * Checks how a legal release in JSON becomes a binding and what the binding then answers. The
 * parser cases start from a valid release, change it and compare the exact error, which also fixes
 * the order of some of the parser's checks. The other tests read the identity, compare document
 * bytes with the release, and ask whether consent to one release also covers another.
 * LegalReleaseFixture gives each test its valid starting point.
 */
#include "app/models/legal/legal_errors.h"
#include "app/models/legal/legal_release_binding.h"
#include "legal_release_fixture.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

// The parser's message for `release`, or "" when it parses.
std::string parseError(const OrderedJson &release)
{
    // Only LegalFormatError is turned into text. Any other exception, such as one from the JSON
    // library about a wrong type, leaves this function and fails the test, so the cases also show
    // that the parser reports wrong types itself.
    try {
        LegalReleaseBinding::fromJson(release);
        return {};
    } catch (const LegalFormatError &e) {
        return e.message().toStdString();
    }
}

// One change to a valid release, made in place, and the error that must follow from it.
struct Case
{
    const char *name;
    std::function<void(OrderedJson &)> change;
    const char *error; // "" = parses
};

// The reference points into the release, so it must not be used after entries were added to or
// removed from the array.
OrderedJson &firstDocument(OrderedJson &r)
{
    return r["documents"][0];
}

} // namespace

TEST(LegalReleaseBinding, ParsesStrictlyAndStopsAtTheFirstFailure)
{
    // legal_version may be absent, and otherwise has to be an integer from 1 to 2147483647: 0,
    // 2147483648, 3.0 and the text "3" are all refused. Texts are not trimmed into shape, so
    // "legal-1 " with its space at the end is an error. The set of documents is checked as a whole
    // too: one too few and one too many give the same message.
    const std::vector<Case> cases = {
        {"valid", [](OrderedJson &) {}, ""},
        {"schema as text", [](OrderedJson &r) { r["schema_version"] = "1"; },
         "Unapproved legal release"},
        {"schema as 1.0", [](OrderedJson &r) { r["schema_version"] = 1.0; },
         "Unapproved legal release"},
        {"not approved", [](OrderedJson &r) { r["status"] = "draft"; }, "Unapproved legal release"},
        {"trailing space", [](OrderedJson &r) { r["legal_release_id"] = "legal-1 "; },
         "Missing or invalid legal_release_id"},
        {"empty text", [](OrderedJson &r) { r["channel"] = ""; }, "Missing or invalid channel"},
        {"missing effective_at", [](OrderedJson &r) { r.erase("effective_at"); },
         "Missing or invalid effective_at"},
        {"identity order: first bad key wins",
         [](OrderedJson &r) {
             // Both keys are bad here. The error names client_release_id although it is changed
             // second, because the parser checks it before change_summary.
             r["change_summary"] = 3;
             r["client_release_id"] = nullptr;
         },
         "Missing or invalid client_release_id"},
        {"unknown environment", [](OrderedJson &r) { r["environment"] = "staging"; },
         "Invalid legal release identity"},
        {"unknown platform", [](OrderedJson &r) { r["platform"] = "linux"; },
         "Invalid legal release identity"},
        {"effective_at no date", [](OrderedJson &r) { r["effective_at"] = "soon"; },
         "Invalid legal release identity"},
        {"version as text \"3\"", [](OrderedJson &r) { r["legal_version"] = "3"; },
         "Invalid unified legal version"},
        {"version 3.0", [](OrderedJson &r) { r["legal_version"] = 3.0; },
         "Invalid unified legal version"},
        {"version 0", [](OrderedJson &r) { r["legal_version"] = 0; },
         "Invalid unified legal version"},
        {"version 2^31", [](OrderedJson &r) { r["legal_version"] = 2147483648LL; },
         "Invalid unified legal version"},
        {"version negative", [](OrderedJson &r) { r["legal_version"] = -4; },
         "Invalid unified legal version"},
        {"version 2^31-1", [](OrderedJson &r) { r["legal_version"] = 2147483647; }, ""},
        {"version absent", [](OrderedJson &r) { r.erase("legal_version"); }, ""},
        {"null version, nested one is used",
         [](OrderedJson &r) {
             // A null version counts as absent, so the parser goes on to the nested one. That one
             // is text and therefore refused, and the error is the proof that it was read.
             r["legal_version"] = nullptr;
             r["remote_update"] = {{"legal_version", "7"}};
         },
         "Invalid unified legal version"},
        {"present null app_version", [](OrderedJson &r) { r["app_version"] = nullptr; },
         "Missing or invalid app_version"},
        {"present build_id", [](OrderedJson &r) { r["build_id"] = "b7"; }, ""},
        {"blank effective_notice", [](OrderedJson &r) { r["effective_notice"] = "  "; },
         "Missing or invalid effective_notice"},
        {"documents missing", [](OrderedJson &r) { r.erase("documents"); }, "Missing documents"},
        {"documents entry no object",
         [](OrderedJson &r) { r["documents"].push_back("privacy_policy"); },
         "Invalid documents entry"},
        {"document without revision", [](OrderedJson &r) { firstDocument(r).erase("revision"); },
         "Missing or invalid revision"},
        {"upper-case digest",
         [](OrderedJson &r) {
             // The digest keeps its value and changes only its spelling, so the refusal is about
             // the form and not about a wrong hash.
             std::string sha = firstDocument(r)["sha256"];
             std::transform(sha.begin(), sha.end(), sha.begin(), ::toupper);
             firstDocument(r)["sha256"] = sha;
         },
         "Invalid document reference"},
        {"asset outside the releases",
         [](OrderedJson &r) { firstDocument(r)["asset"] = "assets/legal/p.html"; },
         "Invalid document reference"},
        {"asset not html",
         [](OrderedJson &r) { firstDocument(r)["asset"] = "assets/legal/releases/p.txt"; },
         "Invalid document reference"},
        {"same type twice", [](OrderedJson &r) { r["documents"][1]["type"] = "privacy_policy"; },
         "Duplicate legal document"},
        {"third document of a new type",
         [](OrderedJson &r) {
             // Starts as a copy of a valid document and gets a type of its own, so it is neither a
             // bad reference nor a duplicate. Only the check of the whole set can refuse it.
             OrderedJson extra = r["documents"][0];
             extra["type"] = "children_policy";
             r["documents"].push_back(extra);
         },
         "Incomplete legal documents"},
        {"one document", [](OrderedJson &r) { r["documents"].erase(1); },
         "Incomplete legal documents"},
        {"purposes missing", [](OrderedJson &r) { r.erase("purposes"); }, "Missing purposes"},
        {"purpose entry no object", [](OrderedJson &r) { r["purposes"].push_back(1); },
         "Invalid purposes entry"},
        {"purpose id twice", [](OrderedJson &r) { r["purposes"][1]["id"] = "bootstrap"; },
         "Invalid legal purpose"},
        {"required as text", [](OrderedJson &r) { r["purposes"][0]["required"] = "true"; },
         "Invalid legal purpose"},
        {"purposes empty", [](OrderedJson &r) { r["purposes"] = OrderedJson::array(); },
         "Missing bootstrap requirement"},
        {"all optional", [](OrderedJson &r) { r["purposes"][0]["required"] = false; },
         "Missing bootstrap requirement"},
    };
    const OrderedJson valid = LegalReleaseFixture().json();
    for (const auto &c : cases) {
        // Each case gets its own copy, otherwise the changes would add up and a later case would
        // stop at an earlier fault.
        OrderedJson release = valid;
        c.change(release);
        EXPECT_EQ(parseError(release), c.error) << c.name;
    }
}

TEST(LegalReleaseBinding, KeepsIdentityInEntryOrderAndTextsUnchanged)
{
    OrderedJson release = LegalReleaseFixture().json();
    // The values are set as effective_notice, app_version, legal_version, while identity() is
    // expected to list them the other way round, after change_summary.
    release["effective_notice"] = "自 2025 年 6 月 1 日起生效";
    release["app_version"] = "1.0.3";
    release["legal_version"] = 12;
    const auto binding = LegalReleaseBinding::fromJson(release);
    QStringList keys;
    for (const auto &[key, value] : binding.identity())
        keys.append(key);
    EXPECT_EQ(keys,
              QStringList({"client_release_id", "environment", "platform", "channel",
                           "legal_release_id", "required_consent_set", "effective_at",
                           "change_summary", "legal_version", "app_version", "effective_notice"}));
    EXPECT_EQ(binding.legalVersion(), 12);
    // The version is a number in legalVersion() but text in the identity, where it is stored along
    // with the other entries.
    EXPECT_EQ(binding.identityValue("legal_version"), QStringLiteral("12"));
    EXPECT_EQ(binding.effectiveNotice(), QStringLiteral("自 2025 年 6 月 1 日起生效"));
    EXPECT_EQ(binding.documents().first().type, QStringLiteral("privacy_policy"));
}

TEST(LegalReleaseBinding, ChecksIdentityAndDocumentBytes)
{
    const LegalReleaseFixture fixture;
    const auto binding = fixture.binding();
    // There is no return value to look at: a match passes silently and a mismatch throws.
    EXPECT_NO_THROW(binding.validateIdentity("prod", "macos"));
    EXPECT_THROW(binding.validateIdentity("beta", "macos"), LegalFormatError);
    LegalReleaseFixture test = fixture;
    // Now the release itself belongs to another environment, while the caller asks for the same
    // one as in the first check.
    test.environment = "test";
    EXPECT_THROW(test.binding().validateIdentity("prod", "macos"), LegalFormatError);

    const QByteArray html = fixture.document("privacy_policy").html;
    EXPECT_NO_THROW(binding.verifyDocument("privacy_policy", html));
    // Writing to the copy leaves html intact for the last check. The length stays the same, so
    // only a comparison of the contents can notice the change.
    QByteArray changed = html;
    changed[changed.size() - 3] = 'X';
    // Written out with try and catch because the message is checked as well, not just the type of
    // the exception.
    try {
        binding.verifyDocument("privacy_policy", changed);
        FAIL() << "a changed byte must not verify";
    } catch (const LegalFormatError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Legal document integrity failure"));
    }
    // The bytes are those of a real document, but the release has none of the type asked for.
    EXPECT_THROW(binding.verifyDocument("children_policy", html), LegalFormatError);
}

TEST(LegalReleaseBinding, SameConsentFollowsDigestsPurposeRevisionsAndEnvironment)
{
    const LegalReleaseFixture base;
    // purpose is the one whose consent is asked about, and same tells whether the two releases
    // count as equal for it.
    struct ConsentCase
    {
        const char *name;
        std::function<void(LegalReleaseFixture &)> change;
        const char *purpose;
        bool same;
    };
    // For bootstrap the set of required purposes counts, so making another purpose required
    // changes the answer. contact_match is compared by its own revision, and a new bootstrap
    // revision does not affect it. A changed document digest breaks the match for either purpose.
    const std::vector<ConsentCase> cases = {
        {"identical", [](LegalReleaseFixture &) {}, "bootstrap", true},
        {"other release id and summary",
         [](LegalReleaseFixture &f) {
             // Names and descriptions do not matter: even the document's revision is renamed here,
             // but its html, and with it the digest, stays the same.
             f.legalReleaseId = "legal-9";
             f.changeSummary = "别的说明";
             f.documents[0].revision = "privacy-renamed";
         },
         "bootstrap", true},
        {"changed digest", [](LegalReleaseFixture &f) { f.documents[1].html += " "; }, "bootstrap",
         false},
        {"changed digest, optional purpose",
         [](LegalReleaseFixture &f) { f.documents[1].html += " "; }, "contact_match", false},
        {"bootstrap revision, contact_match asked",
         [](LegalReleaseFixture &f) { f.purposes[0].revision = "bootstrap-r2"; }, "contact_match",
         true},
        {"bootstrap revision", [](LegalReleaseFixture &f) { f.purposes[0].revision = "r2"; },
         "bootstrap", false},
        {"another required purpose", [](LegalReleaseFixture &f) { f.purposes[2].required = true; },
         "bootstrap", false},
        {"contact_match revision",
         [](LegalReleaseFixture &f) { f.purposes[1].revision = "contact-r2"; }, "contact_match",
         false},
        {"purpose missing in the other", [](LegalReleaseFixture &f) { f.purposes.removeAt(1); },
         "contact_match", false},
        {"environment", [](LegalReleaseFixture &f) { f.environment = "test"; }, "bootstrap", false},
    };
    for (const auto &c : cases) {
        // Starts as a copy of the base and is changed before binding() is called, so the digests
        // belong to the changed html.
        LegalReleaseFixture other = base;
        c.change(other);
        EXPECT_EQ(base.binding().sameConsentAs(other.binding(), c.purpose), c.same) << c.name;
    }
}
