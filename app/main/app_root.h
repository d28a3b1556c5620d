#pragma once

#include "framework/state/provider.h"

#include <vector>

class QWidget;

namespace orvat {

class EngineHost;

// The module's root: the start-up container over the engine's plug-ins and
// log, the guard that keeps the clipboard and text services closed until
// consent, then the start-up in two gated stages: the privacy consent over
// the verified legal release ("协议文件校验失败，请重试" with a retry), then,
// inside the remote legal host, the signed-in application's own load
// ("暂时无法确认登录或协议状态，请联网后重试" with a retry).
// `overrides` go into the start-up container after the host's own (tests
// point the REST base at a loopback server or swap the shipped release).
QWidget *createAppRoot(EngineHost &host, std::vector<Override> overrides = {});

// The second stage alone, over an existing start-up container.
QWidget *createApplicationStage(ProviderContainer &startup);

} // namespace orvat
