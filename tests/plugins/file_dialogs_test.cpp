#include "engine/platform_channels.h"
#include "plugin_call.h"
#include "plugins/file_picker_plugin.h"
#include "plugins/file_selector_plugin.h"
#include "tests/support/run_task.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orvat;

namespace {

// Calls without waiting: a dialog is open until the test answers it.
class PendingCall
{
public:
    PendingCall(BinaryMessenger *messenger, const QString &channel, const QString &method,
                const QVariant &arguments)
    {
        messenger->invokeMethod(channel, MethodCall{method, arguments},
                                [this](MethodResult r) { result = std::move(r); });
        test::drainEvents();
    }
    std::optional<MethodResult> result;
};

class FileDialogsTest : public ::testing::Test
{
protected:
    FileDialogsTest()
        : picker(&messenger, &window)
        , selector(&messenger, &window)
    {
        window.resize(800, 600);
        window.show();
        for (const char *name : {"a.txt", "b.txt", "c.png"}) {
            QFile f(dir.filePath(QString::fromLatin1(name)));
            f.open(QIODevice::WriteOnly);
        }
    }

    QFileDialog *openDialog() const { return window.findChild<QFileDialog *>(); }

    // Types `names` into the dialog, as a user would, and accepts it.
    static void choose(QFileDialog *dialog, const QString &names)
    {
        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(names);
        static_cast<QDialog *>(dialog)->accept();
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
    PendingCall call(&messenger, pickerChannel, QStringLiteral("pickFiles"),
                     QVariantMap{{QStringLiteral("dialogTitle"), QStringLiteral("选择文件")},
                                 {QStringLiteral("allowMultiple"), true},
                                 {QStringLiteral("extensions"), QVariantList{"txt", "*.bad;"}}});
    QFileDialog *dialog = openDialog();
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(call.result) << "answered before the user chose";
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("选择文件"));
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
    EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("文件 (*.txt)")});

    // A second dialog while one is open is refused, not stacked.
    const auto second = test::callPlugin(&messenger, pickerChannel, QStringLiteral("saveFile"), {});
    EXPECT_EQ(second.errorCode(), QLatin1String(channels::kErrorFailure));

    dialog->setDirectory(dir.path());
    choose(dialog, QStringLiteral("\"a.txt\" \"b.txt\""));
    ASSERT_TRUE(call.result);
    QStringList paths = call.result->value().toStringList();
    paths.sort();
    EXPECT_EQ(paths, (QStringList{dir.filePath(QStringLiteral("a.txt")),
                                  dir.filePath(QStringLiteral("b.txt"))}));
}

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
        QFileDialog *dialog = openDialog();
        ASSERT_TRUE(dialog) << c.method;
        dialog->reject();
        test::drainEvents();
        ASSERT_TRUE(call.result) << c.method;
        EXPECT_TRUE(call.result->isSuccess()) << c.method;
        EXPECT_EQ(call.result->value(), c.cancelled) << c.method;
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
        QFileDialog *dialog = openDialog();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("图片 常用 (*.png *.jpg)")});
        EXPECT_EQ(dialog->labelText(QFileDialog::Accept), QStringLiteral("发送"));
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
        EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(dir.path()).canonicalPath());
        choose(dialog, QStringLiteral("c.png"));
        ASSERT_TRUE(call.result);
        EXPECT_EQ(call.result->value().toStringList(),
                  QStringList{dir.filePath(QStringLiteral("c.png"))});
    }
    {
        PendingCall call(
            &messenger, selectorChannel, QStringLiteral("getSavePath"),
            QVariantMap{{QStringLiteral("suggestedName"), QStringLiteral("诊断信息.txt")},
                        {QStringLiteral("initialDirectory"), dir.path()}});
        QFileDialog *dialog = openDialog();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        static_cast<QDialog *>(dialog)->accept();
        test::drainEvents();
        ASSERT_TRUE(call.result);
        EXPECT_EQ(call.result->value().toString(), dir.filePath(QStringLiteral("诊断信息.txt")));
    }
    {
        PendingCall call(&messenger, selectorChannel, QStringLiteral("getDirectoryPath"),
                         QVariantMap{{QStringLiteral("initialDirectory"), dir.path()}});
        QFileDialog *dialog = openDialog();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
        static_cast<QDialog *>(dialog)->accept();
        test::drainEvents();
        ASSERT_TRUE(call.result);
        EXPECT_EQ(QDir(call.result->value().toString()).canonicalPath(),
                  QDir(dir.path()).canonicalPath());
    }
    const auto bad =
        test::callPlugin(&messenger, selectorChannel, QStringLiteral("openFiles"),
                         QVariantMap{{QStringLiteral("acceptedTypes"), QStringLiteral("png")}});
    EXPECT_EQ(bad.errorCode(), QLatin1String(channels::kErrorBadArguments));
}
