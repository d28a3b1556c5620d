/*
 * Answers the preferences channel's getAll, set, remove and clear calls. The handler checks the
 * arguments on the caller's thread and queues a change with its reply; the drain then hands the
 * changes one by one to a worker thread, together with the file path and the shared state. The
 * worker's outcome brings the state back, and the reply is sent from it. Calls with bad arguments
 * or an unknown method are answered at once and never enter the queue.
 */
#include "preferences_plugin.h"

#include "engine/platform_channels.h"
#include "engine/platform_log.h"
#include "engine/plugin_registrar.h"
#include "method_arguments.h"

#include <QDir>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

namespace orvat {

void PreferencesPlugin::registerWithRegistrar(PluginRegistrar *registrar)
{
    registrar->addPlugin(
        new PreferencesPlugin(registrar->messenger(), defaultDirectory(), registrar->log()));
}

PreferencesPlugin::PreferencesPlugin(BinaryMessenger *messenger, QString directory,
                                     PlatformLog *log, QObject *parent)
    : QObject(parent)
    , m_directory(std::move(directory))
    , m_log(log)
    , m_methods(messenger, QString::fromLatin1(channels::kPreferences),
                [this](const MethodCall &call, MethodReply reply) { handle(call, reply); })
{}

PreferencesPlugin::~PreferencesPlugin() = default;

QString PreferencesPlugin::defaultDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
}

QString PreferencesPlugin::filePath() const
{
    return QDir(m_directory).filePath(fileName());
}

// Each branch fills in the change or answers and returns, so whatever reaches the queue has a kind
// and checked arguments.
void PreferencesPlugin::handle(const MethodCall &call, const MethodReply &reply)
{
    using Kind = PreferencesChange::Kind;
    const MethodArguments args(call.arguments);
    Pending pending{{}, reply};
    PreferencesChange &change = pending.change;
    if (call.method == QLatin1String("getAll")) {
        change.kind = Kind::GetAll;
    } else if (call.method == QLatin1String("set")) {
        const auto key = args.text(QStringLiteral("key"));
        if (!key || key->isEmpty()) {
            answerBadArguments(reply, QStringLiteral("key must be non-empty text"));
            return;
        }
        change.value = args.value(QStringLiteral("value"));
        if (!PreferencesDocument::isStorable(change.value)) {
            answerBadArguments(reply, QStringLiteral("value must be a bool, an integer, a finite "
                                                     "number, text or a list of text"));
            return;
        }
        change.kind = Kind::Set;
        change.key = *key;
    } else if (call.method == QLatin1String("remove")) {
        // Unlike set, remove accepts an empty key.
        const auto key = args.text(QStringLiteral("key"));
        if (!key) {
            answerBadArguments(reply, QStringLiteral("key must be text"));
            return;
        }
        change.kind = Kind::Remove;
        change.key = *key;
    } else if (call.method == QLatin1String("clear")) {
        // A prefix that is present but not text is refused here, so a mistyped argument cannot end
        // up clearing more than the caller meant.
        if (args.has(QStringLiteral("prefix")) && !args.text(QStringLiteral("prefix"))) {
            answerBadArguments(reply, QStringLiteral("prefix must be text"));
            return;
        }
        change.kind = Kind::Clear;
        change.key = args.textOr(QStringLiteral("prefix"));
    } else {
        reply.notImplemented();
        return;
    }
    // Push before draining: if a drain is already running, the second call returns at once and the
    // running one picks this change up.
    m_calls.pending.push_back(std::move(pending));
    drainSerially(QPointer<PreferencesPlugin>(this), &PreferencesPlugin::m_calls,
                  &PreferencesPlugin::run);
}

// Static and given a QPointer, because the plug-in may be destroyed while the worker has the
// document. On entry self is alive: the drain tests it just before calling.
QCoro::Task<> PreferencesPlugin::run(QPointer<PreferencesPlugin> self, Pending pending)
{
    // Copied out first, since pending.change is moved into the worker call below.
    const MethodReply reply = pending.reply;
    const bool isRead = pending.change.kind == PreferencesChange::Kind::GetAll;
    // The document travels to the worker and back with the outcome; meanwhile
    // the next call waits its turn in the queue.
    QFuture<PreferencesOutcome> call = QtConcurrent::run(
        runPreferencesCall, self->filePath(), std::move(self->m_state), std::move(pending.change));
    const PreferencesOutcome outcome = co_await call;
    if (!self)
        co_return;
    // Put back before any answer, as the move above left m_state null; without this the next call
    // would read the file again.
    self->m_state = outcome.state;
    if (outcome.damage)
        self->logDamage(*outcome.damage);
    if (!outcome.state) {
        // Not remembered: the next call reads the file again.
        if (isRead)
            answerFailure(reply, outcome.error);
        else
            reply.success(false);
        co_return;
    }
    // A change answers whether it was stored, so a failed write is a plain false and not an error.
    if (isRead)
        reply.success(outcome.entries);
    else
        reply.success(outcome.saved);
}

// Logs for example "file_damaged reason=not_json kept_as=preferences.json.corrupt-1", with "none"
// when the file could not be moved.
void PreferencesPlugin::logDamage(const PreferencesDamage &damage) const
{
    const QString keptAs = damage.keptAs.isEmpty() ? QStringLiteral("none") : damage.keptAs;
    const QString tag = QStringLiteral("orvat.preferences");
    const QString message =
        QStringLiteral("file_damaged reason=%1 kept_as=%2").arg(damage.reason, keptAs);
    // m_log is a QPointer, so this also covers a log destroyed before the plug-in.
    if (m_log)
        m_log->log(tag, message);
    else
        qWarning().noquote() << "[" + tag + "]" << message;
}

} // namespace orvat
