/*
 * Stateless rules that turn a route, the form's inputs and a booking window into what the
 * reservation form sends and shows. The mode derived from the route steers the titles, the pricing
 * body and the bottom bar. The serialized pricing body doubles as the quote signature, so one
 * function decides both what is asked and when the inputs count as changed. Times are sent in UTC
 * but shown and grouped by Beijing clock time.
 */
#include "companion_reserve_rules.h"

#include "app/models/companion/companion_display.h"
#include "app/models/companion/companion_json.h"

namespace orvat {

CompanionReserveMode CompanionReserveRoute::mode() const
{
    // A booking to revise wins over one to re-quote, and `legacyRule` has no effect on a revision.
    if (bookingId)
        return CompanionReserveMode::Revise;
    if (requoteBookingId)
        return legacyRule ? CompanionReserveMode::RequoteOffer
                          : CompanionReserveMode::RequoteCatalogue;
    return legacyRule ? CompanionReserveMode::BuyerOffer : CompanionReserveMode::Catalogue;
}

std::optional<QString> CompanionReserveRoute::sourceBookingId() const
{
    // Keeps the precedence of `mode()`, so the booking named here is the one the mode was chosen
    // for.
    return bookingId ? bookingId : requoteBookingId;
}

bool companionReserveOfferForm(CompanionReserveMode mode)
{
    return mode == CompanionReserveMode::BuyerOffer || mode == CompanionReserveMode::RequoteOffer;
}

bool companionReserveRequote(CompanionReserveMode mode)
{
    return mode == CompanionReserveMode::RequoteCatalogue ||
           mode == CompanionReserveMode::RequoteOffer;
}

QString companionReserveTitle(CompanionReserveMode mode)
{
    switch (mode) {
    case CompanionReserveMode::Catalogue:
        return QStringLiteral("填写预约");
    case CompanionReserveMode::BuyerOffer:
        return QStringLiteral("发布服务需求");
    case CompanionReserveMode::Revise:
        return QStringLiteral("修改待匹配需求");
    case CompanionReserveMode::RequoteCatalogue:
        return QStringLiteral("重新核算预约");
    case CompanionReserveMode::RequoteOffer:
        return QStringLiteral("重新发布需求");
    }
    return {};
}

// The price is the booking's total, while the limits and the advance time come from the booking
// itself. The version is not filled in: the pricing body reads it only in the buyer-offer modes,
// and a revision is not one of them.
CompanionProduct companionReviseProduct(const CompanionBooking &booking)
{
    CompanionProduct product;
    product.id = booking.productId;
    product.title = booking.productTitle;
    product.description =
        QStringLiteral("仅修改时间、人数和需求备注，原服务时长、费用和联系资料保持不变。");
    product.durationMinutes = booking.durationMinutes;
    product.priceMinor = booking.totalMinor;
    product.maxAdults = booking.maxAdults;
    product.maxChildren = booking.maxChildren;
    product.advanceMinutes = booking.advanceMinutes;
    product.rules = booking.rules;
    product.serviceType = booking.serviceType;
    product.locationName = booking.locationName;
    product.timezone = booking.timezone;
    product.workflow = booking.workflow;
    return product;
}

OrderedJson companionReservePricingBody(CompanionReserveMode mode, const QString &productId,
                                        const CompanionProduct &product,
                                        const CompanionPricingInputs &inputs)
{
    OrderedJson body = OrderedJson::object();
    if (companionReserveOfferForm(mode)) {
        // In the buyer-offer modes the product stands for a pricing rule, so its id goes out as
        // the rule's id together with the version the form was filled in against. An offer that
        // does not parse is sent as null, which keeps the key in place.
        body["pricing_rule_id"] = product.id;
        body["expected_rule_version"] = product.version;
        if (const auto offer = companionOfferMinor(inputs.offerText))
            body["offered_price_minor"] = *offer;
        else
            body["offered_price_minor"] = nullptr;
    } else {
        body["product_id"] = productId;
    }
    // The instant is converted to UTC before it is formatted, so 09:30 in Beijing goes out as
    // 01:30 with a trailing Z. ISODate leaves out milliseconds, so two starts within the same
    // second give the same text.
    if (inputs.startAt && inputs.startAt->isValid())
        body["start_at"] = inputs.startAt->toUTC().toString(Qt::ISODate);
    else
        body["start_at"] = nullptr;
    body["adults"] = inputs.adults;
    body["children"] = inputs.children;
    if (inputs.couponId)
        body["coupon_id"] = *inputs.couponId;
    return body;
}

// Equal inputs give equal text, so comparing two signatures tells whether a quote still belongs to
// the form. Whatever should make a quote stale has to be part of the pricing body.
std::optional<QString> companionReserveQuoteSignature(
    CompanionReserveMode mode, const QString &productId, const CompanionProduct &product,
    const std::optional<CompanionBookingWindow> &window, const CompanionPricingInputs &inputs)
{
    if (companionReserveOfferForm(mode) && !companionOfferMinor(inputs.offerText))
        return std::nullopt;
    if (!inputs.startAt || !window || !window->contains(*inputs.startAt))
        return std::nullopt;
    // With a limit of 4 adults, both 0 and 5 give no signature. The limits are those of the
    // product passed in, so the result can change without the user touching the form.
    if (inputs.adults < 1 || inputs.adults > product.maxAdults ||
        inputs.children > product.maxChildren)
        return std::nullopt;
    return QString::fromUtf8(
        toJsonBytes(companionReservePricingBody(mode, productId, product, inputs)));
}

// The missing window is reported first, since no choice of time could help then. The notice is
// empty exactly when the time check in `companionReserveQuoteSignature` passes.
QString companionReserveTimeNotice(const std::optional<CompanionBookingWindow> &window,
                                   const std::optional<QDateTime> &startAt)
{
    if (!window)
        return QStringLiteral("当前服务暂无可预约时间，请返回选择其他服务。");
    if (!startAt)
        return QStringLiteral("请选择出行日期与时间，费用将自动核算。");
    if (!window->contains(*startAt))
        return QStringLiteral("所选时间已不可预约，请重新选择出行时间。");
    return {};
}

CompanionReserveBar companionReserveBar(const CompanionReserveBarFacts &facts)
{
    const bool revise = facts.mode == CompanionReserveMode::Revise;
    const bool offerForm = companionReserveOfferForm(facts.mode);
    CompanionReserveBar bar;
    bar.label = facts.quote ? QStringLiteral("本次应付") : QStringLiteral("预计服务费");
    // The amount falls back in order: the quote, the source booking's payable, the buyer's offer,
    // the product's price. A buyer-offer form with neither quote nor offer reads as unpriced even
    // if the source booking's payable is known.
    if (offerForm && !facts.quote && !facts.offerMinor)
        bar.amount = QStringLiteral("待报价");
    else if (facts.quote)
        bar.amount = companionMoney(facts.quote->payableMinor);
    else if (facts.sourcePayableMinor)
        bar.amount = companionMoney(*facts.sourcePayableMinor);
    else if (offerForm)
        bar.amount = companionMoney(facts.offerMinor.value_or(0));
    else
        bar.amount = companionMoney(facts.productPriceMinor);
    // A busy revision keeps the ordinary hint, because its button does not wait for a quote.
    bar.hint = facts.busy && !revise ? QStringLiteral("正在核算费用…")
                                     : QStringLiteral("确认人员后再支付");

    // The text depends on the mode and the quote alone. Whether a press does anything is settled
    // separately by the action below, so a button can carry its final text while the action is
    // still None.
    if (revise)
        bar.button = QStringLiteral("确认并更新需求");
    else if (!facts.quote)
        bar.button =
            facts.quoteFailed ? QStringLiteral("重新核算费用") : QStringLiteral("等待费用核算");
    else if (companionReserveRequote(facts.mode))
        bar.button = QStringLiteral("确认新费用并重新预约");
    else if (offerForm)
        bar.button = QStringLiteral("确认报价并发布需求");
    else
        bar.button = QStringLiteral("确认费用并发布预约");

    // A failed quote can always be asked again, agreement or not.
    if (!facts.busy && facts.timeValid && facts.quoteFailed && !revise)
        bar.action = CompanionReserveAction::Quote;
    else if (!facts.submitAllowed)
        bar.action = CompanionReserveAction::None;
    else if (revise)
        bar.action = CompanionReserveAction::Revise;
    else if (facts.quote)
        bar.action = CompanionReserveAction::Book;
    else if (facts.quoteFailed)
        bar.action = CompanionReserveAction::Quote;
    // The action stays None when submitting is allowed but there is neither a quote nor a failed
    // one, the state in which the button says it is waiting for the price.
    return bar;
}

QString companionReserveDateText(const QDateTime &instant)
{
    // The day is taken in Beijing time: 16:30 UTC on 1 March is already 2 March there. Month and
    // day are not padded with zeros.
    const QDate date = CompanionBookingWindow::day(instant);
    return QString::number(date.month()) + QStringLiteral("月") + QString::number(date.day()) +
           QStringLiteral("日");
}

QString companionReserveClockText(const QDateTime &instant)
{
    return companionBeijingWallTime(instant).toString(QStringLiteral("HH:mm"));
}

QList<CompanionHourChoice> companionReserveHourChoices(const QList<QDateTime> &times)
{
    QList<CompanionHourChoice> hours;
    // The times ascend within one Beijing day, so their hours ascend too.
    for (const QDateTime &at : times) {
        const int hour = companionBeijingWallTime(at).time().hour();
        // Comparing with the last entry is enough only because the times ascend: 09:30, 09:45 and
        // 10:00 give 9 and 10. An unsorted list would repeat hours. The label pads to two digits,
        // so 9 becomes "09时".
        if (hours.isEmpty() || hours.back().hour != hour)
            hours.append({hour, QStringLiteral("%1时").arg(hour, 2, 10, QLatin1Char('0'))});
    }
    return hours;
}

QList<CompanionMinuteChoice> companionReserveMinuteChoices(const QList<QDateTime> &times, int hour)
{
    QList<CompanionMinuteChoice> minutes;
    for (const QDateTime &at : times) {
        // Each choice carries the exact instant, so the picked label need not be parsed back into
        // a time. An hour without times gives an empty list.
        if (companionBeijingWallTime(at).time().hour() == hour)
            minutes.append({at.toMSecsSinceEpoch(), companionReserveClockText(at)});
    }
    return minutes;
}

bool companionReservePhoneValid(const QString &phone)
{
    const QString trimmed = phone.trimmed();
    // The length is tested first, because `front()` must not be called on an empty string.
    if (trimmed.size() != 11 || trimmed.front() != QLatin1Char('1'))
        return false;
    for (const QChar c : trimmed) {
        // The explicit range keeps to ASCII; `QChar::isDigit` would also accept digits of other
        // scripts, such as full-width ones.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

} // namespace orvat
