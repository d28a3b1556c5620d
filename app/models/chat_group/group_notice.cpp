#include "group_notice.h"

#include "app/core/json/api_decoders.h"
#include "framework/time/iso_date_time.h"

namespace orvat {

QString groupNoticeSectionApiValue(GroupNoticeSection section)
{
    switch (section) {
    case GroupNoticeSection::pending:
        return QStringLiteral("pending");
    case GroupNoticeSection::processed:
        return QStringLiteral("processed");
    case GroupNoticeSection::removed:
        break;
    }
    return QStringLiteral("removed");
}

bool isApplicationSection(GroupNoticeSection section)
{
    return section != GroupNoticeSection::removed;
}

namespace groupnoticejson {

namespace {
const Json *at(const Json &object, const char *key)
{
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(key);
    return found == object.end() || found->is_null() ? nullptr : &*found;
}
} // namespace

qint64 integer(const Json &object, const char *key)
{
    const Json *value = at(object, key);
    if (!value || !(value->is_number() || value->is_string()))
        return 0;
    if (value->is_string()) {
        // Only a decimal integer counts: "3.9" as text is no integer.
        bool ok = false;
        const qint64 parsed =
            QString::fromStdString(value->get<std::string>()).trimmed().toLongLong(&ok);
        return ok ? parsed : 0;
    }
    return ApiDecoders::tryInteger(*value).value_or(0);
}

std::optional<QDateTime> timestamp(const Json &object, const char *key)
{
    const Json *value = at(object, key);
    if (!value || !value->is_string())
        return std::nullopt;
    return IsoDateTime::parse(QString::fromStdString(value->get<std::string>()));
}

QString text(const Json &object, const char *key, const QString &fallback)
{
    const Json *value = at(object, key);
    return value ? jsonValueText(*value) : fallback;
}

} // namespace groupnoticejson

using namespace groupnoticejson;

GroupNoticeDecisionResult GroupNoticeDecisionResult::fromJson(const Json &object)
{
    GroupNoticeDecisionResult result;
    result.id = integer(object, "id");
    result.userId = integer(object, "user_id");
    result.status = text(object, "status", QString());
    result.version = integer(object, "version");
    result.reviewedAt = timestamp(object, "reviewed_at");
    if (const qint64 reviewer = integer(object, "reviewed_by_user_id"); reviewer > 0)
        result.reviewedByUserId = reviewer;
    const QString note = text(object, "review_note", QString()).trimmed();
    if (!note.isEmpty())
        result.reviewNote = note;
    return result;
}

ManagedGroupApplicationNotice ManagedGroupApplicationNotice::fromJson(const Json &object)
{
    ManagedGroupApplicationNotice notice;
    notice.id = integer(object, "id");
    notice.chatGroupId = integer(object, "chat_group_id");
    notice.chatGroupName = text(object, "chat_group_name", notice.chatGroupName);
    notice.userId = integer(object, "user_id");
    notice.nickname = text(object, "nickname", notice.nickname);
    notice.avatarUrl = text(object, "avatar_url", QString());
    notice.applicationMessage = text(object, "application_message", QString());
    notice.status = text(object, "status", notice.status);
    notice.requestSource = text(object, "request_source", notice.requestSource);
    notice.requestedByUserId = integer(object, "requested_by_user_id");
    notice.createdAt = timestamp(object, "created_at");
    notice.occurredAt = timestamp(object, "occurred_at");
    return notice;
}

ManagedGroupApplicationNotice
ManagedGroupApplicationNotice::applyDecision(const GroupNoticeDecisionResult &result) const
{
    ManagedGroupApplicationNotice decided = *this;
    decided.status = result.status;
    decided.occurredAt = result.reviewedAt;
    return decided;
}

ManagedGroupRemovalNotice ManagedGroupRemovalNotice::fromJson(const Json &object)
{
    ManagedGroupRemovalNotice notice;
    notice.id = integer(object, "id");
    notice.chatGroupName = text(object, "chat_group_name", notice.chatGroupName);
    notice.userId = integer(object, "user_id");
    notice.nickname = text(object, "nickname", notice.nickname);
    notice.avatarUrl = text(object, "avatar_url", QString());
    notice.leftAt = timestamp(object, "left_at");
    notice.leaveSource = text(object, "leave_source", QString());
    notice.occurredAt = timestamp(object, "occurred_at");
    return notice;
}

} // namespace orvat
