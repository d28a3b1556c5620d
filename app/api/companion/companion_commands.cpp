/*
 * Holds the state changes and idempotency keys behind CompanionCommands::execute(), judges failed
 * writes and builds the runner of a session. A run takes its key from keyFor(), goes through
 * started() and ends in succeeded() or failed(), unless the runner was retired meanwhile.
 */
#include "companion_commands.h"

#include "app/session/session_store.h"

#include <QUuid>

namespace orvat {

CompanionCommands::CompanionCommands(std::function<bool()> isCurrent)
    : StateNotifier(AsyncValue<std::monostate>::data({}))
    , m_isCurrent(std::move(isCurrent))
{}

void CompanionCommands::dismissError()
{
    // Setting data while a command runs would make isBusy() false and let a second command start
    // beside it.
    if (!isBusy())
        setState(AsyncValue<std::monostate>::data({}));
}

QString CompanionCommands::commandKey(const QString &operation,
                                      const std::optional<OrderedJson> &body)
{
    const QByteArray text = body ? toJsonBytes(*body) : QByteArray("null");
    return operation + QLatin1Char(':') + QString::fromUtf8(text);
}

QString CompanionCommands::keyFor(const QString &commandKey)
{
    auto it = m_keys.find(commandKey);
    if (it == m_keys.end())
        it = m_keys.insert(commandKey, QUuid::createUuid().toString(QUuid::WithoutBraces));
    return *it;
}

void CompanionCommands::started()
{
    setState(AsyncValue<std::monostate>::loading());
}

void CompanionCommands::succeeded(const QString &commandKey)
{
    // With the key gone, the same operation and body counts as a new write and gets a new UUID
    // next time.
    m_keys.remove(commandKey);
    setState(AsyncValue<std::monostate>::data({}));
}

void CompanionCommands::failed(std::exception_ptr error)
{
    setState(AsyncValue<std::monostate>::error(std::move(error)));
}

bool companionCommandOutcomeUnknown(const std::exception &error)
{
    const auto *api = dynamic_cast<const ApiException *>(&error);
    if (!api)
        return true;
    if (api->type() == ApiExceptionType::unauthorized)
        return false;
    const std::optional<qint64> code = api->code();
    // Tested before the range below, which contains 40902 and would call it a plain refusal.
    if (code == 40902)
        return true;
    // A business error 40001 gives false; 50304, a missing code or another exception type gives
    // true, as nothing then proves that the write was refused.
    return !(api->type() == ApiExceptionType::business && code && *code >= 40000 && *code <= 49999);
}

bool companionCommandOutcomeUnknown(std::exception_ptr error)
{
    // No error means no failed write, so nothing is in doubt.
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return companionCommandOutcomeUnknown(e);
    } catch (...) {
        return true;
    }
}

QString companionErrorText(std::exception_ptr error)
{
    try {
        // A null pointer throws nothing and falls through to the general text.
        if (error)
            std::rethrow_exception(error);
    } catch (const ApiException &e) {
        if (e.code() == 50304)
            return QStringLiteral("支付或提现渠道暂不可用，请查看订单或收入记录核对处理状态。");
        return e.message();
    } catch (...) {
        // Not a service answer: the general text below stands.
    }
    return QStringLiteral("暂时无法完成操作，请刷新状态后重试");
}

std::shared_ptr<CompanionCommands> makeCompanionCommands(Ref &ref)
{
    // Watched for its effect only: a new identity rebuilds the runner, which starts with an empty
    // key map.
    ref.watch(sessionIdentityProvider);
    // Retired the moment the identity changes, also while nothing watches the
    // runner (and so before it is rebuilt): a late answer belongs to nobody.
    auto current = std::make_shared<bool>(true);
    ref.onDispose([current] { *current = false; });
    ref.listen(sessionIdentityProvider,
               [current](const SessionIdentity *, const SessionIdentity &) { *current = false; });
    return std::make_shared<CompanionCommands>([current] { return *current; });
}

} // namespace orvat
