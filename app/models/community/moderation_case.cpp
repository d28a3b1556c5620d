/*
 * Decodes a moderation case and derives what the screens ask of it: a status label and whether the
 * viewer may decide it. Two facts are settled at decoding, the strict flags and whether the
 * content was hidden; the label and canSubmit() are worked out from the stored fields on each
 * call.
 */
#include "moderation_case.h"

#include "app/models/feed/feed_json_readers.h"

namespace orvat {

namespace {

using feedjson::member;

bool onlyTrue(const Json &object, const char *key)
{
    const Json *value = member(object, key);
    // The type test must come before get<bool>(), which fails on other types. A 1 or the text
    // "true" therefore gives false.
    return value && value->is_boolean() && value->get<bool>();
}

std::optional<QDateTime> date(const Json &object, const char *key)
{
    const Json *value = member(object, key);
    if (!value || value->is_null())
        return std::nullopt;
    // Text that is no ISO date parses to an invalid QDateTime, which the next test turns into
    // nothing, so a stored date is a valid one.
    const QDateTime parsed = QDateTime::fromString(jsonValueText(*value), Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

bool wasHidden(const Json &object)
{
    // A hold id of 0 still names a hold: presence is what counts.
    const Json *hold = member(object, "hold_moderation_id");
    if (hold && !hold->is_null())
        return true;
    // Without a hold, the submission decides: "hide" gives true, other text false.
    return feedjson::readText(member(object, "submission_action")) == u"hide";
}

} // namespace

ModerationCase ModerationCase::fromJson(const Json &object)
{
    ModerationCase result;
    result.id = feedjson::readInt(member(object, "id"));
    result.targetId = feedjson::readInt(member(object, "target_id"));
    result.targetType = feedjson::readText(member(object, "target_type"), QStringLiteral("post"));
    result.status = feedjson::readText(member(object, "status"));
    result.title = feedjson::readText(member(object, "title"));
    result.contentPreview = feedjson::readText(member(object, "content_preview"));
    result.reasonCode = feedjson::readText(member(object, "reason_code"));
    result.reasonNote = feedjson::readText(member(object, "reason_note"));
    result.decisionReason =
        feedjson::readText(feedjson::either(object, "decision_reason", "decision_reason_note"));
    result.ruleBasis = feedjson::readText(member(object, "rule_basis"));
    result.restored = onlyTrue(object, "restored");
    result.hidden = wasHidden(object);
    result.canSubmitFlag = onlyTrue(object, "can_submit");
    result.createdAt = date(object, "created_at");
    result.submittedAt = date(object, "submitted_at");
    result.decidedAt = date(object, "decided_at");
    return result;
}

QString ModerationCase::statusLabel() const
{
    if (status == u"pending")
        return QStringLiteral("待社区处理");
    if (status == u"platform_pending")
        return QStringLiteral("平台审核中");
    if (status == u"confirmed")
        return QStringLiteral("平台已确认下架");
    // The one status whose label depends on `hidden`: a rejected case that hid the content had
    // something to undo.
    if (status == u"rejected")
        return hidden ? QStringLiteral("平台已撤销隐藏") : QStringLiteral("平台未确认违规");
    return QStringLiteral("状态待更新");
}

bool ModerationCase::canSubmit() const
{
    // Both are needed: a leftover can_submit on a "confirmed" case does not reopen it.
    return status == u"pending" && canSubmitFlag;
}

} // namespace orvat
