#pragma once

#include "app/core/errors/api_exception.h"
#include "framework/json/json.h"
#include "framework/state/provider.h"

#include <QHash>
#include <QString>
#include <exception>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <type_traits>
#include <variant>

namespace orvat {

namespace companion_detail {
template <typename Task> struct TaskResult;
template <typename T> struct TaskResult<QCoro::Task<T>>
{
    using Type = T;
};
// What a run's task gives: its value, or std::monostate for a task of none.
template <typename Run> struct ResultOf
{
    using Awaited = typename TaskResult<std::decay_t<std::invoke_result_t<Run &, QString>>>::Type;
    using Type = std::conditional_t<std::is_void_v<Awaited>, std::monostate, Awaited>;
};
} // namespace companion_detail

// The one runner of companion writes of a session. Each distinct write (the
// operation's name and the exact JSON body it sends) gets one idempotency key,
// kept until that write succeeds, so pressing the same button again after a
// failure or a lost reply sends the same key and the server answers with its
// first result instead of acting twice. One command at a time.
//
// Its state is what the companion page frame shows: data (idle), loading (a
// command runs: a progress bar) or error (the last command failed: a banner,
// until dismissed or until the next command starts).
class CompanionCommands : public StateNotifier<AsyncValue<std::monostate>>
{
public:
    // `isCurrent` says whether the session identity the runner was made for
    // still holds (always, when not given).
    explicit CompanionCommands(std::function<bool()> isCurrent = {});

    // Runs `run(idempotencyKey)` and answers its result (std::monostate for a
    // run of no result), or none: when a command is already running (nothing
    // is sent), when it failed (the state holds the error; the key stays for
    // the next try of the same body) or when the runner was discarded meanwhile
    // (the session changed). Never throws.
    template <typename Run>
    auto execute(QString operation, std::optional<OrderedJson> body, Run run)
        -> QCoro::Task<std::optional<typename companion_detail::ResultOf<Run>::Type>>;

    // Back to idle when no command runs; does nothing while one runs.
    void dismissError();

    bool isBusy() const { return state().isLoading(); }

    // The command key: the operation, ":" and the body's JSON text exactly as
    // it is sent ("null" for none).
    static QString commandKey(const QString &operation, const std::optional<OrderedJson> &body);

private:
    // The kept key of a command key, or a new UUID v4 kept from now on.
    QString keyFor(const QString &commandKey);
    void started();
    void succeeded(const QString &commandKey);
    void failed(std::exception_ptr error);

    bool current() const { return !isDisposed() && (!m_isCurrent || m_isCurrent()); }

    std::function<bool()> m_isCurrent;
    QHash<QString, QString> m_keys;
};

// Whether a failed write may still have taken effect: false only when the
// server refused it for a reason that leaves nothing done (unauthorized, or a
// business code from 40000 to 49999 other than 40902).
bool companionCommandOutcomeUnknown(std::exception_ptr error);
bool companionCommandOutcomeUnknown(const std::exception &error);

// The text a companion screen shows for a failure: the channel text for the
// business code 50304, an ApiException's own message, otherwise
// "暂时无法完成操作，请刷新状态后重试".
QString companionErrorText(std::exception_ptr error);

// One runner per session identity: a sign-out or an account switch discards
// it with every kept key.
std::shared_ptr<CompanionCommands> makeCompanionCommands(Ref &ref);
inline const StateNotifierProvider<CompanionCommands>
    companionCommandsProvider(makeCompanionCommands);

template <typename Run>
auto CompanionCommands::execute(QString operation, std::optional<OrderedJson> body, Run run)
    -> QCoro::Task<std::optional<typename companion_detail::ResultOf<Run>::Type>>
{
    using T = typename companion_detail::ResultOf<Run>::Type;
    if (isBusy() || !current())
        co_return std::nullopt;
    const auto alive = lifetime();
    const QString key = commandKey(operation, body);
    const QString idempotencyKey = keyFor(key);
    started();
    std::optional<T> result;
    std::exception_ptr error;
    try {
        auto pending = run(idempotencyKey);
        if constexpr (std::is_void_v<typename companion_detail::ResultOf<Run>::Awaited>) {
            co_await std::move(pending);
            result.emplace();
        } else {
            result.emplace(co_await std::move(pending));
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (!alive || !current())
        co_return std::nullopt;
    if (error) {
        failed(error);
        co_return std::nullopt;
    }
    succeeded(key);
    co_return result;
}

} // namespace orvat
