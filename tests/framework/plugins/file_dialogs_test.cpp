#include "framework/plugins/file_picker.h"
#include "framework/plugins/file_selector.h"
#include "framework/plugins/platform_exception.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"
#include "tests/support/thrown_by.h"

#include <gtest/gtest.h>

using namespace orvat;

TEST(FilePicker, SendsTheRequestAndReadsThePick)
{
    test::TestEngine engine;
    FilePicker picker(engine.messenger());
    engine.filePicker().choosePaths(QStringLiteral("pickFiles"), {QStringLiteral("/home/u/a.png"),
                                                                  QStringLiteral("/home/u/b.jpg")});

    const QStringList picked = test::runTask(picker.pickFiles(
        {QStringLiteral("选择图片"), true, {QStringLiteral(".png"), QStringLiteral("jpg")}}));
    EXPECT_EQ(picked,
              (QStringList{QStringLiteral("/home/u/a.png"), QStringLiteral("/home/u/b.jpg")}));

    const auto call = engine.filePicker().calls().value(0);
    EXPECT_EQ(call.argument(QStringLiteral("dialogTitle")), QVariant(QStringLiteral("选择图片")));
    EXPECT_EQ(call.argument(QStringLiteral("allowMultiple")), QVariant(true));
    EXPECT_EQ(call.argument(QStringLiteral("extensions")),
              QVariant(QVariantList{QStringLiteral("png"), QStringLiteral("jpg")}));

    EXPECT_TRUE(test::runTask(picker.pickFiles({})).isEmpty()) << "cancelled";
}

TEST(FilePicker, SaveDialogGivesThePathOrNothing)
{
    test::TestEngine engine;
    FilePicker picker(engine.messenger());
    const SaveFileRequest request{
        QStringLiteral("保存二维码"), QStringLiteral("qr.png"), {QStringLiteral("png")}};
    engine.filePicker().choosePath(QStringLiteral("saveFile"), QStringLiteral("/home/u/qr.png"));
    EXPECT_EQ(test::runTask(picker.saveFile(request)), QStringLiteral("/home/u/qr.png"));
    EXPECT_EQ(test::runTask(picker.saveFile(request)), std::nullopt);
    EXPECT_EQ(engine.filePicker().calls().value(0).argument(QStringLiteral("fileName")),
              QVariant(QStringLiteral("qr.png")));

    engine.filePicker().answerNext(QStringLiteral("saveFile"), QVariantList{});
    const auto error = test::thrownBy<PlatformException>(picker.saveFile(request));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), QString::fromLatin1(kInvalidResultCode));
}

TEST(FileSelector, OpenPanelsRoundTrip)
{
    test::TestEngine engine;
    FileSelector selector(engine.messenger());
    auto &panels = engine.fileSelector();

    panels.choosePaths(QStringLiteral("openFiles"), {QStringLiteral("/home/u/p.webp")});
    const OpenFilesRequest open{
        {{QStringLiteral("图片"), {QStringLiteral("png"), QStringLiteral(".webp")}}},
        QStringLiteral("/home/u"),
        QStringLiteral("选择"),
        false};
    EXPECT_EQ(test::runTask(selector.openFiles(open)),
              QStringList{QStringLiteral("/home/u/p.webp")});
    EXPECT_TRUE(test::runTask(selector.openFiles(open)).isEmpty()) << "cancelled";
    const QVariantList types =
        panels.calls().value(0).argument(QStringLiteral("acceptedTypes")).toList();
    ASSERT_EQ(types.size(), 1);
    EXPECT_EQ(types[0].toMap().value(QStringLiteral("label")), QVariant(QStringLiteral("图片")));
    EXPECT_EQ(types[0].toMap().value(QStringLiteral("extensions")),
              QVariant(QVariantList{QStringLiteral("png"), QStringLiteral("webp")}));
    EXPECT_EQ(panels.calls().value(0).argument(QStringLiteral("multiple")), QVariant(false));

    panels.choosePath(QStringLiteral("getSavePath"), QStringLiteral("/home/u/out.txt"));
    EXPECT_EQ(test::runTask(selector.getSavePath({QStringLiteral("out.txt"), {}, {}})),
              QStringLiteral("/home/u/out.txt"));
    EXPECT_EQ(test::runTask(selector.getDirectoryPath()), std::nullopt);
    panels.choosePath(QStringLiteral("getDirectoryPath"), QStringLiteral("/home/u/下载"));
    EXPECT_EQ(test::runTask(selector.getDirectoryPath(QStringLiteral("/home/u"))),
              QStringLiteral("/home/u/下载"));
}

TEST(FileDialogs, WithoutAPlugInAreUnavailable)
{
    BinaryMessenger bare;
    EXPECT_TRUE(test::thrownBy<PluginUnavailableException>(FilePicker(&bare).pickFiles({})));
    EXPECT_TRUE(test::thrownBy<PluginUnavailableException>(FileSelector(&bare).openFiles({})));
}
