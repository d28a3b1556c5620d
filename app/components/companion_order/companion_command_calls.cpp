/*
 * Turns the order widgets' requests into calls on the repository, with the session's command
 * runner in between. Each sending function builds a JSON body, binds a plain coroutine to the
 * repository and its values, and leaves one argument open for the key. The runner gets an
 * operation name, that body and the bound run, and its result comes back as an optional, or as a
 * bool where there is nothing to return. Busy and error state therefore belongs to the one runner
 * and is shared by every caller. The plain payment read goes straight to the repository, and the
 * remaining functions look up or invalidate provider state.
 */
#include "companion_command_calls.h"

#include "app/api/companion/companion_bookings_provider.h"
#include "app/api/companion/companion_path.h"
#include "app/api/companion/companion_pending_payments.h"

namespace orvat {

namespace {

// Returns the notifier, which executes commands and clears errors; reading the provider itself
// gives only its current state.
CompanionCommands &runner(ProviderContainer &container)
{
    return container.read(companionCommandsProvider.notifier());
}

// The runs handed to the runner are plain functions bound to their values:
// a capturing lambda in the same expression as a co_await is what GCC 12
// miscompiles.
QCoro::Task<> bookingActionRun(std::shared_ptr<CompanionRepository> repository, QString bookingId,
                               QString segment, OrderedJson body, QString key)
{
    // The repository is a by-value shared_ptr, so this coroutine's frame keeps it alive until the
    // request finishes.
    co_await repository->bookingAction(bookingId, segment, body, key);
}

QCoro::Task<> commandRun(std::shared_ptr<CompanionRepository> repository, CompanionPath path,
                         OrderedJson body, QString key)
{
    co_await repository->command(path, body, key);
}

QCoro::Task<CompanionCode> codeRun(std::shared_ptr<CompanionRepository> repository,
                                   QString bookingId, qint64 version, QString purpose, QString key)
{
    co_return co_await repository->code(bookingId, version, purpose, key);
}

// A payment query is a read and needs no key. The unnamed QString is there only so the function
// fits the run signature the runner calls.
QCoro::Task<CompanionPayment> paymentRun(std::shared_ptr<CompanionRepository> repository,
                                         QString attemptId, QString)
{
    co_return co_await repository->payment(attemptId);
}

QCoro::Task<CompanionCancellationRequest>
requestCancellationRun(std::shared_ptr<CompanionRepository> repository, QString bookingId,
                       OrderedJson body, QString key)
{
    co_return co_await repository->requestCancellation(bookingId, body, key);
}

QCoro::Task<CompanionCancellationRequest>
decideCancellationRun(std::shared_ptr<CompanionRepository> repository, QString requestId,
                      OrderedJson body, QString key)
{
    co_return co_await repository->decideCancellation(requestId, body, key);
}

} // namespace

bool companionRunnerBusy(ProviderContainer &container)
{
    return container.read(companionCommandsProvider).isLoading();
}

std::exception_ptr companionRunnerError(ProviderContainer &container)
{
    // One read serves both checks below, so the loading flag and the error come from the same
    // state. While a command is being sent the result is null, whatever error the state holds.
    const auto state = container.read(companionCommandsProvider);
    return state.isLoading() ? nullptr : state.error();
}

void dismissCompanionRunnerError(ProviderContainer &container)
{
    runner(container).dismissError();
}

// The strings and the body are taken by value, because the coroutine's frame must own them past
// the first suspension; references could dangle by then. The container is a pointer that must be
// valid when the call is made.
QCoro::Task<bool> sendCompanionBookingAction(ProviderContainer *container, QString operation,
                                             QString bookingId, QString segment, OrderedJson body)
{
    // std::bind copies the repository, id, segment and body now and leaves only the key open, so
    // the finished run takes a single QString.
    std::function<QCoro::Task<>(QString)> run =
        std::bind(bookingActionRun, container->read(companionRepositoryProvider), bookingId,
                  segment, body, std::placeholders::_1);
    // Starting the command and awaiting it are separate statements, so the co_await expression
    // holds nothing but the finished task. Keep them apart in the other senders too.
    auto pending = runner(*container).execute(operation, body, std::move(run));
    const auto done = co_await std::move(pending);
    // Only the presence of a result matters here; an empty one becomes false.
    co_return done.has_value();
}

QCoro::Task<bool> sendCompanionGrantRevocation(ProviderContainer *container, QString grantId,
                                               qint64 grantVersion)
{
    OrderedJson body = OrderedJson::object();
    // The version the caller last saw goes along with the command, so it must come from the grant
    // being revoked.
    body["expected_version"] = grantVersion;
    // The grant id goes into the path as one checked segment like every other id.
    CompanionPath path("/delegate-grants");
    // The calls extend path in place and their result is dropped. The path must be complete before
    // the bind below, which takes its own copy.
    path.id(grantId).then(QStringLiteral("/revoke"));
    std::function<QCoro::Task<>(QString)> run =
        std::bind(commandRun, container->read(companionRepositoryProvider), path, body,
                  std::placeholders::_1);
    // The id is part of the operation name, so grant 42 runs as "revoke-delegate-42" and is told
    // apart from other grants.
    auto pending = runner(*container)
                       .execute(QStringLiteral("revoke-delegate-") + grantId, body, std::move(run));
    const auto done = co_await std::move(pending);
    co_return done.has_value();
}

QCoro::Task<std::optional<CompanionCode>> sendCompanionCodeRequest(ProviderContainer *container,
                                                                   QString bookingId,
                                                                   qint64 version, QString purpose)
{
    // This body goes to the runner only; codeRun passes the version and purpose to the repository
    // as separate arguments. Both must describe the same request, so change them together.
    OrderedJson body = OrderedJson::object();
    body["expected_version"] = version;
    body["action"] = purpose.toStdString();
    std::function<QCoro::Task<CompanionCode>(QString)> run =
        std::bind(codeRun, container->read(companionRepositoryProvider), bookingId, version,
                  purpose, std::placeholders::_1);
    // Booking b7 with purpose "start" gives "code-b7-start", so the start and end codes of one
    // booking are different operations.
    auto pending = runner(*container)
                       .execute(QStringLiteral("code-") + bookingId + QLatin1Char('-') + purpose,
                                body, std::move(run));
    co_return co_await std::move(pending);
}

QCoro::Task<std::optional<CompanionPayment>> runCompanionPaymentQuery(ProviderContainer *container,
                                                                      QString attemptId)
{
    std::function<QCoro::Task<CompanionPayment>(QString)> run = std::bind(
        paymentRun, container->read(companionRepositoryProvider), attemptId, std::placeholders::_1);
    // The query has nothing to send, so the runner gets an empty object as its body.
    auto pending = runner(*container)
                       .execute(QStringLiteral("payment-query-") + attemptId, OrderedJson::object(),
                                std::move(run));
    co_return co_await std::move(pending);
}

QCoro::Task<std::optional<CompanionCancellationRequest>>
sendCompanionCancellationRequest(ProviderContainer *container, QString bookingId, OrderedJson body)
{
    std::function<QCoro::Task<CompanionCancellationRequest>(QString)> run =
        std::bind(requestCancellationRun, container->read(companionRepositoryProvider), bookingId,
                  body, std::placeholders::_1);
    auto pending =
        runner(*container)
            .execute(QStringLiteral("request-cancellation-") + bookingId, body, std::move(run));
    co_return co_await std::move(pending);
}

// The operation is named after the request's id, not the booking's, so decisions on two requests
// of one booking stay distinct.
QCoro::Task<std::optional<CompanionCancellationRequest>>
sendCompanionCancellationDecision(ProviderContainer *container, QString requestId, OrderedJson body)
{
    std::function<QCoro::Task<CompanionCancellationRequest>(QString)> run =
        std::bind(decideCancellationRun, container->read(companionRepositoryProvider), requestId,
                  body, std::placeholders::_1);
    auto pending =
        runner(*container)
            .execute(QStringLiteral("decide-cancellation-") + requestId, body, std::move(run));
    co_return co_await std::move(pending);
}

std::optional<QString> companionPendingPaymentOf(ProviderContainer &container,
                                                 const QString &bookingId)
{
    const QMap<QString, QString> &pending = container.read(companionPendingPaymentsProvider);
    // One lookup both tests for the booking and yields its attempt id. A booking without an entry
    // gives nullopt, not an empty string.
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
    // Holding the shared_ptr in the frame keeps the repository alive across the await. As the
    // runner is not involved, this read never makes it busy or sets its error; a failure reaches
    // the caller as an exception.
    std::shared_ptr<CompanionRepository> repository = container->read(companionRepositoryProvider);
    co_return co_await repository->payment(attemptId);
}

void invalidateAfterCompanionBookingAction(ProviderContainer &container, const QString &bookingId)
{
    // The booking and its changes are invalidated by id, so the details of other bookings stay as
    // they are. Both list providers are invalidated whole, since either may show this booking.
    container.invalidate(companionBookingProvider(bookingId));
    container.invalidate(companionBookingsProvider);
    container.invalidate(companionFilteredBookingsProvider);
    container.invalidate(companionChangesProvider(bookingId));
}

} // namespace orvat
