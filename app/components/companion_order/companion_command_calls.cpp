#include "companion_command_calls.h"

#include "app/api/companion/companion_bookings_provider.h"
#include "app/api/companion/companion_path.h"
#include "app/api/companion/companion_pending_payments.h"

namespace orvat {

namespace {

CompanionCommands &runner(ProviderContainer &container)
{
    return container.read(companionCommandsProvider.notifier());
}

} // namespace

bool companionRunnerBusy(ProviderContainer &container)
{
    return container.read(companionCommandsProvider).isLoading();
}

std::exception_ptr companionRunnerError(ProviderContainer &container)
{
    const auto state = container.read(companionCommandsProvider);
    return state.isLoading() ? nullptr : state.error();
}

void dismissCompanionRunnerError(ProviderContainer &container)
{
    runner(container).dismissError();
}

QCoro::Task<bool> sendCompanionBookingAction(ProviderContainer *container, QString operation,
                                             QString bookingId, QString segment, OrderedJson body)
{
    std::shared_ptr<CompanionRepository> repository = container->read(companionRepositoryProvider);
    const auto done =
        co_await runner(*container)
            .execute(operation, body, [repository, bookingId, segment, body](QString key) {
                return repository->bookingAction(bookingId, segment, body, key);
            });
    co_return done.has_value();
}

QCoro::Task<bool> sendCompanionGrantRevocation(ProviderContainer *container, QString grantId,
                                               qint64 grantVersion)
{
    std::shared_ptr<CompanionRepository> repository = container->read(companionRepositoryProvider);
    OrderedJson body = OrderedJson::object();
    body["expected_version"] = grantVersion;
    // The grant id goes into the path as one checked segment like every other id.
    CompanionPath path =
        CompanionPath("/delegate-grants").id(grantId).then(QStringLiteral("/revoke"));
    const auto done = co_await runner(*container)
                          .execute(QStringLiteral("revoke-delegate-") + grantId, body,
                                   [repository, path, body](QString key) {
                                       return repository->command(path, body, key);
                                   });
    co_return done.has_value();
}

QCoro::Task<std::optional<CompanionCode>> sendCompanionCodeRequest(ProviderContainer *container,
                                                                   QString bookingId,
                                                                   qint64 version, QString purpose)
{
    std::shared_ptr<CompanionRepository> repository = container->read(companionRepositoryProvider);
    OrderedJson body = OrderedJson::object();
    body["expected_version"] = version;
    body["action"] = purpose.toStdString();
    co_return co_await runner(*container)
        .execute(QStringLiteral("code-") + bookingId + QLatin1Char('-') + purpose, body,
                 [repository, bookingId, version, purpose](QString key) {
                     return repository->code(bookingId, version, purpose, key);
                 });
}

QCoro::Task<std::optional<CompanionPayment>> runCompanionPaymentQuery(ProviderContainer *container,
                                                                      QString attemptId)
{
    std::shared_ptr<CompanionRepository> repository = container->read(companionRepositoryProvider);
    co_return co_await runner(*container)
        .execute(QStringLiteral("payment-query-") + attemptId, OrderedJson::object(),
                 [repository, attemptId](QString) { return repository->payment(attemptId); });
}

QCoro::Task<std::optional<CompanionCancellationRequest>>
sendCompanionCancellationRequest(ProviderContainer *container, QString bookingId, OrderedJson body)
{
    std::shared_ptr<CompanionRepository> repository = container->read(companionRepositoryProvider);
    co_return co_await runner(*container)
        .execute(QStringLiteral("request-cancellation-") + bookingId, body,
                 [repository, bookingId, body](QString key) {
                     return repository->requestCancellation(bookingId, body, key);
                 });
}

QCoro::Task<std::optional<CompanionCancellationRequest>>
sendCompanionCancellationDecision(ProviderContainer *container, QString requestId, OrderedJson body)
{
    std::shared_ptr<CompanionRepository> repository = container->read(companionRepositoryProvider);
    co_return co_await runner(*container)
        .execute(QStringLiteral("decide-cancellation-") + requestId, body,
                 [repository, requestId, body](QString key) {
                     return repository->decideCancellation(requestId, body, key);
                 });
}

std::optional<QString> companionPendingPaymentOf(ProviderContainer &container,
                                                 const QString &bookingId)
{
    const QMap<QString, QString> &pending = container.read(companionPendingPaymentsProvider);
    if (const auto it = pending.constFind(bookingId); it != pending.cend())
        return *it;
    return std::nullopt;
}

void forgetCompanionPendingPayment(ProviderContainer &container, const QString &bookingId)
{
    container.read(companionPendingPaymentsProvider.notifier()).forget(bookingId);
}

QCoro::Task<CompanionPayment> readCompanionPayment(ProviderContainer *container, QString attemptId)
{
    std::shared_ptr<CompanionRepository> repository = container->read(companionRepositoryProvider);
    co_return co_await repository->payment(attemptId);
}

void invalidateAfterCompanionBookingAction(ProviderContainer &container, const QString &bookingId)
{
    container.invalidate(companionBookingProvider(bookingId));
    container.invalidate(companionBookingsProvider);
    container.invalidate(companionFilteredBookingsProvider);
    container.invalidate(companionChangesProvider(bookingId));
}

} // namespace orvat
