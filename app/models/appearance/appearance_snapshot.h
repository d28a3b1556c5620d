#pragma once

#include "appearance_values.h"

#include <QList>
#include <QUrl>

namespace orvat {

// One piece of artwork the service knows of.
struct AppearanceResource
{
    QString id;
    bool available = false;
    std::optional<QUrl> uri; // none when absent or unparsable

    // Available, and drawable: packaged artwork for the id, or an https
    // address with a host and without user info.
    bool usable() const;

    static AppearanceResource decode(const Json &json);

    friend bool operator==(const AppearanceResource &, const AppearanceResource &) = default;
};

// An address the app may load artwork from: https, a host, no user info.
bool isTrustedArtworkUri(const QUrl &uri);

// The service's whole appearance state of the signed-in user.
struct AppearanceSnapshot
{
    qint64 revision = 0;
    AppearanceValues preferences;                       // what the user chose
    AppearanceValues effective;                         // what is in force
    std::optional<AppearanceValues> restorePreferences; // the last restorable choice
    QList<AppearanceResource> resources;                // in the service's order

    // Strict: any broken rule rejects the whole snapshot.
    static AppearanceSnapshot decode(const Json &json);

    // Null and "default" always; otherwise a usable resource of exactly that id.
    bool usable(const std::optional<QString> &id) const;
    const AppearanceResource *resource(const QString &id) const;

    friend bool operator==(const AppearanceSnapshot &, const AppearanceSnapshot &) = default;
};

} // namespace orvat
