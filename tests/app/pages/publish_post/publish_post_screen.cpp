/*
 * Runs the publish composer against fakes: drafts sit in a map, HTTP requests get scripted
 * replies, and image picks come from a queue the test fills. The constructor scripts the replies
 * before it builds the routes and opens the location, so a request made while the page loads
 * already has its answer. A test then waits for the draft restore, clicks or types, and reads the
 * outcome from a dialog, the router location or the draft store. Most steps that click or type end
 * with settle(), so their effects can be checked right after.
 */
#include "publish_post_screen.h"

#include "app/components/common/bars/orvat_secondary_app_bar.h"
#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/core/platform/platform_providers.h"
#include "app/pages/publish_post/publish_post_text_edit.h"
#include "engine/engine_host.h"
#include "framework/json/json.h"
#include "tests/app/pages/support/label_page.h"
#include "tests/support/run_task.h"
#include "tests/support/wait_until.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextDocumentFragment>

namespace orvat::test {

namespace {

using nlohmann::json;

// Takes one entry from the front per call and ignores the limit, so a test can also answer with
// more files than were asked for. With {{a, b}, {c}} queued, the calls yield a and b, then c, then
// an empty list. The shared pointer is taken by value, so the coroutine keeps the queue alive.
QCoro::Task<QList<PostPickedFile>> answerPick(std::shared_ptr<QList<QList<PostPickedFile>>> picks,
                                              int limit)
{
    Q_UNUSED(limit);
    if (picks->isEmpty())
        co_return QList<PostPickedFile>{};
    co_return picks->takeFirst();
}

} // namespace

QCoro::Task<std::optional<QByteArray>> MemoryDraftBackend::read(QString key)
{
    // The failure switch comes before the lookup, so a failing read throws even for a key that was
    // never written. A missing key is not an error: it gives nullopt, which stays distinct from a
    // stored empty array.
    if (failRead)
        throw PostDraftFileError(QStringLiteral("read failed"));
    if (!files.contains(key))
        co_return std::nullopt;
    co_return files.value(key);
}

QCoro::Task<> MemoryDraftBackend::write(QString key, QByteArray text)
{
    if (failWrite)
        throw PostDraftFileError(QStringLiteral("write failed"));
    // Counts successful writes only; a failing one leaves both the counter and the earlier content
    // as they were.
    ++writes;
    files.insert(key, text);
    co_return;
}

QCoro::Task<> MemoryDraftBackend::remove(QString key)
{
    if (failRemove)
        throw PostDraftFileError(QStringLiteral("remove failed"));
    files.remove(key);
    co_return;
}

// Encodes a real image, so the bytes decode like a picked file. The path is only a label: nothing
// is written there, and the content travels in the bytes.
PostPickedFile pickedPng(const QString &name, QColor color)
{
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return PostPickedFile{QStringLiteral("/pictures/") + name, name, bytes,
                          QStringLiteral("image/png")};
}

PublishScreen::PublishScreen(const QString &location, std::function<void(PublishScreen &)> prepare,
                             QSize size)
{
    server.on("GET", QStringLiteral("/api/v2/me/post-watermark"),
              FakeReply::envelope({{"eligible", true},
                                   {"available", true},
                                   {"enabled", true},
                                   {"scopes", {"creator", "personal", "community"}},
                                   {"watermark_text", "小满"},
                                   {"token", "policy-1"},
                                   {"version", 3}}));
    server.on("POST", QStringLiteral("/api/v2/post-images"), FakeReply::held());
    server.on("GET", QStringLiteral("/api/v1/content_topics"),
              FakeReply::envelope(json::array({{{"id", 1}, {"name", "城市漫步"}},
                                               {{"id", 2}, {"name", "咖啡"}},
                                               {{"id", 3}, {"name", "摄影"}},
                                               {{"id", 4}, {"name", "读书"}}})));
    // The closures below share these pointers with the screen, so picks queued after construction
    // still reach the picker.
    auto pickState = picks;
    auto filePanel = usesFilePanel;
    std::shared_ptr<PostDraftStore> drafts = store;
    build(
        {postDraftStoreProvider.overrideWithValue(drafts),
         postImagePickerProvider.overrideWith([pickState, filePanel](Ref &ref) {
             const PostImagePickFunction panel = makePostImagePicker(ref);
             return PostImagePickFunction([pickState, filePanel, panel](int limit) {
                 // The switch is read on each pick, not when the provider is built, so a test can
                 // flip it between two picks.
                 return *filePanel ? panel(limit) : answerPick(pickState, limit);
             });
         }),
         appLifecycleProvider.overrideWithValue(engine.host().lifecycle())},
        [](ProviderContainer &c) {
            return std::vector<RouteEntry>{
                Route{.path = QStringLiteral("/publish"),
                      .builder =
                          [&c](const RouteState &state) {
                              return new PublishPostPage(c, PublishPostArgs::fromRoute(state));
                          }},
                Route{.path = QStringLiteral("/posts/:post_id"), .builder = labelPage},
                Route{.path = QStringLiteral("/discover"), .builder = labelPage},
            };
        },
        size);
    open(location, [&] {
        // An empty std::function throws when called, and the default argument is empty.
        if (prepare)
            prepare(*this);
    });
}

void PublishScreen::reopen(const QString &location)
{
    open(location, {});
}

bool PublishScreen::waitReady()
{
    // The null check comes first because the composer may not be on screen yet.
    return waitFor([&] { return composer() && !composer()->draftLoading(); });
}

void PublishScreen::pressBack()
{
    QTest::mouseClick(composer()->appBar()->backButton(), Qt::LeftButton);
    settle();
}

OrvatAlertDialog *PublishScreen::dialog()
{
    // Each poll moves the virtual clock by 50 ms, so even a search that finds nothing lets time
    // pass for whatever else runs on that clock.
    OrvatAlertDialog *found = nullptr;
    // Only the dialog's entrance is timed on the virtual clock.
    waitUntil([&] {
        advance(std::chrono::milliseconds(50));
        found = nullptr;
        // A dialog answered before may linger while it closes.
        for (OrvatAlertDialog *shown : window().findChildren<OrvatAlertDialog *>()) {
            if (shown->isVisible() && !shown->isClosing())
                found = shown;
        }
        return found != nullptr;
    });
    return found;
}

QString PublishScreen::dialogText(OrvatAlertDialog *dialog) const
{
    const auto *content = qobject_cast<QLabel *>(dialog->contentWidget());
    // Strips markup so tests compare plain words: "<b>a</b> b" reads as "a b". Content that is not
    // a QLabel gives an empty string.
    return content ? QTextDocumentFragment::fromHtml(content->text()).toPlainText() : QString();
}

void PublishScreen::press(OrvatAlertDialog *dialog, const QString &label)
{
    // dialog() returns at the first poll that sees the dialog, so more virtual time passes here
    // before the click.
    advance(std::chrono::milliseconds(300));
    for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
        if (button->text() == label) {
            QTest::mouseClick(button, Qt::LeftButton);
            settle();
            // The click may close the dialog and destroy its buttons, so the loop must not go on
            // over the list.
            return;
        }
    }
    ADD_FAILURE() << "no button " << label.toStdString();
}

QString PublishScreen::location()
{
    return router().location();
}

void PublishScreen::typeText(const QString &text)
{
    composer()->textEdit()->setFocus();
    composer()->textEdit()->insertPlainText(text);
    settle();
}

std::optional<PostDraft> PublishScreen::storedDraft(const PostDraftScope &scope)
{
    return runTask(store->load(scope));
}

} // namespace orvat::test
