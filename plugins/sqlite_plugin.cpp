/*
 * Tells the module the databases folder over a method channel; the path is worked out once, at
 * registration, and then held by the channel's handler.
 */
#include "sqlite_plugin.h"

#include "engine/platform_channels.h"
#include "engine/plugin_registrar.h"

#include <QDir>
#include <QStandardPaths>

namespace orvat {

void SqlitePlugin::registerWithRegistrar(PluginRegistrar *registrar)
{
    registrar->addPlugin(new SqlitePlugin(registrar->messenger(), defaultDatabasesPath()));
}

SqlitePlugin::SqlitePlugin(BinaryMessenger *messenger, QString databasesPath, QObject *parent)
    : QObject(parent)
    , m_methods(messenger, QString::fromLatin1(channels::kSqlite),
                [path = std::move(databasesPath)](const MethodCall &call, MethodReply reply) {
                    if (call.method == QLatin1String("getDatabasesPath"))
                        reply.success(path);
                    else
                        reply.notImplemented();
                })
{}

QString SqlitePlugin::defaultDatabasesPath()
{
    // AppDataLocation includes the application name, so that name must be set before registration;
    // a later change would not reach the path the handler already holds.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("databases"));
}

} // namespace orvat
