/*
 * Sets up the app's plug-ins one after another on the given registry. Each key is exchanged for a
 * registrar, and the plug-in attaches itself to that registrar, which is why nothing is stored or
 * returned here. MainWindow::attachEngine() runs this before handing out the engine, so the list
 * is complete when the module is loaded.
 */
#include "generated_plugin_registrant.h"

#include "engine/plugin_registry.h"
#include "plugins/app_links_plugin.h"
#include "plugins/audio_player_plugin.h"
#include "plugins/audio_recorder_plugin.h"
#include "plugins/audio_session_plugin.h"
#include "plugins/code_scanner_plugin.h"
#include "plugins/desktop_drop_plugin.h"
#include "plugins/file_picker_plugin.h"
#include "plugins/file_selector_plugin.h"
#include "plugins/local_notifications_plugin.h"
#include "plugins/package_info_plugin.h"
#include "plugins/plugin_keys.h"
#include "plugins/preferences_plugin.h"
#include "plugins/secure_storage_plugin.h"
#include "plugins/sign_in_with_apple_plugin.h"
#include "plugins/sqlite_plugin.h"
#include "plugins/url_launcher_plugin.h"
#include "plugins/web_view_plugin.h"

namespace orvat {

void registerGeneratedPlugins(PluginRegistry &registry)
{
    using namespace plugin_keys;
    const auto registrar = [&registry](const char *key) {
        return registry.registrarForPlugin(QString::fromLatin1(key));
    };
    AudioSessionPlugin::registerWithRegistrar(registrar(kAudioSession));
    DesktopDropPlugin::registerWithRegistrar(registrar(kDesktopDrop));
    FilePickerPlugin::registerWithRegistrar(registrar(kFilePicker));
    FileSelectorPlugin::registerWithRegistrar(registrar(kFileSelector));
    // The pointer is not lost: the constructor adds the object to the registrar, which owns it.
    new WebViewPlugin(registrar(kWebView));
    LocalNotificationsPlugin::registerWithRegistrar(registrar(kLocalNotifications));
    SecureStoragePlugin::registerWithRegistrar(registrar(kSecureStorage));
    AudioPlayerPlugin::registerWithRegistrar(registrar(kAudioPlayer));
    CodeScannerPlugin::registerWithRegistrar(registrar(kCodeScanner));
    PackageInfoPlugin::registerWithRegistrar(registrar(kPackageInfo));
    AudioRecorderPlugin::registerWithRegistrar(registrar(kAudioRecorder));
    PreferencesPlugin::registerWithRegistrar(registrar(kPreferences));
    SignInWithApplePlugin::registerWithRegistrar(registrar(kSignInWithApple));
    // Works out the databases path at this moment, so the application name must already be set, as
    // runApplication() does first.
    SqlitePlugin::registerWithRegistrar(registrar(kSqlite));
    // The module calls the SQLite library and the IM SDK bridge directly.
    registrar(kSqliteLibrary);
    // Only the registrar is requested for these two keys; the result is dropped and no plug-in
    // object is created.
    registrar(kImSdkBridge);
    UrlLauncherPlugin::registerWithRegistrar(registrar(kUrlLauncher));
    // runApplication() looks this plug-in up once the engine is attached, to give it the start
    // link.
    AppLinksPlugin::registerWithRegistrar(registrar(kAppLinks));
}

} // namespace orvat
