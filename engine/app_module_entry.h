#pragma once

namespace orvat {

class EngineHost;

// The application module is a shared library exporting one C function with this
// signature. The host calls it once, after every plug-in is registered.
using AppModuleEntry = void (*)(EngineHost *host);

inline constexpr char kAppModuleLibrary[] = "sorvane_app";
inline constexpr char kAppModuleEntrySymbol[] = "sorvane_app_main";

} // namespace orvat
