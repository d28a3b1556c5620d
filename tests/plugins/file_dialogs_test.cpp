// Without a desktop file chooser (no portal on the bus), the plug-ins show
// Qt's own dialog, in Chinese and with a title.
#include "engine/platform_channels.h"
#include "plugin_call.h"
#include "plugins/file_picker_plugin.h"
#include "plugins/file_selector_plugin.h"
#include "tests/support/run_task.h"

#include <QAbstractButton>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace orvat;
using orvat::test::PendingCall;

namespace {

// A session bus that is not there: the chooser falls back at once.
QDBusConnection noBus()
{
    // Connecting to a socket path that does not exist gives back a QDBusConnection that is not
    // connected, so there is no time-out to sit through. Qt files connections by name, and both
    // plug-ins of the fixture ask for this same name.
    return QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/sorvane/bus"),
                                         QStringLiteral("sorvane_no_bus"));
}

// One character of the main CJK block is enough, so mixed text passes: "PNG 文件" counts because 文
// is U+6587. Text wholly in Latin letters fails.
bool hasChinese(const QString &text)
{
    // any_of over an empty range is false, so an empty string counts as not Chinese. Callers that
    // may meet empty text have to skip it first.
    return std::any_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF; });
}

// Both plug-ins share one messenger and one parent window, which is how a test can open a dialog
// through one and look for it in the same place as the other's. Members are built in the order
// they are declared and destroyed in reverse, so the window and the messenger must stay above the
// plug-ins that hold pointers to them.
class FileDialogsTest : public ::testing::Test
{
protected:
    // The function noBus itself is handed over, not a connection; each plug-in calls it when it
    // wants the bus.
    FileDialogsTest()
        : picker(&messenger, &window, noBus)
        , selector(&messenger, &window, noBus)
    {
        window.resize(800, 600);
        window.show();
        // Opening for writing is what creates each file, and the QFile closes it again at the end
        // of its round. The files stay empty. The listing test counts on exactly these three
        // names, plus one folder it adds.
        for (const char *name : {"a.txt", "b.txt", "c.png"}) {
            QFile f(dir.filePath(QString::fromLatin1(name)));
            f.open(QIODevice::WriteOnly);
        }
    }

    // Finds the dialog by parentage: it has to be a descendant of the fixture's window. A closed
    // dialog is still found until it is deleted, so tests drain events before they expect null
    // here.
    QFileDialog *openDialog() const { return window.findChild<QFileDialog *>(); }

    // The dialog opens once the chooser has found no desktop chooser.
    QFileDialog *waitForDialog() const
    {
        // The outcome of the wait is dropped on purpose of the return below: if no dialog came up
        // the caller gets null, which is why each caller asserts on the pointer before using it.
        test::waitUntil([this] { return openDialog() != nullptr; });
        return openDialog();
    }

    // Types `names` into the dialog, as a user would, and accepts it.
    static void choose(QFileDialog *dialog, const QString &names)
    {
        // "fileNameEdit" is the object name Qt gives the name field of its widget dialog. Names
        // typed there are resolved against the dialog's current directory, so set that first.
        // Several names go in as quoted words.
        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(names);
        // accept() is protected in QFileDialog but public in QDialog, so the cast makes it
        // callable. The call is virtual and still runs QFileDialog's own version, which checks the
        // typed names.
        static_cast<QDialog *>(dialog)->accept();
        // Lets the deferred work of closing run, so that a later openDialog() does not find this
        // dialog again.
        test::drainEvents();
    }

    QTemporaryDir dir;
    QWidget window;
    BinaryMessenger messenger;
    FilePickerPlugin picker;
    FileSelectorPlugin selector;
    const QString pickerChannel = QString::fromLatin1(channels::kFilePicker);
    const QString selectorChannel = QString::fromLatin1(channels::kFileSelector);
};

} // namespace

TEST_F(FileDialogsTest, PickFilesOpensAWindowModalDialogAndAnswersWhenItCloses)
{
    // The second extension, "*.bad;", carries characters that would break a name filter. It is
    // left out rather than cleaned up, so "txt" alone makes it into the expected filter "文件
    // (*.txt)".
    PendingCall call(&messenger, pickerChannel, QStringLiteral("pickFiles"),
                     QVariantMap{{QStringLiteral("dialogTitle"), QStringLiteral("选择附件")},
                                 {QStringLiteral("allowMultiple"), true},
                                 {QStringLiteral("extensions"), QVariantList{"txt", "*.bad;"}}});
    QFileDialog *dialog = waitForDialog();
    ASSERT_TRUE(dialog);
    // The result stays empty until the plug-in replies, so this shows that the call is held open
    // while the user decides.
    EXPECT_FALSE(call.result()) << "answered before the user chose";
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("选择附件"));
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
    EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("文件 (*.txt)")});

    // A second dialog while one is open is refused, not stacked.
    const auto second = test::callPlugin(&messenger, pickerChannel, QStringLiteral("saveFile"), {});
    // The refusal comes back while the first dialog is still up, and the first call must remain
    // unanswered by it. The next call repeats this with the same method as the open dialog, since
    // the rule does not depend on which method asks.
    EXPECT_EQ(second.errorCode(), QLatin1String(channels::kErrorFailure));
    const auto third =
        test::callPlugin(&messenger, pickerChannel, QStringLiteral("pickFiles"), QVariantMap{});
    EXPECT_EQ(third.errorCode(), QLatin1String(channels::kErrorFailure));

    // Has to come before choose(): the two bare names below become dir/a.txt and dir/b.txt only if
    // the dialog already stands in the temporary directory.
    dialog->setDirectory(dir.path());
    choose(dialog, QStringLiteral("\"a.txt\" \"b.txt\""));
    ASSERT_TRUE(call.waitForAnswer());
    QStringList paths = call.result()->value().toStringList();
    // The order of the chosen files is not part of what is tested, so both sides are compared in
    // sorted order.
    paths.sort();
    EXPECT_EQ(paths, (QStringList{dir.filePath(QStringLiteral("a.txt")),
                                  dir.filePath(QStringLiteral("b.txt"))}));
}

// Cancelling is a success with an empty value, not an error. Which empty value depends on the
// method: openFiles gives an empty list, the others a null QVariant, and the two do not compare
// equal.
TEST_F(FileDialogsTest, CancelledDialogsAnswerNothing)
{
    struct Case
    {
        const char *channel;
        const char *method;
        QVariant cancelled;
    };
    const Case cases[] = {
        {channels::kFilePicker, "pickFiles", QVariant()},
        {channels::kFilePicker, "saveFile", QVariant()},
        {channels::kFileSelector, "openFiles", QVariantList{}},
        {channels::kFileSelector, "getSavePath", QVariant()},
        {channels::kFileSelector, "getDirectoryPath", QVariant()},
    };
    for (const Case &c : cases) {
        PendingCall call(&messenger, QString::fromLatin1(c.channel), QString::fromLatin1(c.method),
                         QVariantMap{});
        QFileDialog *dialog = waitForDialog();
        ASSERT_TRUE(dialog) << c.method;
        dialog->reject();
        ASSERT_TRUE(call.waitForAnswer()) << c.method;
        EXPECT_TRUE(call.result()->isSuccess()) << c.method;
        EXPECT_EQ(call.result()->value(), c.cancelled) << c.method;
        // The next round needs this dialog to be gone: while one is open another is refused, and
        // waitForDialog() would return the old one at once.
        test::drainEvents();
        EXPECT_FALSE(openDialog()) << c.method;
    }
}

TEST_F(FileDialogsTest, SelectorDialogsFollowTheirArguments)
{
    {
        PendingCall call(
            &messenger, selectorChannel, QStringLiteral("openFiles"),
            QVariantMap{{QStringLiteral("acceptedTypes"),
                         QVariantList{QVariantMap{
                             {QStringLiteral("label"), QStringLiteral("图片 (常用)")},
                             {QStringLiteral("extensions"), QVariantList{"png", "jpg"}}}}},
                        {QStringLiteral("initialDirectory"), dir.path()},
                        {QStringLiteral("confirmButtonText"), QStringLiteral("发送")},
                        {QStringLiteral("multiple"), false}});
        QFileDialog *dialog = waitForDialog();
        ASSERT_TRUE(dialog);
        // Qt reads the patterns of a filter from between its parentheses, so those inside the
        // label must go: "图片 (常用)" turns into "图片 常用" before "(*.png *.jpg)" is added.
        EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("图片 常用 (*.png *.jpg)")});
        EXPECT_EQ(dialog->labelText(QFileDialog::Accept), QStringLiteral("发送"));
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
        // Canonical paths resolve symbolic links, so a temporary directory reached through a link
        // still compares equal.
        EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(dir.path()).canonicalPath());
        choose(dialog, QStringLiteral("c.png"));
        ASSERT_TRUE(call.waitForAnswer());
        // Even with "multiple" false the answer is a list, here of one path.
        EXPECT_EQ(call.result()->value().toStringList(),
                  QStringList{dir.filePath(QStringLiteral("c.png"))});
    }
    {
        PendingCall call(
            &messenger, selectorChannel, QStringLiteral("getSavePath"),
            QVariantMap{{QStringLiteral("suggestedName"), QStringLiteral("诊断信息.txt")},
                        {QStringLiteral("initialDirectory"), dir.path()}});
        QFileDialog *dialog = waitForDialog();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        // Nothing is typed: the name comes from suggestedName and the folder from
        // initialDirectory. No such file exists there yet, so there is nothing to overwrite and
        // the dialog can close straight away.
        static_cast<QDialog *>(dialog)->accept();
        ASSERT_TRUE(call.waitForAnswer());
        EXPECT_EQ(call.result()->value().toString(), dir.filePath(QStringLiteral("诊断信息.txt")));
    }
    {
        PendingCall call(&messenger, selectorChannel, QStringLiteral("getDirectoryPath"),
                         QVariantMap{{QStringLiteral("initialDirectory"), dir.path()}});
        QFileDialog *dialog = waitForDialog();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
        // With no folder picked, accepting yields the one the dialog opened in.
        static_cast<QDialog *>(dialog)->accept();
        ASSERT_TRUE(call.waitForAnswer());
        EXPECT_EQ(QDir(call.result()->value().toString()).canonicalPath(),
                  QDir(dir.path()).canonicalPath());
    }
    // A bare string where a list of type groups belongs is refused. The call is answered without
    // the test having to close a dialog.
    const auto bad =
        test::callPlugin(&messenger, selectorChannel, QStringLiteral("openFiles"),
                         QVariantMap{{QStringLiteral("acceptedTypes"), QStringLiteral("png")}});
    EXPECT_EQ(bad.errorCode(), QLatin1String(channels::kErrorBadArguments));
}

// The default title follows from the method and the extensions: only images give 选择图片, while "png"
// with "pdf", or no extensions, give 选择文件. "PNG" shows that case does not matter, and a title of
// two spaces counts as no title.
TEST_F(FileDialogsTest, DialogsSpeakChineseUnderATitleThatSaysWhatIsChosen)
{
    const QVariantList images{QVariantMap{
        {QStringLiteral("label"), QStringLiteral("图片")},
        {QStringLiteral("extensions"), QVariantList{"jpg", "jpeg", "png", "webp", "gif", "bmp"}}}};
    struct Case
    {
        const char *what;
        QString channel;
        const char *method;
        QVariantMap arguments;
        QString title;
    };
    const Case cases[] = {
        {"an avatar, as the profile page asks",
         selectorChannel,
         "openFiles",
         {{QStringLiteral("acceptedTypes"), images}},
         QStringLiteral("选择图片")},
        {"any file", selectorChannel, "openFiles", {}, QStringLiteral("选择文件")},
        {"images and a document",
         pickerChannel,
         "pickFiles",
         {{QStringLiteral("extensions"), QVariantList{"png", "pdf"}}},
         QStringLiteral("选择文件")},
        {"a blank title",
         pickerChannel,
         "pickFiles",
         {{QStringLiteral("dialogTitle"), QStringLiteral("  ")},
          {QStringLiteral("extensions"), QVariantList{"PNG"}}},
         QStringLiteral("选择图片")},
        {"where to save",
         pickerChannel,
         "saveFile",
         {{QStringLiteral("fileName"), QStringLiteral("二维码.png")}},
         QStringLiteral("保存文件")},
        {"where to save, asked by the selector",
         selectorChannel,
         "getSavePath",
         {},
         QStringLiteral("保存文件")},
        {"a folder", selectorChannel, "getDirectoryPath", {}, QStringLiteral("选择文件夹")},
    };
    for (const Case &c : cases) {
        PendingCall call(&messenger, c.channel, QString::fromLatin1(c.method), c.arguments);
        QFileDialog *dialog = waitForDialog();
        ASSERT_TRUE(dialog) << c.what;
        EXPECT_EQ(dialog->windowTitle(), c.title) << c.what;
        // Every text the dialog shows is in Chinese: none left in Qt's English.
        for (const QLabel *label : dialog->findChildren<QLabel *>()) {
            // Hidden and empty labels are passed over: the user does not see them, and
            // hasChinese() would fail on empty text.
            if (label->isVisible() && !label->text().isEmpty()) {
                EXPECT_TRUE(hasChinese(label->text()))
                    << c.what << ": " << label->text().toStdString();
            }
        }
        for (const QAbstractButton *button : dialog->findChildren<QAbstractButton *>()) {
            if (!button->isVisible())
                continue;
            // Buttons that show only an icon have no text, so the tool tip is what the user can
            // read. A button with neither is skipped.
            const QString shown = button->text().isEmpty() ? button->toolTip() : button->text();
            if (!shown.isEmpty()) {
                EXPECT_TRUE(hasChinese(shown)) << c.what << ": " << shown.toStdString();
            }
        }
        dialog->reject();
        ASSERT_TRUE(call.waitForAnswer()) << c.what;
        test::drainEvents();
    }
}

// Two dialogs in a row, the first from the picker and the second from the selector, neither given
// a folder. The first is moved from Pictures to the temporary directory and accepted there; the
// second must then open in that directory, so the remembered place has to reach across both
// plug-ins.
TEST_F(FileDialogsTest, TheListingIsChineseAndTheDialogStartsInPicturesThenWhereItLastEnded)
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // writableLocation() only names a path, which need not exist. mkpath() creates it when missing
    // and also succeeds when it is already there.
    ASSERT_TRUE(QDir().mkpath(pictures));
    // Brings the directory to four entries: this folder and the fixture's a.txt, b.txt and c.png.
    QDir(dir.path()).mkdir(QStringLiteral("相册"));
    const QVariantMap noFolder;
    {
        PendingCall call(&messenger, pickerChannel, QStringLiteral("pickFiles"), noFolder);
        QFileDialog *dialog = waitForDialog();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(pictures).canonicalPath());
        // Wide enough for the name, size, type and date side by side.
        auto *listing = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
        ASSERT_TRUE(listing);
        EXPECT_TRUE(listing->isVisible());
        EXPECT_GE(dialog->width(), 800);

        dialog->setDirectory(dir.path());
        QAbstractItemModel *shown = listing->model();
        // The file system model fills in a directory in the background, so the rows arrive some
        // time after setDirectory(). The root index is read afresh on each check because the
        // change of directory moves it.
        ASSERT_TRUE(test::waitUntil([&] { return shown->rowCount(listing->rootIndex()) == 4; }));
        // Keyed by the name in column 0, so the checks below do not depend on how the view sorts.
        // A missing name gives an empty string through value() and fails the comparison instead of
        // crashing.
        QMap<QString, QStringList> rows;
        for (int row = 0; row < 4; ++row) {
            QStringList cells;
            for (int column = 0; column < 4; ++column)
                cells << shown->index(row, column, listing->rootIndex()).data().toString();
            rows.insert(cells.first(), cells);
        }
        EXPECT_EQ(rows.value(QStringLiteral("相册")).value(2), QStringLiteral("文件夹"));
        EXPECT_EQ(rows.value(QStringLiteral("c.png")).value(2), QStringLiteral("PNG 文件"));
        // Month and day may have one digit or two, but hour and minute must have two: "9:05" would
        // not match where "09:05" does.
        const QRegularExpression chineseDate(QStringLiteral("^\\d{4}/\\d{1,2}/\\d{1,2} \\d{2}:\\d{2}$"));
        EXPECT_TRUE(chineseDate.match(rows.value(QStringLiteral("a.txt")).value(3)).hasMatch())
            << rows.value(QStringLiteral("a.txt")).value(3).toStdString();
        for (int column = 0; column < 4; ++column) {
            const QString header = shown->headerData(column, Qt::Horizontal).toString();
            EXPECT_TRUE(hasChinese(header)) << header.toStdString();
        }
        // Accepting, not cancelling, is what ends this dialog in the temporary directory for the
        // second half of the test.
        choose(dialog, QStringLiteral("a.txt"));
        ASSERT_TRUE(call.waitForAnswer());
    }
    {
        // The next dialog, of either picker, opens where the last one ended.
        PendingCall call(&messenger, selectorChannel, QStringLiteral("openFiles"), noFolder);
        QFileDialog *dialog = waitForDialog();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(dir.path()).canonicalPath());
        dialog->reject();
        ASSERT_TRUE(call.waitForAnswer());
        test::drainEvents();
    }
}
