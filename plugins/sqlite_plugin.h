#pragma once

#include "channel_binding.h"

namespace orvat {

class PluginRegistrar;

// The database plug-in's one call the module needs: where database files live.
class SqlitePlugin : public QObject
{
    Q_OBJECT
public:
    static void registerWithRegistrar(PluginRegistrar *registrar);

    SqlitePlugin(BinaryMessenger *messenger, QString databasesPath, QObject *parent = nullptr);

    // "<app data>/databases"; the folder is created by whoever opens a database.
    static QString defaultDatabasesPath();

private:
    ChannelBinding m_methods;
};

} // namespace orvat
