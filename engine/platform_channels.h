#pragma once

// The wire contract between the application module and the platform plug-ins:
// channel names, methods, arguments and results. Both sides include this file
// and nothing else of each other.
//
// Values are plain Qt types. "map" is a QVariantMap, "list" a QVariantList.
// Every method may also end as a PlatformError with code "unavailable" (the
// desktop service behind the plug-in is missing: no session bus, no keyring, no
// camera) or "failure" (the service refused or broke; message says why), and as
// a missing plug-in when nobody registered the channel.

namespace orvat::channels {

// Error codes shared by every plug-in.
inline constexpr char kErrorUnavailable[] = "unavailable";
inline constexpr char kErrorFailure[] = "failure";
inline constexpr char kErrorBadArguments[] = "bad_arguments";
inline constexpr char kErrorCancelled[] = "cancelled";

// 1. Audio session. "configure" (map, ignored) -> null. No-op on the desktop.
inline constexpr char kAudioSession[] = "orvat/audio_session";

// 2. Desktop drag and drop. Event channel; each event is a map
//    {"type": "enter"|"move"|"exit"|"drop", "x": double, "y": double,
//     "paths": list of local file paths (drop only)} in window coordinates.
inline constexpr char kDesktopDropEvents[] = "orvat/desktop_drop/events";

// 3. File picker and save dialog.
//    "pickFiles" {"dialogTitle", "allowMultiple": bool, "extensions": list of text
//                 without dots, empty = any} -> list of paths, or null when cancelled
//    "saveFile"  {"dialogTitle", "fileName", "extensions"} -> chosen path, or null
inline constexpr char kFilePicker[] = "orvat/file_picker";

// 4. File selector (open panels).
//    "openFiles"        {"acceptedTypes": list of {"label", "extensions"}, "initialDirectory",
//                        "confirmButtonText", "multiple": bool} -> list of paths ([] = cancelled)
//    "getSavePath"      {"suggestedName", "initialDirectory", "acceptedTypes"} -> path or null
//    "getDirectoryPath" {"initialDirectory"} -> path or null
inline constexpr char kFileSelector[] = "orvat/file_selector";

// 5. Web view. A platform view of type kWebViewType (see PlatformViewRegistry);
//    creation arguments {"html": text, "baseUrl": text or absent}. Each view `id`
//    gets a method channel kWebViewPrefix + id:
//      "loadHtml" {"html", "baseUrl"} -> null
//    and an event channel kWebViewPrefix + id + "/events" with maps
//      {"type": "linkActivated", "url": text} (navigation is never followed by the view)
//      {"type": "loaded"}
//    No script runs and nothing is loaded from outside the given HTML.
inline constexpr char kWebViewType[] = "orvat/web_view";
inline constexpr char kWebViewPrefix[] = "orvat/web_view/";

// 6. Local notifications (freedesktop Notifications).
//    "initialize" -> bool: true when a notification service answers
//    "show"   {"id": int, "title", "body", "sound": bool, "payload": text} -> null
//    "cancel" {"id": int} -> null;  "cancelAll" -> null
//    Event channel kLocalNotificationTaps: {"id": int, "payload": text} per click.
inline constexpr char kLocalNotifications[] = "orvat/local_notifications";
inline constexpr char kLocalNotificationTaps[] = "orvat/local_notifications/taps";

// 7. Secure key store (Secret Service / KWallet; never a plain-text fallback).
//    "read" {"key"} -> text, or null when absent
//    "write" {"key", "value": text} -> null
//    "delete" {"key"} -> null (deleting an absent key succeeds)
//    "readAll" -> map of key -> text (only keys this app wrote)
//    "deleteAll" -> null
inline constexpr char kSecureStorage[] = "orvat/secure_storage";

// 8. Audio player. Method channel with players by "playerId" text:
//    "play" {"playerId", "source": local path or http(s) URL, "volume": double} -> null
//    "pause" / "resume" / "stop" / "dispose" {"playerId"} -> null
//    Event channel kAudioPlayerEvents: {"playerId", "state": "playing"|"paused"|
//    "completed"|"stopped"|"error", "positionMs": int, "durationMs": int}
inline constexpr char kAudioPlayer[] = "orvat/audio_player";
inline constexpr char kAudioPlayerEvents[] = "orvat/audio_player/events";

// 9. QR and bar-code scanner.
//    "isAvailable" -> bool (a camera exists)
//    "start" -> null, or error "unavailable"; codes arrive on kCodeScannerEvents as
//    {"text", "format"}; "stop" -> null
//    "decodeImage" {"path"} -> list of {"text", "format"} (empty when none found)
inline constexpr char kCodeScanner[] = "orvat/code_scanner";
inline constexpr char kCodeScannerEvents[] = "orvat/code_scanner/events";

// 10. Package information. "getAll" -> {"appName", "packageName", "version", "buildNumber"}
inline constexpr char kPackageInfo[] = "orvat/package_info";

// 11. Audio recorder.
//    "hasPermission" -> bool; "start" {"path"} -> null; "stop" -> path of the file or null;
//    "cancel" -> null (the file is removed); "isRecording" -> bool
inline constexpr char kAudioRecorder[] = "orvat/audio_recorder";

// 12. Key-value preferences: one JSON file, typed values, insertion order kept.
//    "getAll" -> list of {"key", "value"} in insertion order; values are bool,
//               qint64, double, text or a list of text
//    "set" {"key", "value"} -> bool (false: the write failed; the old file stays whole)
//    "remove" {"key"} -> bool;  "clear" {"prefix": text, "" = all} -> bool
inline constexpr char kPreferences[] = "orvat/preferences";

// 13. Sign in with Apple. "isAvailable" -> false; "getCredential" -> error "unavailable".
inline constexpr char kSignInWithApple[] = "orvat/sign_in_with_apple";

// 14. SQLite plug-in. "getDatabasesPath" -> the folder where database files live.
inline constexpr char kSqlite[] = "orvat/sqlite";

// 17. URL opening. Web links by the rule for outside links (http or https, a
//    host, no user information, a port in range); "mailto" and "tel" links
//    only when named in "schemes"; nothing else.
//    "canLaunch" {"url", "schemes"?: [text]} -> bool;
//    "launch" {"url", "schemes"?: [text]} -> bool (false: nothing opened)
inline constexpr char kUrlLauncher[] = "orvat/url_launcher";

// 18. Share links handed to the app from outside (the command line, a later
//    start on the same profile), each already checked as a share link of this
//    build's service: https (or a local build's loopback) origin, "/s/" and
//    a 43-character token.
//    "initialLink" -> the start-up link as text, or null; answered once, later
//                     calls answer null
//    Event channel kAppLinkEvents: one text per link that arrives later; links
//    that come while nobody listens wait for the next listener.
inline constexpr char kAppLinks[] = "orvat/app_links";
inline constexpr char kAppLinkEvents[] = "orvat/app_links/events";

// 19. The IM vendor's offline push. No plug-in on this desktop: push registration
//    is not offered, so every call ends as a missing plug-in.
//    "unregisterPush" -> null; error "no_local_identity" (details: the vendor's
//                        code, int) while this device knows no IM identity yet
//    "getRegistrationId" -> text, or null when not registered
//    "requestPermission" -> bool: pushes may be shown
inline constexpr char kTimPush[] = "orvat/tim_push";
inline constexpr char kTimPushNoLocalIdentity[] = "no_local_identity";

// The module's own channels; this build installs no handler for any of them.
inline constexpr char kPrivacyConsent[] = "com.brelmoxa.sorv/privacy_consent";
inline constexpr char kScreenCaptureControl[] = "com.brelmoxa.sorv/screen_capture_control";
inline constexpr char kMessageSound[] = "com.brelmoxa.sorv/message_sound";
inline constexpr char kVoiceMedia[] = "com.brelmoxa.sorv/voice_media";
inline constexpr char kDouyinShare[] = "com.brelmoxa.sorv/douyin_share";

} // namespace orvat::channels
