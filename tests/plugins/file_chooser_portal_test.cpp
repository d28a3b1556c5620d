// Where the desktop runs the XDG portal, the plug-ins' dialogs are the
// desktop's own file chooser, asked over the session bus. A fake portal on a
// bus of the test's own plays the desktop.
#include "engine/platform_channels.h"
#include "fake_file_chooser_portal.h"
#include "plugin_call.h"
#include "plugins/file_picker_plugin.h"
#include "plugins/file_selector_plugin.h"
#include "private_bus.h"
#include "tests/support/run_task.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QFileDialog>
#include <QRegularExpression>
#include <QUuid>
#include <gtest/gtest.h>

using namespace orvat;
using orvat::test::FakeFileChooserPortal;
using orvat::test::PendingCall;

namespace {

const QString kPicker = QString::fromLatin1(channels::kFilePicker);
const QString kSelector = QString::fromLatin1(channels::kFileSelector);

// Builds the filter a test expects, with one rule per pattern in the order given. The 0 marks a
// rule as a glob pattern in the portal's format.
PortalFilter globs(const QString &name, const QStringList &patterns)
{
    PortalFilter filter{name, {}};
    for (const QString &pattern : patterns)
        filter.rules.append({0, pattern});
    return filter;
}

// The plug-ins and portals are locals of each test, so they are gone before TearDown() and before
// the window and messenger they use are destroyed.
class FileChooserPortalTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping here keeps the test body from running, so the tests can rely on having a bus
        // address.
        if (bus.address().isEmpty())
            GTEST_SKIP() << bus.why().toStdString();
        window.resize(800, 600);
        window.show();
    }

    void TearDown() override { QDBusConnection::disconnectFromBus(m_clientName); }

    // The plug-ins' way to the test's bus, never to the user's session.
    SessionBus::Connector connector() const
    {
        // Address and name are captured by value, so the connector does not depend on the fixture.
        // Calling it again gives the same connection, because connectToBus() reuses one that is
        // open under that name, and the picker and selector of a test therefore share it.
        return [address = bus.address(), name = m_clientName] {
            return QDBusConnection::connectToBus(address, name);
        };
    }

    // Qt's own dialog is looked for among the window's children. Null means that none is open,
    // which is how the tests tell the fallback from the portal.
    QFileDialog *ownDialog() const { return window.findChild<QFileDialog *>(); }

    test::PrivateBus bus;
    QWidget window;
    BinaryMessenger messenger;

private:
    QString m_clientName =
        QStringLiteral("file_chooser_client_") + QUuid::createUuid().toString(QUuid::Id128);
};

} // namespace

// Runs each case through the whole path: a call on the channel, the question as the portal
// received it, the portal's choice, and the value the caller gets back. One portal and one pair of
// plug-ins serve the whole table, so each case also needs the one before it to have finished
// cleanly.
TEST_F(FileChooserPortalTest, AsksTheDesktopsChooserWhatEachCallAsksAndAnswersWithItsChoice)
{
    FakeFileChooserPortal portal(bus.address());
    ASSERT_TRUE(portal.start());
    FilePickerPlugin picker(&messenger, &window, connector());
    FileSelectorPlugin selector(&messenger, &window, connector());

    const QVariantList avatarTypes{
        QVariantMap{{QStringLiteral("label"), QStringLiteral("图片")},
                    {QStringLiteral("extensions"), QVariantList{"jpg", "png"}}}};
    struct Case
    {
        const char *what;
        QString channel;
        const char *method;
        QVariantMap arguments;
        QString portalMethod;
        QString title;
        // Compared as a whole, so an option the plug-in sends without being asked fails the case
        // just as a missing one does.
        QVariantMap options; // all but the token and the filters
        QList<PortalFilter> filters;
        QStringList uris;
        QVariant answer;
    };
    // Extensions turn into globs that match either case: "jpg" becomes "*.[jJ][pP][gG]", which
    // also finds A.JPG. The malformed "*.bad;" leaves no pattern, and empty strings or a false
    // "multiple" leave no option. A starting folder travels as encoded bytes with a closing zero
    // byte. In the answers, percent-encoding is undone, the https address is dropped, and a file
    // saved as "二维码" comes back as "二维码.png".
    const Case cases[] = {
        {"the avatar picker's image",
         kSelector,
         "openFiles",
         {{QStringLiteral("acceptedTypes"), avatarTypes},
          {QStringLiteral("initialDirectory"), QString()},
          {QStringLiteral("confirmButtonText"), QString()},
          {QStringLiteral("multiple"), false}},
         QStringLiteral("OpenFile"),
         QStringLiteral("选择图片"),
         {{QStringLiteral("modal"), true}},
         {globs(QStringLiteral("图片"),
                {QStringLiteral("*.[jJ][pP][gG]"), QStringLiteral("*.[pP][nN][gG]")})},
         {QStringLiteral("file:///home/u/%E5%A4%B4%E5%83%8F.png")},
         QVariantList{QStringLiteral("/home/u/头像.png")}},
        {"several attachments; files elsewhere are not ours to read",
         kPicker,
         "pickFiles",
         {{QStringLiteral("dialogTitle"), QStringLiteral("选择附件")},
          {QStringLiteral("allowMultiple"), true},
          {QStringLiteral("extensions"), QVariantList{"pdf", "*.bad;"}}},
         QStringLiteral("OpenFile"),
         QStringLiteral("选择附件"),
         {{QStringLiteral("modal"), true}, {QStringLiteral("multiple"), true}},
         {globs(QStringLiteral("文件"), {QStringLiteral("*.[pP][dD][fF]")})},
         {QStringLiteral("file:///tmp/a.pdf"), QStringLiteral("https://example.com/b.pdf"),
          QStringLiteral("file:///tmp/c.pdf")},
         QVariantList{QStringLiteral("/tmp/a.pdf"), QStringLiteral("/tmp/c.pdf")}},
        {"a send button and a starting folder",
         kSelector,
         "openFiles",
         {{QStringLiteral("initialDirectory"), QStringLiteral("/tmp/图片")},
          {QStringLiteral("confirmButtonText"), QStringLiteral("发送")}},
         QStringLiteral("OpenFile"),
         QStringLiteral("选择文件"),
         {{QStringLiteral("modal"), true},
          {QStringLiteral("accept_label"), QStringLiteral("发送")},
          {QStringLiteral("current_folder"),
           QFile::encodeName(QStringLiteral("/tmp/图片")) + '\0'}},
         {},
         {QStringLiteral("file:///tmp/x.txt")},
         QVariantList{QStringLiteral("/tmp/x.txt")}},
        {"where to save the diagnostics",
         kSelector,
         "getSavePath",
         {{QStringLiteral("suggestedName"), QStringLiteral("诊断信息.txt")}},
         QStringLiteral("SaveFile"),
         QStringLiteral("保存文件"),
         {{QStringLiteral("modal"), true},
          {QStringLiteral("current_name"), QStringLiteral("诊断信息.txt")}},
         {},
         {QStringLiteral("file:///tmp/%E8%AF%8A%E6%96%AD%E4%BF%A1%E6%81%AF.txt")},
         QStringLiteral("/tmp/诊断信息.txt")},
        {"a QR code saved under a name without its extension",
         kPicker,
         "saveFile",
         {{QStringLiteral("fileName"), QStringLiteral("二维码.png")},
          {QStringLiteral("extensions"), QVariantList{"png"}}},
         QStringLiteral("SaveFile"),
         QStringLiteral("保存文件"),
         {{QStringLiteral("modal"), true},
          {QStringLiteral("current_name"), QStringLiteral("二维码.png")}},
         {globs(QStringLiteral("文件"), {QStringLiteral("*.[pP][nN][gG]")})},
         {QStringLiteral("file:///tmp/%E4%BA%8C%E7%BB%B4%E7%A0%81")},
         QStringLiteral("/tmp/二维码.png")},
        {"a folder",
         kSelector,
         "getDirectoryPath",
         {},
         QStringLiteral("OpenFile"),
         QStringLiteral("选择文件夹"),
         {{QStringLiteral("modal"), true}, {QStringLiteral("directory"), true}},
         {},
         {QStringLiteral("file:///tmp/%E7%85%A7%E7%89%87")},
         QStringLiteral("/tmp/照片")},
    };
    // The token becomes the last element of the request's object path, where D-Bus allows only
    // these characters. Its value is not known beforehand, so only its form is checked.
    static const QRegularExpression token(QStringLiteral("^[A-Za-z0-9_]+$"));
    for (const Case &c : cases) {
        // The portal keeps the requests of earlier cases, so its size before the call is the index
        // the new request will have.
        const qsizetype index = portal.requests.size();
        PendingCall call(&messenger, c.channel, QString::fromLatin1(c.method), c.arguments);
        ASSERT_TRUE(test::waitUntil([&] { return portal.requests.size() > index; })) << c.what;
        // A copy, because the checks below take entries out of its options while the portal's
        // record stays whole.
        FakeFileChooserPortal::Request asked = portal.requests.at(index);
        EXPECT_EQ(asked.method, c.portalMethod) << c.what;
        EXPECT_EQ(asked.title, c.title) << c.what;
        EXPECT_EQ(asked.parentWindow, QString()) << c.what << ": no X11 window offscreen";
        EXPECT_TRUE(
            token.match(asked.options.take(QStringLiteral("handle_token")).toString()).hasMatch())
            << c.what;
        // Where no filters were sent, take() gives an invalid variant that converts to an empty
        // list, which is what cases without filters expect.
        EXPECT_EQ(asked.options.take(QStringLiteral("filters")).value<QList<PortalFilter>>(),
                  c.filters)
            << c.what;
        // The token and filters have been taken out by now, so what is left must match exactly.
        EXPECT_EQ(asked.options, c.options) << c.what;

        // While the desktop's dialog is open the plug-ins take no other question.
        const auto second =
            test::callPlugin(&messenger, c.channel, QString::fromLatin1(c.method), c.arguments);
        EXPECT_EQ(second.errorCode(), QLatin1String(channels::kErrorFailure)) << c.what;
        EXPECT_FALSE(call.result()) << c.what << ": answered before the user chose";

        portal.respond(int(index), 0, c.uris);
        ASSERT_TRUE(call.waitForAnswer()) << c.what;
        EXPECT_TRUE(call.result()->isSuccess()) << c.what;
        EXPECT_EQ(call.result()->value(), c.answer) << c.what;
        // The portal has answered by now, so a dialog of Qt's would mean that the user had been
        // asked twice.
        EXPECT_FALSE(ownDialog()) << c.what << ": Qt's dialog opened as well";
    }
}

// Tries three endings with five methods, 15 calls in all. Each must succeed with an empty value,
// because a dialog without a choice is not an error.
TEST_F(FileChooserPortalTest, ADialogClosedWithoutAFileAnswersNothing)
{
    FakeFileChooserPortal portal(bus.address());
    ASSERT_TRUE(portal.start());
    FilePickerPlugin picker(&messenger, &window, connector());
    FileSelectorPlugin selector(&messenger, &window, connector());
    struct Case
    {
        const char *what;
        uint response;
        QStringList uris;
    };
    // In the last case the portal reports a choice, but an sftp address is no local path, so the
    // caller gets the same answer as after a cancel.
    const Case endings[] = {
        {"cancelled by the user", 1, {}},
        {"ended some other way", 2, {}},
        {"chosen, but nothing on this machine", 0, {QStringLiteral("sftp://host/a.png")}},
    };
    const std::pair<QString, QString> calls[] = {{kSelector, QStringLiteral("openFiles")},
                                                 {kSelector, QStringLiteral("getSavePath")},
                                                 {kSelector, QStringLiteral("getDirectoryPath")},
                                                 {kPicker, QStringLiteral("pickFiles")},
                                                 {kPicker, QStringLiteral("saveFile")}};
    for (const Case &ending : endings) {
        for (const auto &[channel, method] : calls) {
            const qsizetype index = portal.requests.size();
            PendingCall call(&messenger, channel, method, QVariantMap{});
            ASSERT_TRUE(test::waitUntil([&] { return portal.requests.size() > index; }));
            portal.respond(int(index), ending.response, ending.uris);
            ASSERT_TRUE(call.waitForAnswer()) << ending.what << " " << method.toStdString();
            EXPECT_TRUE(call.result()->isSuccess()) << ending.what << " " << method.toStdString();
            // openFiles answers with an empty list and the other four with a null value. That
            // includes pickFiles, although it too returns a list when files are chosen.
            const QVariant nothing =
                method == QLatin1String("openFiles") ? QVariant(QVariantList{}) : QVariant();
            EXPECT_EQ(call.result()->value(), nothing)
                << ending.what << " " << method.toStdString();
        }
    }
    EXPECT_FALSE(ownDialog());
}

TEST_F(FileChooserPortalTest, WithoutADesktopChooserThatCanAnswerQtsDialogOpens)
{
    struct Case
    {
        const char *what;
        // Without a value no portal is started, so nobody owns its name on the bus. NameOnly
        // differs in that the name is owned but no file chooser object stands behind it.
        std::optional<FakeFileChooserPortal::Offers> portal;
        uint version;
        const char *method;
    };
    // Choosing folders needs version 3 of the portal's interface, so version 2 is paired with
    // getDirectoryPath.
    const Case cases[] = {
        {"no portal", std::nullopt, 4, "openFiles"},
        {"a portal without a file chooser", FakeFileChooserPortal::Offers::NameOnly, 4,
         "openFiles"},
        {"a portal too old to choose folders", FakeFileChooserPortal::Offers::FileChooser, 2,
         "getDirectoryPath"},
    };
    for (const Case &c : cases) {
        // A new portal for each round. It gives up its name when the round ends, so it cannot
        // answer for the next case, and the selector declared after it is destroyed first.
        std::optional<FakeFileChooserPortal> portal;
        if (c.portal) {
            portal.emplace(bus.address(), *c.portal, c.version);
            ASSERT_TRUE(portal->start()) << c.what;
        }
        FileSelectorPlugin selector(&messenger, &window, connector());
        PendingCall call(&messenger, kSelector, QString::fromLatin1(c.method), QVariantMap{});
        ASSERT_TRUE(test::waitUntil([this] { return ownDialog() != nullptr; })) << c.what;
        if (portal) {
            // The fallback must be decided before a dialog is asked for. Otherwise the old portal
            // would have recorded a request for a folder.
            EXPECT_TRUE(portal->requests.isEmpty()) << c.what;
        }
        // Closing the dialog is what lets the pending call be answered before the selector goes.
        ownDialog()->reject();
        ASSERT_TRUE(call.waitForAnswer()) << c.what;
        // The next round waits for any QFileDialog under the window, so work still queued from
        // this one is processed first.
        test::drainEvents();
    }
}

// Covers a portal lost after it accepted the question, where the test above covers portals that
// could not take it at all.
TEST_F(FileChooserPortalTest, APortalThatGoesAwayWithItsDialogLeavesQtsDialogInItsPlace)
{
    FakeFileChooserPortal portal(bus.address());
    ASSERT_TRUE(portal.start());
    FileSelectorPlugin selector(&messenger, &window, connector());
    PendingCall call(&messenger, kSelector, QStringLiteral("openFiles"), QVariantMap{});
    ASSERT_TRUE(test::waitUntil([&] { return !portal.requests.isEmpty(); }));

    // Gives up the name and takes the request object off the bus, so no Response can follow.
    portal.stop();
    ASSERT_TRUE(test::waitUntil([this] { return ownDialog() != nullptr; }));
    // The call stays open across the change of dialog, and its answer comes from Qt's dialog
    // instead.
    EXPECT_FALSE(call.result());
    ownDialog()->reject();
    ASSERT_TRUE(call.waitForAnswer());
    // Rejecting the replacement gives the same empty list as a cancel in the portal.
    EXPECT_EQ(call.result()->value(), QVariant(QVariantList{}));
}

TEST_F(FileChooserPortalTest, ThePortalsDialogClosesWhenThePlugInGoes)
{
    FakeFileChooserPortal portal(bus.address());
    ASSERT_TRUE(portal.start());
    {
        // Leaving this scope destroys the plug-in while its request is still unanswered. The
        // portal lives outside it, so it can still receive the Close call.
        FilePickerPlugin picker(&messenger, &window, connector());
        PendingCall call(&messenger, kPicker, QStringLiteral("pickFiles"), QVariantMap{});
        ASSERT_TRUE(test::waitUntil([&] { return !portal.requests.isEmpty(); }));
    }
    // Close travels over the bus, so the flag is set some time after the plug-in is gone and has
    // to be waited for.
    ASSERT_TRUE(test::waitUntil([&] { return portal.requests.at(0).closed; }));
}

// Sends two answers to one request, first from a stranger and then from the portal. The result
// shows which of them the plug-in took.
TEST_F(FileChooserPortalTest, OnlyThePortalItselfCanAnswer)
{
    FakeFileChooserPortal portal(bus.address());
    ASSERT_TRUE(portal.start());
    FileSelectorPlugin selector(&messenger, &window, connector());
    PendingCall call(&messenger, kSelector, QStringLiteral("openFiles"), QVariantMap{});
    ASSERT_TRUE(test::waitUntil([&] { return !portal.requests.isEmpty(); }));

    // Another program on the bus sends the portal's answer, naming a file of its choice.
    const QString spooferName = QStringLiteral("portal_spoofer");
    {
        // A second connection has its own unique name on the bus, so the signal's sender is all
        // that sets it apart: path, interface, member and arguments have the form respond() uses.
        QDBusConnection spoofer = QDBusConnection::connectToBus(bus.address(), spooferName);
        QDBusMessage forged = QDBusMessage::createSignal(
            portal.requests.at(0).handle, QStringLiteral("org.freedesktop.portal.Request"),
            QStringLiteral("Response"));
        forged << 0u
               << QVariantMap{{QStringLiteral("uris"),
                               QStringList{QStringLiteral("file:///home/u/.ssh/id_ed25519")}}};
        ASSERT_TRUE(spoofer.send(forged));
        // A round trip to the bus: the forged signal has been routed before it answers.
        spoofer.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.portal.Desktop"));
    }
    // Done after the block, once the last QDBusConnection object for this name is gone, so that
    // the connection really closes.
    QDBusConnection::disconnectFromBus(spooferName);

    // The real answer comes second, so a plug-in that had accepted the first signal would already
    // hold the other path and fail the comparison below.
    portal.respond(0, 0, {QStringLiteral("file:///home/u/photo.png")});
    ASSERT_TRUE(call.waitForAnswer());
    EXPECT_EQ(call.result()->value(), QVariant(QVariantList{QStringLiteral("/home/u/photo.png")}));
}
