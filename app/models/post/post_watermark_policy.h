#pragma once

#include "framework/json/json.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace orvat {

// One kind of post a watermark may apply to, with the label users see.
struct PostWatermarkScope
{
    QString id;
    QString label;
};

// The account's nickname watermark as the service keeps it. Decoded strictly:
// a flag counts only when it is JSON true, and a field of the wrong shape
// fails the whole read.
struct PostWatermarkPolicy
{
    bool eligible = false;  // the account may use it (tied to creator status)
    bool available = false; // the service can draw it now
    bool enabled = false;   // the user's switch
    QStringList scopes;
    QString watermarkText;
    QString token; // echoed as `policy_token` when images are prepared
    qint64 version = 0;

    // Throws FormatException when `data` is no object, `scopes` is no array of
    // strings, a text field is missing or `version` is no number.
    static PostWatermarkPolicy fromJson(const Json &data);

    // Eligible, enabled and `scope` among the scopes; availability aside.
    bool applies(const QString &scope) const;

    // "creator", "personal", "community": the display order and the order a
    // saved list is sent in.
    static const QList<PostWatermarkScope> &scopeTable();
    // The label of a known scope; empty for any other.
    static QString scopeLabel(const QString &scope);
    // The known scopes among `selected`, in table order, each once.
    static QStringList orderedScopes(const QStringList &selected);

    friend bool operator==(const PostWatermarkPolicy &, const PostWatermarkPolicy &) = default;
};

} // namespace orvat
