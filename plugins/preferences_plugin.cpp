#include "preferences_plugin.h"

#include "engine/platform_channels.h"
#include "engine/plugin_registrar.h"
#include "method_arguments.h"
#include "preferences_document.h"
#include "preferences_file.h"

#include <QDir>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

namespace orvat {

void PreferencesPlugin::registerWithRegistrar(PluginRegistrar *registrar)
{
    registrar->addPlugin(new PreferencesPlugin(registrar->messenger(), defaultDirectory()));
}

PreferencesPlugin::PreferencesPlugin(BinaryMessenger *messenger, QString directory, QObject *parent)
    : QObject(parent)
    , m_directory(std::move(directory))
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

void PreferencesPlugin::handle(const MethodCall &call, const MethodReply &reply)
{
    const MethodArguments args(call.arguments);
    Pending pending{Operation::GetAll, {}, {}, reply};
    if (call.method == QLatin1String("getAll")) {
        pending.operation = Operation::GetAll;
    } else if (call.method == QLatin1String("set")) {
        const auto key = args.text(QStringLiteral("key"));
        if (!key || key->isEmpty()) {
            answerBadArguments(reply, QStringLiteral("key must be non-empty text"));
            return;
        }
        pending.value = args.value(QStringLiteral("value"));
        if (!PreferencesDocument::isStorable(pending.value)) {
            answerBadArguments(reply, QStringLiteral("value must be a bool, an integer, a finite "
                                                     "number, text or a list of text"));
            return;
        }
        pending.operation = Operation::Set;
        pending.key = *key;
    } else if (call.method == QLatin1String("remove")) {
        const auto key = args.text(QStringLiteral("key"));
        if (!key) {
            answerBadArguments(reply, QStringLiteral("key must be text"));
            return;
        }
        pending.operation = Operation::Remove;
        pending.key = *key;
    } else if (call.method == QLatin1String("clear")) {
        if (args.has(QStringLiteral("prefix")) && !args.text(QStringLiteral("prefix"))) {
            answerBadArguments(reply, QStringLiteral("prefix must be text"));
            return;
        }
        pending.operation = Operation::Clear;
        pending.key = args.textOr(QStringLiteral("prefix"));
    } else {
        reply.notImplemented();
        return;
    }
    m_calls.pending.push_back(std::move(pending));
    drainSerially(QPointer<PreferencesPlugin>(this), &PreferencesPlugin::m_calls,
                  &PreferencesPlugin::run);
}

QCoro::Task<> PreferencesPlugin::run(QPointer<PreferencesPlugin> self, Pending pending)
{
    const MethodReply reply = pending.reply;
    const QString path = self->filePath();

    if (!self->m_document) {
        QFuture<PreferencesLoad> loading = QtConcurrent::run(loadPreferencesFile, path);
        PreferencesLoad loaded = co_await loading;
        if (!self)
            co_return;
        if (!loaded.document) {
            // Not remembered: the next call reads the file again.
            if (pending.operation == Operation::GetAll)
                answerFailure(reply, loaded.error);
            else
                reply.success(false);
            co_return;
        }
        self->m_document = std::make_unique<PreferencesDocument>(std::move(*loaded.document));
    }

    PreferencesDocument next = *self->m_document;
    switch (pending.operation) {
    case Operation::GetAll:
        reply.success(next.entries());
        co_return;
    case Operation::Set:
        next.set(pending.key, pending.value);
        break;
    case Operation::Remove:
        next.remove(pending.key);
        break;
    case Operation::Clear:
        next.removeWithPrefix(pending.key);
        break;
    }

    // Compared as text: JSON equality would take 3 and 3.0 for the same value.
    QByteArray bytes = next.serialize();
    if (bytes == self->m_document->serialize()) {
        reply.success(true);
        co_return;
    }
    QFuture<bool> saving = QtConcurrent::run(savePreferencesFile, path, bytes);
    const bool saved = co_await saving;
    if (saved && self)
        *self->m_document = std::move(next);
    reply.success(saved);
}

} // namespace orvat
