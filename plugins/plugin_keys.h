#pragma once

#include <QStringList>

namespace orvat {

// Registrar keys: each plug-in's own class name.
namespace plugin_keys {
inline constexpr char kAudioSession[] = "AudioSessionPlugin";
inline constexpr char kDesktopDrop[] = "DesktopDropPlugin";
inline constexpr char kFilePicker[] = "FilePickerPlugin";
inline constexpr char kFileSelector[] = "FileSelectorPlugin";
inline constexpr char kWebView[] = "WebViewPlugin";
inline constexpr char kLocalNotifications[] = "LocalNotificationsPlugin";
inline constexpr char kSecureStorage[] = "SecureStoragePlugin";
inline constexpr char kAudioPlayer[] = "AudioPlayerPlugin";
inline constexpr char kCodeScanner[] = "CodeScannerPlugin";
inline constexpr char kPackageInfo[] = "PackageInfoPlugin";
inline constexpr char kAudioRecorder[] = "AudioRecorderPlugin";
inline constexpr char kPreferences[] = "PreferencesPlugin";
inline constexpr char kSignInWithApple[] = "SignInWithApplePlugin";
inline constexpr char kSqlite[] = "SqlitePlugin";
// The module calls these two directly; their registrars are taken, nothing more.
inline constexpr char kSqliteLibrary[] = "SqliteLibraryPlugin";
inline constexpr char kImSdkBridge[] = "ImSdkBridgePlugin";
inline constexpr char kUrlLauncher[] = "UrlLauncherPlugin";
inline constexpr char kAppLinks[] = "AppLinksPlugin";
} // namespace plugin_keys

// The platform plug-ins' keys in registration order.
QStringList pluginRegistrationOrder();

} // namespace orvat
