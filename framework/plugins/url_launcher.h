#pragma once

#include "plugin_channel.h"

#include <QUrl>

namespace orvat {

// Opens URLs with the desktop's handler for their scheme. An empty or invalid
// URL answers false without asking the platform.
class UrlLauncher
{
public:
    explicit UrlLauncher(BinaryMessenger *messenger);

    QCoro::Task<bool> canLaunch(const QUrl &url) const;
    // false: nothing was opened.
    QCoro::Task<bool> launch(const QUrl &url) const;

private:
    PluginChannel m_channel;
};

} // namespace orvat
