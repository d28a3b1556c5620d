/*
 * Turns a stored moderation case into its JSON form. Fields are written in a fixed order and none
 * is left out: an unset optional becomes null, so readers can rely on each key being there.
 */
#include "moderation_case_json.h"

#include "http/endpoint_context.h"
#include "account/user_json.h"

namespace orvat::standin {

namespace {

// Gives null for an event that has not happened yet, such as the decision of a pending case.
OrderedJson optionalTime(const std::optional<qint64> &at)
{
    return at ? OrderedJson(isoUtc(*at)) : OrderedJson();
}

} // namespace

OrderedJson moderationCaseJson(const ModerationCaseRecord &c, bool canSubmit)
{
    OrderedJson json = OrderedJson::object();
    json["id"] = c.id;
    json["community_id"] = c.communityId ? OrderedJson(*c.communityId) : OrderedJson();
    json["target_type"] = toStdString(c.targetType);
    json["target_id"] = c.targetId;
    json["status"] = toStdString(c.status);
    json["title"] = toStdString(c.title);
    json["content_preview"] = toStdString(c.contentPreview);
    json["reason_code"] = toStdString(c.reasonCode);
    json["reason_note"] = toStdString(c.reasonNote);
    json["decision_reason"] = toStdString(c.decisionReason);
    json["rule_basis"] = toStdString(c.ruleBasis);
    json["restored"] = c.restored;
    json["hold_moderation_id"] =
        c.holdModerationId ? OrderedJson(*c.holdModerationId) : OrderedJson();
    json["submission_action"] =
        c.submissionAction ? OrderedJson(toStdString(*c.submissionAction)) : OrderedJson();
    // Not part of the record: the caller decides it, since it depends on who reads the case.
    json["can_submit"] = canSubmit;
    json["created_at"] = isoUtc(c.createdAt);
    json["submitted_at"] = optionalTime(c.submittedAt);
    json["decided_at"] = optionalTime(c.decidedAt);
    return json;
}

} // namespace orvat::standin
