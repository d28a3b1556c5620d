#pragma once

#include "app/api/media/image_upload_repository.h"
#include "app/stores/post/post_draft.h"
#include "framework/async/cancellation_token.h"
#include "framework/state/provider.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// A file the picker handed over: its bytes when it already read them, else
// only its path, read when the image is added.
struct PostPickedFile
{
    QString path;
    QString name;
    std::optional<QByteArray> bytes;
    std::optional<QString> mimeType;
};

// Opens the system picker for up to `limit` images (bounded to 1920 px wide,
// JPEG quality 88); nothing picked gives an empty list. A provider so tests
// can pick without a dialog.
using PostImagePickFunction = std::function<QCoro::Task<QList<PostPickedFile>>(int limit)>;
PostImagePickFunction makePostImagePicker(Ref &ref);
inline const Provider<PostImagePickFunction> postImagePickerProvider(makePostImagePicker);

enum class ComposerImageState { queued, uploading, uploaded, failed };

struct ComposerImage
{
    int id = 0; // local, unique within one queue
    QByteArray bytes;
    QString fileName;
    QString mimeType;
    ComposerImageState state = ComposerImageState::queued;
    std::optional<QString> assetId;
    std::optional<QString> error; // the last upload's failure text
    double progress = 0.0;        // 0.0 to 1.0, as last shown
};

// The composer's images and their background uploads: at most nine images,
// at most three uploads at once, started in list order. Widget-free; the page
// owns it and tells it when editing is locked and when its session ended.
class ComposerImageQueue : public QObject
{
    Q_OBJECT

public:
    static constexpr int maxImages = 9;
    static constexpr int maxInFlight = 3;

    ComposerImageQueue(std::shared_ptr<ImageUploadRepository> uploads, PostImagePickFunction pick,
                       QObject *parent = nullptr);
    ~ComposerImageQueue() override;

    const QList<ComposerImage> &images() const { return m_images; }
    std::optional<ComposerImage> image(int id) const;
    int count() const { return int(m_images.size()); }
    int inFlight() const { return m_inFlight; }
    bool isPicking() const { return m_picking; }
    bool hasPending() const;  // any image queued or uploading
    bool hasFailed() const;   // any image failed
    bool allUploaded() const; // every image uploaded (true when empty)
    // Increased by every change of the image set or its order.
    qint64 generation() const { return m_generation; }

    // The asset ids of the uploaded images, in display order.
    QStringList uploadedAssetIds() const;
    // Every image's asset id in display order; FormatException when one has none.
    QStringList requireAssetIds() const;
    // The images as a draft keeps them: asset ids only of finished uploads.
    QList<PostDraftImage> draftImages() const;

    // The page's editing lock (publishing, a draft load or save, leaving, a
    // publication awaiting confirmation): while held, no upload starts and
    // no pick, retry, removal or reorder is taken.
    void setUploadsHeld(bool held);
    bool uploadsHeld() const { return m_held; }
    // The signed-in identity left the page for good: uploads stop, nothing
    // changes the list any more, late answers are dropped.
    void endSession();
    bool sessionEnded() const { return m_sessionEnded; }
    // Extra same-session check run after every await (page alive, identity
    // unchanged); unset means always true.
    void setSessionCheck(std::function<bool()> sameSession);

    bool canEdit() const;

    // Picks and appends up to the room left; each image shows as soon as it
    // is read and its upload is queued. A file the picker left unread is read
    // and prepared here; one that cannot be is skipped and counted.
    QCoro::Task<> pickImages();
    // Images of a restored draft: uploaded when they kept an asset id,
    // queued otherwise; the queue starts.
    void restore(QList<PostDraftImage> images);
    void retryImageUpload(int id);
    // Cancels a running upload; its late answer never brings the image back.
    void deleteImage(int id);
    // Applies a new order; false (and no change) unless `order` is exactly a
    // permutation of the current ids.
    bool sortImages(QList<int> order);
    void cancelUploads();
    // Starts queued uploads up to the limit (also after the lock lifts).
    void drainUploadQueue();

    // The type an image goes up as: the picker's, else by the name's ending.
    static QString mimeTypeFor(const QString &fileName, const std::optional<QString> &picked);

signals:
    // The list, an order or a state changed.
    void imagesChanged();
    // An upload's shown progress moved by 2 % or more, or reached 100 %.
    void imageProgressChanged(int id, double progress);
    // The image set or its order changed: a prepared preview no longer holds.
    void imagesInvalidated();
    // A good moment to prepare the preview again.
    void previewRequested();
    void pickingChanged(bool picking);
    // The lock or the session moved: canEdit() may have changed.
    void editableChanged();
    void toastRequested(const QString &text);

private:
    static QCoro::Task<> uploadImage(QPointer<ComposerImageQueue> self, int id,
                                     std::shared_ptr<ImageUploadRepository> uploads,
                                     ComposerImage image, CancellationToken token);
    static QCoro::Task<> runPick(QPointer<ComposerImageQueue> self, PostImagePickFunction pick,
                                 int room);
    bool sameSession() const;
    int indexOf(int id) const;
    void invalidateImages();
    void append(ComposerImage image);
    void showUploadProgress(int id, const CancellationToken &token, qint64 sent, qint64 total);
    void settleUpload(int id, const CancellationToken &token, std::optional<QString> assetId,
                      std::optional<QString> error);
    void finishUpload(int id, const CancellationToken &token);
    void finishPick(int skipped, bool pickerFailed);

    std::shared_ptr<ImageUploadRepository> m_uploads;
    PostImagePickFunction m_pick;
    std::function<bool()> m_sameSession;
    QList<ComposerImage> m_images;
    QHash<int, CancellationToken> m_tokens;
    int m_nextId = 1;
    int m_inFlight = 0;
    qint64 m_generation = 0;
    bool m_picking = false;
    bool m_held = false;
    bool m_sessionEnded = false;
};

} // namespace orvat
