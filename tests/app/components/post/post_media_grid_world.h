#pragma once

#include "app/components/post/post_media_grid.h"
#include "app/session/session_state.h"
#include "app/services/media/attachment_saver.h"
#include "app/services/media/network_image_loader.h"
#include "framework/json/json.h"
#include "framework/state/state_provider.h"
#include "tests/app/services/media/loopback_https_server.h"
#include "tests/support/fake_rest_server.h"
#include "framework/widgets/provider_scope.h"
#include "tests/support/virtual_clock_fixture.h"
#include "tests/support/wait_until.h"

#include <QHash>
#include <QTemporaryDir>
#include <memory>

namespace orvat {

class OverlayLayer;

namespace test {

inline const StateProvider<SessionIdentity> gridIdentityProvider(SessionIdentity{
    1, QStringLiteral("42")});

// One image of a post as the media service lists it.
struct ServedImage
{
    QString assetId;
    QString url;
};

// One save the album asked for.
struct RecordedSave
{
    QString name;
    QString url;
    SaveAttachmentOptions options;
};

// A window for post media grids: the real loader of the session on the
// virtual clock, its media read from a loopback REST server, the images from a
// loopback HTTPS server, and a page with an overlay layer for the album and
// toasts. Saves are recorded instead of asking where to write.
class PostMediaGridWorld : public VirtualClockTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Serves a PNG of `size` at `path` of the image server; its URL.
    QString servePng(const QString &path, QSize size, QColor color = QColor(0x2C, 0x8F, 0xA3));
    // What the media endpoint says of `postId` from now on.
    void setMedia(qint64 postId, const QList<ServedImage> &images, std::optional<int> total,
                  bool complete);
    void setUnavailable(qint64 postId);
    // `count` images 1..count at "/p<post>/<n>.png", served, listed, complete.
    QList<ServedImage> servedImages(qint64 postId, int count, QSize size = {120, 120});
    // The endpoint keeps its requests until answered.
    void holdMedia() { m_hold = true; }
    // Answers the oldest held media request as the media stand now.
    bool answerHeldMedia();
    // Every later media request is answered with this status and envelope code.
    void failMedia(int status, qint64 code = 0);
    void clearMediaFailure() { m_failure.reset(); }
    // The album address of the post's image at `index` becomes `url`.
    void setPreview(qint64 postId, int index, const QString &url);

    // The post_ids of each media request so far.
    QStringList mediaRequests() const;

    // A grid of `input`, placed on the page at `geometry` and (unless told
    // otherwise) in view as a pooled list places it.
    PostMediaGrid *grid(const PostMediaGridInput &input, QRect geometry = {16, 16, 358, 400},
                        bool placed = true);
    // Lets the batch timer fire and the request go out and come back.
    void flushBatch();
    template <typename Condition> bool waitFor(Condition condition);

    void setIdentity(qint64 generation);
    void click(const QWidget *widget, QPoint local);

    std::shared_ptr<Clock> sharedClock{&clock, [](Clock *) {}};
    FakeRestServer rest{sharedClock};
    LoopbackHttpsServer images;
    QTemporaryDir cacheDir;
    std::shared_ptr<NetworkImageLoader> imageLoader;
    std::unique_ptr<ProviderScope> window;
    QWidget *page = nullptr;
    OverlayLayer *layer = nullptr;
    QList<RecordedSave> saves;
    bool saveAnswer = true;

private:
    Json answerFor(const RecordedRequest &request) const;

    QHash<qint64, Json> m_items;
    bool m_hold = false;
    std::optional<std::pair<int, qint64>> m_failure;
};

template <typename Condition> bool PostMediaGridWorld::waitFor(Condition condition)
{
    const bool met = waitUntil(std::function<bool()>(condition));
    settle();
    return met;
}

} // namespace test
} // namespace orvat
