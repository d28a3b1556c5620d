#pragma once

#include "app/services/media/attachment_saver.h"
#include "framework/state/provider.h"

#include <functional>
#include <qcoro/qcorotask.h>

namespace orvat {

// Saves one album image where the user chooses: true when saved, false when
// the dialog was cancelled or a check said no; throws what the attachment
// saver throws.
using PostImageSave =
    std::function<QCoro::Task<bool>(QString name, QString url, SaveAttachmentOptions options)>;

// The attachment saver of the app (the platform's save dialog, downloads on
// the app clock). Tests put a recorder in its place.
PostImageSave makePostImageSave(Ref &ref);
inline const Provider<PostImageSave> postImageSaveProvider(makePostImageSave);

// A denied storage permission, as a saver of another platform reports it;
// the attachment saver of this one never does.
class PostImageStoragePermissionDenied : public std::runtime_error
{
public:
    explicit PostImageStoragePermissionDenied(const QString &message);

    QString message() const { return QString::fromUtf8(what()); }
};

} // namespace orvat
