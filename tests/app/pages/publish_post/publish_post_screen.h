#pragma once

#include "app/pages/publish_post/publish_post_page.h"
#include "app/stores/post/post_draft_store.h"
#include "app/viewmodels/post_composer/composer_image_queue.h"
#include "tests/app/pages/support/routed_page_screen.h"

#include <QHash>
#include <memory>

class QAbstractButton;

namespace orvat {
class OrvatAlertDialog;
}

namespace orvat::test {

// Drafts kept in memory, with switches that make each operation fail.
class MemoryDraftBackend : public PostDraftBackend
{
public:
    QHash<QString, QByteArray> files;
    bool failRead = false;
    bool failWrite = false;
    bool failRemove = false;
    int writes = 0;

    QCoro::Task<std::optional<QByteArray>> read(QString key) override;
    QCoro::Task<> write(QString key, QByteArray text) override;
    QCoro::Task<> remove(QString key) override;
};

// A small PNG as the picker hands it over.
PostPickedFile pickedPng(const QString &name, QColor color = Qt::darkGreen);

// The composer over a loopback service, signed in as user 42: drafts in
// memory, the picker answering what the test puts in `picks`, uploads held
// unless the test answers them, the watermark policy on for every scope.
class PublishScreen : public RoutedPageScreen
{
public:
    explicit PublishScreen(const QString &location = QStringLiteral("/publish"),
                           std::function<void(PublishScreen &)> prepare = {},
                           QSize size = QSize(390, 760));

    std::shared_ptr<MemoryDraftBackend> backend = std::make_shared<MemoryDraftBackend>();
    std::shared_ptr<PostDraftStore> store = std::make_shared<PostDraftStore>(backend);
    // What the next picks answer, in order.
    std::shared_ptr<QList<QList<PostPickedFile>>> picks =
        std::make_shared<QList<QList<PostPickedFile>>>();
    // Set: picks come from the app's own file panel instead (the test
    // engine's file selector, whose answers the test queues).
    std::shared_ptr<bool> usesFilePanel = std::make_shared<bool>(false);

    PublishPostPage *composer() const { return page<PublishPostPage>(); }
    // Opens `location` again over the label page (after the composer left).
    void reopen(const QString &location);
    // Waits until the draft restore of the page on screen is over.
    bool waitReady();
    // Presses the app bar's back, as a user does.
    void pressBack();
    // The dialog on screen after its entrance, or null.
    OrvatAlertDialog *dialog();
    QString dialogText(OrvatAlertDialog *dialog) const;
    void press(OrvatAlertDialog *dialog, const QString &label);
    // Where the router stands.
    QString location();
    void typeText(const QString &text);
    // The draft stored for `scope`, decoded; nothing without one.
    std::optional<PostDraft> storedDraft(const PostDraftScope &scope);
};

} // namespace orvat::test
