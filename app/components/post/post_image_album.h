#pragma once

#include "app/models/post/post_media.h"
#include "app/session/session_state.h"
#include "framework/state/provider_container.h"

#include <QObject>
#include <QPointer>
#include <memory>
#include <qcoro/qcorotask.h>

class QAbstractButton;

namespace orvat {

class OrvatImageAlbum;
class PostMediaRepository;

// What the album of a post shows.
struct PostImageAlbumContent
{
    qint64 postId = 0;
    // Read afresh and checked (readPostAlbumMedia).
    PostMediaSet set;
    int startIndex = 0;
    bool compatibilityMode = false;
};

// A post's images full screen over the window: the kit's album of their
// preview addresses, opened at the tapped one. "另存为图片" is offered for an
// image whose address is of our accepted origins (https, or the loopback
// stand-in). Escape and the back action close it, and so does a change of the
// session identity or of the media repository.
//
// Saving reads the post's media afresh and needs the image still there, then
// hands it to the attachment saver (10 MiB at most) under the post's file
// name, with the album's eligibility as its write check.
class PostImageAlbum : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 maxSaveBytes = 10 * 1024 * 1024;

    // Shows the album over the window around `context`; ends when it closes.
    static QCoro::Task<> show(QWidget *context, ProviderContainer &container,
                              PostImageAlbumContent content);

    // The controller of the album open over `window`'s page, or null.
    static PostImageAlbum *openIn(const QWidget *window);

    OrvatImageAlbum *album() const;
    QAbstractButton *saveButton() const { return m_saveButton; }
    const PostImageAlbumContent &content() const { return m_content; }
    // Whether the image at `index` may be saved: its album address is of an
    // accepted origin.
    bool canSave(int index) const;
    // False once the album closed or started to.
    bool isActive() const { return !m_closed; }

private:
    PostImageAlbum(OrvatImageAlbum *album, QWidget *context, ProviderContainer &container,
                   PostImageAlbumContent content);

    static QCoro::Task<> runSave(QPointer<PostImageAlbum> self, int index);
    // Still open, for the same account and repository, and the address still accepted.
    bool mayWrite(const QString &url) const;
    void closeAlbum();
    void showSaveFailure(const std::exception_ptr &error);
    void updateSaveButton();
    void placeSaveButton();
    bool eventFilter(QObject *watched, QEvent *event) override;

    QPointer<QWidget> m_context;
    ProviderContainer *m_container;
    PostImageAlbumContent m_content;
    SessionIdentity m_identity;
    std::shared_ptr<PostMediaRepository> m_repository;
    ProviderSubscription m_identityWatch;
    ProviderSubscription m_repositoryWatch;
    QAbstractButton *m_saveButton;
    bool m_closed = false;
};

} // namespace orvat
