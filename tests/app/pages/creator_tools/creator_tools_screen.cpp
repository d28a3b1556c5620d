/*
 * Runs the creator tools' pages with a scripted image picker and a loopback server in place of the
 * real ones. The constructor registers the profile and upload replies, then builds the routes with
 * the picker overridden. Tests queue picker answers and server replies, open a location with
 * show() and act through tap() or pressDialog(). The waiting helpers advance virtual time as they
 * poll, so transitions progress while a condition is awaited.
 */
#include "creator_tools_screen.h"

#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/pages/creator_application/creator_access_gate.h"
#include "app/pages/creator_application/creator_application_page.h"
#include "app/pages/creator_homepage_edit/creator_homepage_page.h"
#include "app/pages/creator_homepage_edit/creator_homepage_settings_page.h"
#include "tests/app/pages/support/label_page.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPushButton>

using namespace std::chrono_literals;

namespace orvat::test {

namespace {

const QString kApi = QStringLiteral("/api/v1");

} // namespace

// Takes one queued list per call and returns its first picture; any further pictures in that list
// are dropped. An empty queue and an empty list both mean a cancelled pick.
QCoro::Task<std::optional<PickedImage>> ScriptedPicker::pickImage(ImagePickRequest request)
{
    // Recorded before the answer is chosen, so cancelled picks show up in `asks` too.
    asks.append({request, 1});
    if (answers.isEmpty() || answers.head().isEmpty()) {
        // An empty list is used up by this pick, so the next one gets the answer behind it.
        if (!answers.isEmpty())
            answers.dequeue();
        co_return std::nullopt;
    }
    co_return answers.dequeue().first();
}

// Returns the whole queued list. `limit` is recorded but does not trim it, so a test has to script
// a list that fits.
QCoro::Task<QList<PickedImage>> ScriptedPicker::pickImages(ImagePickRequest request, int limit)
{
    asks.append({request, limit});
    co_return answers.isEmpty() ? QList<PickedImage>() : answers.dequeue();
}

PickedImage ScriptedPicker::picture(const QString &name, QByteArray bytes)
{
    // Without bytes, a 16x16 PNG is encoded straight into `bytes` through the buffer. Bytes passed
    // in are labelled image/png unchecked, so they should be PNG data.
    if (bytes.isEmpty()) {
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(QColor(0x1E, 0x5E, 0x44));
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    return {bytes, name, QStringLiteral("image/png"), name, QStringLiteral("image/png")};
}

// The two variants exclude each other: a creator gets id "7" and cannot apply, while a non-creator
// keeps an empty `creator` object and can.
nlohmann::json creatorMeJson(bool creator)
{
    nlohmann::json me = {{"id", 42},
                         {"status", "normal"},
                         {"profile", {{"nickname", "米拉"}, {"version", 3}}},
                         {"statistics", nlohmann::json::object()},
                         {"creator", nlohmann::json::object()},
                         {"creator_application", {{"status", "none"}}},
                         {"capabilities", {{"can_apply_creator", !creator}}}};
    if (creator)
        me["creator"] = {{"id", "7"}, {"status", "active"}, {"display_name", "米拉"}};
    return me;
}

void tap(QWidget *widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

CreatorToolsScreen::CreatorToolsScreen(bool creator, QSize size)
{
    server.on("GET", kApi + "/me", FakeReply::envelope(creatorMeJson(creator)));
    server.on("POST", kApi + "/media/images", [this](const RecordedRequest &) {
        // Counted before the id is built, so the first upload is asset-1 and `uploads` equals the
        // number in the latest id.
        ++uploads;
        return FakeReply::envelope(
            {{"asset_id", QStringLiteral("asset-%1").arg(uploads).toStdString()}});
    });
    // The override takes the base type, while `picker` keeps the scripted type so tests can reach
    // its queue. Both pointers share one object.
    std::shared_ptr<ImagePicker> shared = picker;
    build(
        {imagePickerProvider.overrideWithValue(shared)},
        [](ProviderContainer &) {
            return std::vector<RouteEntry>{
                Route{.path = QStringLiteral("/mine"), .builder = labelPage},
                Route{.path = QStringLiteral("/mine/circles"), .builder = labelPage},
                Route{.path = QStringLiteral("/mine/creator-application"),
                      .builder = [](const RouteState &) { return new CreatorApplicationPage; }},
                Route{.path = QStringLiteral("/mine/creator-homepage"),
                      .builder =
                          [](const RouteState &) {
                              // The gate is given a factory, not a page, so find() returns null
                              // until the gate has built the page.
                              return new CreatorAccessGate([] { return new CreatorHomepagePage; });
                          }},
                Route{.path = QStringLiteral("/mine/creator-homepage-settings"),
                      .builder = [](const RouteState &) {
                          return new CreatorAccessGate(
                              [] { return new CreatorHomepageSettingsPage; });
                      }}};
        },
        size);
}

void CreatorToolsScreen::show(const QString &location)
{
    open(location, {});
    advance(400ms);
}

bool CreatorToolsScreen::waitUntilShown(const std::function<bool()> &done)
{
    // Time moves before each check, so even the first check sees a screen that is 50 ms further
    // on.
    return waitFor([&] {
        advance(50ms);
        return done();
    });
}

// Returns false both when the dialog never shows and when no push button carries exactly this
// label.
bool CreatorToolsScreen::pressDialog(const QString &dialogName, const QString &label)
{
    auto *dialog = waitForShown<OrvatAlertDialog>(dialogName);
    if (!dialog)
        return false;
    for (QWidget *action : dialog->actions()) {
        auto *button = qobject_cast<QPushButton *>(action);
        if (button && button->text() == label) {
            tap(button);
            advance(400ms);
            // Returns right after the press, so the action list is not walked on once the dialog
            // may be closing.
            return true;
        }
    }
    return false;
}

} // namespace orvat::test
