#pragma once

#include "plugin_channel.h"

#include <QStringList>
#include <QUrl>

namespace orvat {

// Opens links with the desktop's handler for their scheme: web links that keep
// the rule for outside links (framework/net/outside_link.h), and "mailto" or
// "tel" links only when the caller names that scheme in `otherSchemes`. An
// empty or invalid URL answers false without asking the platform.
class UrlLauncher
{
public:
    explicit UrlLauncher(BinaryMessenger *messenger);

    QCoro::Task<bool> canLaunch(const QUrl &url, QStringList otherSchemes = {}) const;
    // false: nothing was opened.
    QCoro::Task<bool> launch(const QUrl &url, QStringList otherSchemes = {}) const;

private:
    PluginChannel m_channel;
};

} // namespace orvat
