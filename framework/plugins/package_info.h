#pragma once

#include "plugin_channel.h"

namespace orvat {

// What the platform knows of the running application. Missing fields are empty.
struct PackageDetails
{
    QString appName;
    QString packageName;
    QString version;
    QString buildNumber;
};

class PackageInfo
{
public:
    explicit PackageInfo(BinaryMessenger *messenger);

    QCoro::Task<PackageDetails> getAll() const;

private:
    PluginChannel m_channel;
};

} // namespace orvat
