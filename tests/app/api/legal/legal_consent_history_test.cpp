/*
 * Runs decodeLegalConsentHistory over whole pages of consent records and compares the error text,
 * if there is one. Each faulty record that is an object starts as a valid one from record() and is
 * changed in one place, so the message can be tied to that change. outcome() turns a normal return
 * or a thrown error into a string that one table can hold.
 */
#include "app/api/legal/legal_consent_history.h"
#include "app/core/errors/format_exception.h"
#include "app/models/legal/legal_errors.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

nlohmann::json record()
{
    return {{"purpose", "contact_match"},
            {"accepted_at", "2024-05-01T08:30:00Z"},
            {"documents",
             {{{"type", "privacy_policy"}, {"revision", "p1"}, {"sha256", "ab"}},
              {{"type", "user_agreement"}, {"revision", "u1"}, {"sha256", "cd"}}}}};
}

std::string outcome(const nlohmann::json &data)
{
    // An empty string stands for success. The text of a plain FormatException is replaced by a
    // fixed phrase, so its wording is left unchecked.
    try {
        decodeLegalConsentHistory(data);
        return {};
    } catch (const LegalFormatError &e) {
        return e.message().toStdString();
    } catch (const FormatException &) {
        return "not an object";
    }
}

} // namespace

TEST(LegalConsentHistory, ChecksThePageAndEveryRecord)
{
    const auto page = [](nlohmann::json items, nlohmann::json cursor) {
        return nlohmann::json{{"items", std::move(items)}, {"next_cursor", std::move(cursor)}};
    };
    nlohmann::json twenty = nlohmann::json::array();
    for (int i = 0; i < 20; ++i)
        twenty.push_back(record());
    // Twenty records are accepted in one page, and this copy with one more crosses the limit.
    nlohmann::json twentyOne = twenty;
    twentyOne.push_back(record());
    nlohmann::json withoutTime = record();
    withoutTime.erase("accepted_at");
    nlohmann::json badType = record();
    badType["documents"][0]["type"] = "children_policy";
    nlohmann::json numericSha = record();
    numericSha["documents"][1]["sha256"] = 5;

    struct Case
    {
        const char *name;
        nlohmann::json data;
        const char *outcome;
    };
    // The message names the level that failed: a missing accepted_at is a record error, while the
    // type children_policy or a numeric sha256 is a document error.
    const std::vector<Case> cases = {
        {"first page", page(twenty, ""), ""},
        {"older pages", page({record()}, "1024"), ""},
        {"21 items", page(twentyOne, ""), "Invalid consent history"},
        {"cursor with a leading zero", page({}, "0123"), "Invalid consent history"},
        {"cursor as number", page({}, 12), "Invalid consent history"},
        {"no cursor", nlohmann::json{{"items", nlohmann::json::array()}},
         "Invalid consent history"},
        {"no items", nlohmann::json{{"next_cursor", ""}}, "Invalid consent history"},
        {"no object", nlohmann::json::array(), "not an object"},
        {"record without time", page({withoutTime}, ""), "Invalid consent record"},
        {"record no object", page({"r"}, ""), "Invalid consent record"},
        {"unknown document type", page({badType}, ""), "Invalid consent document"},
        {"digest not text", page({numericSha}, ""), "Invalid consent document"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(outcome(c.data), c.outcome) << c.name;
}
