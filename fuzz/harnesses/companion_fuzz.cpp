// The companion records: the status switches, products and quotes, bookings
// with their provider cards, the order records (reviews, timeline events,
// payments and their launch parameters, refunds, disputes, codes), the own
// service-person profile, calendar entries, appeals and service history,
// service messages, trip changes, cancellation requests, direct-demand
// options, benefits, coupons and invitation codes, and their cursor pages.
//
// Input: any bytes, read as the `data` of a reply; every decoder reads it.
// Invariants:
// - no decoder crashes or trips a sanitizer;
// - each gives its record or fails with an error the REST client reports
//   (CompanionFormatException with the text users see, or the client's texts
//   for a malformed or wrongly typed reply), never another error.

#include "app/models/companion/companion_benefit.h"
#include "app/models/companion/companion_booking.h"
#include "app/models/companion/companion_cancellation_request.h"
#include "app/models/companion/companion_change.h"
#include "app/models/companion/companion_direct_demand.h"
#include "app/models/companion/companion_message.h"
#include "app/models/companion/companion_order_records.h"
#include "app/models/companion/companion_page.h"
#include "app/models/companion/companion_product.h"
#include "app/models/companion/companion_provider.h"
#include "app/models/companion/companion_selectable_coupon.h"
#include "app/models/companion/companion_status.h"
#include "fuzz/support/rest_decoding.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace orvat;
using fuzz::restDecoder;

namespace {

// A record read as the client reads it: the reply's data must be an object.
template <typename T> fuzz::NamedDecoder record(const char *name)
{
    return restDecoder(name, [](const Json &data) { return T::fromJson(ApiDecoders::object(data)); });
}

template <typename T> fuzz::NamedDecoder page(const char *name)
{
    return restDecoder(name, [](const Json &data) {
        return CompanionPage<T>::fromJson(ApiDecoders::object(data));
    });
}

const std::vector<fuzz::NamedDecoder> &decoders()
{
    static const std::vector<fuzz::NamedDecoder> table{
        record<CompanionStatus>("CompanionStatus"),
        record<CompanionProduct>("CompanionProduct"),
        record<CompanionQuote>("CompanionQuote"),
        record<CompanionProviderSummary>("CompanionProviderSummary"),
        record<CompanionBooking>("CompanionBooking"),
        record<CompanionReview>("CompanionReview"),
        record<CompanionTimelineEvent>("CompanionTimelineEvent"),
        record<CompanionPaymentParameters>("CompanionPaymentParameters"),
        record<CompanionPayment>("CompanionPayment"),
        record<CompanionRefund>("CompanionRefund"),
        record<CompanionDispute>("CompanionDispute"),
        record<CompanionCode>("CompanionCode"),
        record<CompanionProvider>("CompanionProvider"),
        record<CompanionCalendarEntry>("CompanionCalendarEntry"),
        record<CompanionServiceAppeal>("CompanionServiceAppeal"),
        record<CompanionServiceHistory>("CompanionServiceHistory"),
        record<CompanionMessage>("CompanionMessage"),
        record<CompanionChange>("CompanionChange"),
        record<CompanionCancellationRequest>("CompanionCancellationRequest"),
        record<CompanionDirectDemandService>("CompanionDirectDemandService"),
        record<CompanionDirectDemandOptions>("CompanionDirectDemandOptions"),
        record<CompanionBenefitItem>("CompanionBenefitItem"),
        record<CompanionAccount>("CompanionAccount"),
        record<CompanionInvitationCode>("CompanionInvitationCode"),
        record<CompanionSelectableCoupon>("CompanionSelectableCoupon"),
        page<CompanionBooking>("booking page"),
        page<CompanionProduct>("product page"),
        page<CompanionMessage>("message page"),
        page<CompanionChange>("change page"),
        page<CompanionCancellationRequest>("cancellation page"),
        page<CompanionCalendarEntry>("calendar page"),
        page<CompanionBenefitItem>("benefit page"),
        page<CompanionSelectableCoupon>("coupon page"),
        page<CompanionServiceHistory>("history page"),
    };
    return table;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::runDecoders(decoders(), data, size);
    return 0;
}
