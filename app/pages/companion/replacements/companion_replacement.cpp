/*
 * Turns the JSON of a replacement offer into a CompanionReplacement, puts its state into words and
 * loads offers from the repository. Both loaders pass fromJson() to the repository as the parser,
 * and the text functions then work on the parsed fields alone. A status without wording of its own
 * gets a neutral text instead of an error.
 */
#include "companion_replacement.h"

#include "app/api/companion/companion_path.h"
#include "app/api/companion/companion_providers.h"
#include "app/models/companion/companion_display.h"
#include "app/models/companion/companion_json.h"

#include <QRegularExpression>

namespace orvat {

namespace {

// Gives three answers: null means not known yet, and anything else is a yes or a no. Besides a
// boolean, only the integer 1 is a yes, so 0, 2 and the text "true" all give false.
std::optional<bool> confirmation(const Json &object, const char *key)
{
    const Json &value = companionField(object, key);
    if (value.is_null())
        return std::nullopt;
    if (value.is_boolean())
        return value.get<bool>();
    return value.is_number_integer() && value.get<qint64>() == 1;
}

} // namespace

CompanionReplacement CompanionReplacement::fromJson(const Json &object)
{
    CompanionReplacement r;
    r.id = companionId(object);
    r.version = companionIntAt(object, "version");
    r.bookingVersion = companionOptionalInt(object, "booking_version");
    r.bookingId = companionTextAt(object, "booking_id");
    // `provider_name` wins and `new_provider_name` stands in only when it is null. An empty string
    // is not null, so it is kept and does not lead to the second field.
    const Json &name = companionField(object, "provider_name");
    r.newProviderName =
        companionText(name.is_null() ? companionField(object, "new_provider_name") : name);
    r.oldProviderName = companionTextAt(object, "old_provider_name");
    r.bookingStatus = companionTextAt(object, "booking_status");
    r.locationName = companionTextAt(object, "location_name");
    r.status = companionTextAt(object, "status");
    r.productTitle = companionTextAt(object, "product_title");
    r.rules = companionTextAt(object, "rules");
    r.buyerAccepted = confirmation(object, "buyer_accepted");
    r.providerAccepted = confirmation(object, "provider_accepted");
    r.expiresAt = companionDateAt(object, "expires_at");
    r.adults = companionIntAt(object, "adults");
    r.children = companionIntAt(object, "children");
    r.newProviderIncomeMinor = companionOptionalInt(object, "new_provider_income_minor");
    r.startAt = companionDateAt(object, "start_at");
    r.endAt = companionDateAt(object, "end_at");
    r.allowedActions = companionActions(companionField(object, "allowed_actions"));
    return r;
}

// The table is built on the first call and shared by later ones. Its keys are matched exactly, so
// "Pending" gets the fallback label.
QString companionReplacementStatus(const QString &status)
{
    static const QHash<QString, QString> labels{
        {QStringLiteral("pending"), QStringLiteral("等待双方确认")},
        {QStringLiteral("ready"), QStringLiteral("等待现场交接")},
        {QStringLiteral("committed"), QStringLiteral("替换已完成")},
        {QStringLiteral("rejected"), QStringLiteral("替换已撤回")},
        {QStringLiteral("expired"), QStringLiteral("替换已失效")},
        {QStringLiteral("cancelled"), QStringLiteral("替换已取消")},
    };
    return labels.value(status, QStringLiteral("替换状态待核验"));
}

// Only "ready" looks at the booking as well. An empty booking status is treated like IN_SERVICE,
// so "ready" with no booking status says that the present provider carries on until the handover,
// while "ready" with any other status refers the reader to the latest arrangement and the buttons
// on offer.
QString companionReplacementExplanation(const CompanionReplacement &replacement)
{
    const QString &status = replacement.status;
    if (status == QLatin1String("ready"))
        return replacement.bookingStatus.isEmpty() ||
                       replacement.bookingStatus == QLatin1String("IN_SERVICE")
                   ? QStringLiteral("双方已确认方案，原服务人员继续履约，现场交接后才切换。")
                   : QStringLiteral("方案已确认，请核对最新服务安排，交接操作以当前可用按钮为准。");
    if (status == QLatin1String("committed"))
        return QStringLiteral("本次人员替换已生效。");
    if (status == QLatin1String("pending"))
        return QStringLiteral("购买人和新服务人员分别确认后，方案才能继续。");
    if (status == QLatin1String("rejected"))
        return QStringLiteral("本次替换已被拒绝或撤回，未承接的时段已释放。");
    if (status == QLatin1String("expired"))
        return QStringLiteral("本次替换未在有效时间内完成，不能继续确认。");
    if (status == QLatin1String("cancelled"))
        return QStringLiteral("本次替换已取消，请以有效服务安排为准。");
    return QStringLiteral("请刷新确认最新替换状态。");
}

// Keeps "not known" apart from "not confirmed": no value reads as waiting to be synced, false as
// waiting for the confirmation.
QString companionReplacementConfirmation(const std::optional<bool> &accepted)
{
    if (!accepted)
        return QStringLiteral("待同步");
    return *accepted ? QStringLiteral("已确认") : QStringLiteral("待确认");
}

QString companionReplacementSpan(const CompanionReplacement &replacement)
{
    return companionTime(replacement.startAt) + QStringLiteral("\n至 ") +
           companionTime(replacement.endAt);
}

// The code is tested as text, so leading zeros count: "012345" is valid, while "12345" and "12
// 345" are not.
bool companionHandoverCodeValid(const QString &code)
{
    static const QRegularExpression sixDigits(QStringLiteral("^[0-9]{6}$"));
    return sixDigits.match(code).hasMatch();
}

// An empty booking id asks for the provider's own offers; otherwise the path is /bookings, the id,
// then /replacement-offers. The id is added through id() as a step of its own rather than joined
// into the text of the path.
QCoro::Task<CompanionPage<CompanionReplacement>> loadCompanionReplacements(Ref ref,
                                                                           QString bookingId)
{
    const auto repository = ref.watch(companionRepositoryProvider);
    CompanionPath path(bookingId.isEmpty() ? "/provider/replacement-offers" : "/bookings");
    if (!bookingId.isEmpty())
        path.id(bookingId).then(QStringLiteral("/replacement-offers"));
    auto pending = repository->page(std::move(path), &CompanionReplacement::fromJson);
    CompanionPage<CompanionReplacement> page = co_await std::move(pending);
    co_return page;
}

// Uses the same parser as the list, so a replacement has the same fields whether it came from a
// page of offers or was read by its id.
QCoro::Task<CompanionReplacement> loadCompanionReplacementDetail(Ref ref, QString replacementId)
{
    const auto repository = ref.watch(companionRepositoryProvider);
    CompanionPath path("/replacement-offers");
    path.id(replacementId);
    auto pending = repository->read(std::move(path), &CompanionReplacement::fromJson);
    CompanionReplacement replacement = co_await std::move(pending);
    co_return replacement;
}

} // namespace orvat
