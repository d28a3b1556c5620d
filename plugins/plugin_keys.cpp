/*
 * Builds the list of registrar keys from the header's constants. The order of the array is the
 * registration order, so moving an entry moves its plug-in's registration.
 */
#include "plugin_keys.h"

namespace orvat {

QStringList pluginRegistrationOrder()
{
    using namespace plugin_keys;
    QStringList keys;
    for (const char *key :
         {kAudioSession, kDesktopDrop, kFilePicker, kFileSelector, kWebView, kLocalNotifications,
          kSecureStorage, kAudioPlayer, kCodeScanner, kPackageInfo, kAudioRecorder, kPreferences,
          kSignInWithApple, kSqlite, kSqliteLibrary, kImSdkBridge, kUrlLauncher, kAppLinks})
        keys.append(QString::fromLatin1(key));
    return keys;
}

} // namespace orvat
