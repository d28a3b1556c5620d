/*
 * Takes in a signed-in account's report of something it can see and stores it. The handler fills
 * one ReportRecord step by step: target, reason, note, evidence. It then checks that the target is
 * visible, and only after that opens a transaction to write. Every refusal is thrown before the
 * first report row is added, and a retried request is answered before its fields are looked at.
 */
#include "http/character_count.h"
#include "content/content_requests.h"
#include "http/endpoint_context.h"
#include "http/json_body.h"
#include "chat_group/group_access.h"
#include "http/idempotent_request.h"
#include "im/reported_message.h"

namespace orvat::standin {

namespace {
// Counted in characters after trimming, not in bytes or UTF-16 units of the raw text.
constexpr qsizetype kMaxReasonNote = 500;
constexpr std::size_t kMaxEvidence = 3;

const QStringList &reasonCodes()
{
    static const QStringList codes{QStringLiteral("spam"),        QStringLiteral("harassment"),
                                   QStringLiteral("pornography"), QStringLiteral("violence"),
                                   QStringLiteral("fraud"),       QStringLiteral("illegal_content"),
                                   QStringLiteral("other")};
    return codes;
}

// Kinds named by an id; each must be one the account can see.
const QStringList &targetsById()
{
    static const QStringList types{QStringLiteral("chat_group"), QStringLiteral("post"),
                                   QStringLiteral("comment"), QStringLiteral("community")};
    return types;
}

// A comment still shown in a post the account can see.
void visibleComment(World &world, qint64 commentId, qint64 userId)
{
    // Missing and deleted comments get the same answer. The post is checked last, because its id
    // is known only from the comment.
    const auto comment = world.content.comments.find(commentId);
    if (!comment || comment->status == QLatin1String("deleted"))
        throw ApiError::notFound(QStringLiteral("评论不存在或已删除"));
    visiblePost(world, comment->postId, userId);
}

// A report of something the account can see: a chat group, a post, a
// comment, a community, or a chat message it received.
Reply report(EndpointContext &m, const RouteContext &route)
{
    const qint64 userId = route.auth().userId;
    const Json body = jsonObjectBody(route.request);
    // A retry gets the first answer even when what it named has changed since.
    IdempotentRequest write(m.world, route);
    // This comes before the field and visibility checks, since a post deleted after the first call
    // would otherwise turn the retry into an error.
    if (auto replay = write.replay())
        return *replay;
    const Fields fields(body);
    ReportRecord record;
    record.reporterUserId = userId;
    record.targetType = fields.text("target_type", 32);
    const bool message = record.targetType == QLatin1String("im_message");
    // Chat messages are let past this list because they have no numeric id; the branches below ask
    // for a description instead.
    if (!message && !targetsById().contains(record.targetType))
        throw ApiError::invalidParameter(QStringLiteral("暂不支持举报该类型的内容"));
    const auto targetId = body.find("target_id");
    // The two ways of naming a target exclude each other: a message with a target_id is refused,
    // and so is a post with an im_message_ref.
    if (message) {
        // A message is named by its description alone.
        if (targetId != body.end())
            throw fields.invalid("target_id");
        if (!fields.has("im_message_ref"))
            throw fields.invalid("im_message_ref");
        record.imMessageRef =
            checkedReportedMessage(m.im, body.at("im_message_ref"), m.currentUser(route).imUserId);
    } else {
        // The tests run from presence to type to value, so get() is reached only for an integer. A
        // missing id, "5", 5.0 and 0 are all refused.
        if (targetId == body.end() || !targetId->is_number_integer() ||
            targetId->get<qint64>() <= 0)
            throw fields.invalid("target_id");
        if (fields.has("im_message_ref"))
            throw fields.invalid("im_message_ref");
        record.targetId = targetId->get<qint64>();
    }
    record.reasonCode = fields.text("reason_code", 32);
    if (!reasonCodes().contains(record.reasonCode))
        throw fields.invalid("reason_code");
    // The raw text may run to 500 * 8 = 4000, a coarse bound that leaves room for padding. The
    // real limit applies after trimming: 490 characters between 20 spaces pass, 501 without spaces
    // do not. A blank note is left unset.
    if (const auto note = fields.optionalText("reason_note", kMaxReasonNote * 8)) {
        const QString trimmed = note->trimmed();
        if (characterCount(trimmed) > kMaxReasonNote)
            throw fields.invalid("reason_note");
        if (!trimmed.isEmpty())
            record.reasonNote = trimmed;
    }
    if (fields.has("evidence_asset_ids")) {
        for (const Json &id : fields.array("evidence_asset_ids", kMaxEvidence)) {
            // An element that is not a string becomes an empty id and goes through the same lookup
            // as the others.
            const QString assetId = id.is_string() ? toQString(id.get<std::string>()) : QString();
            const auto asset = m.world.media.find(assetId);
            // An unknown asset, another account's asset and one uploaded for a different purpose
            // share one error, so the caller does not learn which it was.
            if (!asset || asset->ownerId != userId ||
                asset->purpose != QLatin1String("report_evidence"))
                throw fields.invalid("evidence_asset_ids");
            record.evidenceAssetIds.append(assetId);
        }
    }
    // An im_message matches none of these branches; its description was checked above. A community
    // only has to exist, while the other kinds are checked against the account.
    if (record.targetType == QLatin1String("chat_group"))
        visibleGroup(m.world, record.targetId, userId);
    else if (record.targetType == QLatin1String("post"))
        visiblePost(m.world, record.targetId, userId);
    else if (record.targetType == QLatin1String("comment"))
        visibleComment(m.world, record.targetId, userId);
    else if (record.targetType == QLatin1String("community") &&
             !m.world.content.communities.find(record.targetId))
        throw ApiError::notFound(QStringLiteral("社区不存在"));

    // The report and the answer kept for its key are committed together. With separate commits, a
    // failure in between could leave a report whose retry files a second one.
    Database::Transaction transaction(m.world.db());
    OrderedJson data = OrderedJson::object();
    data["id"] = m.world.social.reports.add(record, m.now());
    data["status"] = "submitted";
    Reply reply = write.answer(data, m.now());
    transaction.commit();
    return reply;
}
} // namespace

void addReportRoutes(Router &router, EndpointContext &context)
{
    EndpointContext *m = &context;
    router.add("POST", QStringLiteral("/api/v1/reports"), Access::SignedIn,
               [m](const RouteContext &r) { return report(*m, r); });
}

} // namespace orvat::standin
