/*
 * Checks which received files are handed to the desktop and which are turned away. The opener gets
 * a callback that records URLs in place of a real launcher, so nothing is started and a test can
 * see both the result and whether the callback was reached at all.
 */
#include "app/services/media/chat_file_opener.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orvat;

namespace {

// Stands in for the desktop: opened collects the URLs in call order, and answer is what the opener
// is told about the launch.
struct RecordingLauncher
{
    QList<QUrl> opened;
    bool answer = true;

    // The callback captures this, so the launcher must outlive the opener it returns. answer is
    // read at the time of the call, so changing it affects later launches.
    ChatFileOpener opener()
    {
        return ChatFileOpener([this](const QUrl &url) {
            opened.append(url);
            return answer;
        });
    }
};

} // namespace

TEST(ChatFileOpener, HandsTheFileOverAsItsOwnPath)
{
    QTemporaryDir folder;
    // Shell-special characters and a leading dash stay part of the one name.
    const QString name = QStringLiteral("-rf $(touch pwned); 报告.pdf");
    const QString path = folder.filePath(name);
    QFile file(path);
    // An empty file is enough here, since it exists and has nothing in it that could run.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    RecordingLauncher launcher;
    EXPECT_EQ(launcher.opener().openChatFile(path), OpenFileResult::Done);
    ASSERT_EQ(launcher.opened.size(), 1);
    EXPECT_TRUE(launcher.opened[0].isLocalFile());
    // The round trip through the URL must give back the identical path, with no character lost,
    // escaped or split.
    EXPECT_EQ(launcher.opened[0].toLocalFile(), path);

    // The same file now meets a launcher that reports failure, which becomes NoAppToOpen.
    launcher.answer = false;
    EXPECT_EQ(launcher.opener().openChatFile(path), OpenFileResult::NoAppToOpen);
}

TEST(ChatFileOpener, OnlyOpensFilesThatExist)
{
    QTemporaryDir folder;
    RecordingLauncher launcher;
    // A missing file, a folder that does exist, and an empty path all count as not found, and none
    // of them reaches the launcher.
    for (const QString &path :
         {folder.filePath(QStringLiteral("gone.pdf")), folder.path(), QString()})
        EXPECT_EQ(launcher.opener().openChatFile(path), OpenFileResult::FileNotFound)
            << qPrintable(path);
    EXPECT_TRUE(launcher.opened.isEmpty());
}

TEST(ChatFileOpener, NeverHandsOverSomethingThatWouldRun)
{
    QTemporaryDir folder;
    // Closes the file before touching its permissions, and adds the owner's execute bit to those
    // it already has.
    const auto write = [&folder](const QString &name, const QByteArray &bytes,
                                 bool executable = false) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        if (executable)
            file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        return file.fileName();
    };
    // The entries cover a launcher file, a script extension in capitals, a script's first line
    // under .txt, an ELF head under .jpg, and harmless text with the execute bit. The ELF literal
    // is split because E is a hex digit and would otherwise be read as part of the \x7f escape.
    const QStringList refused{
        write(QStringLiteral("报告.desktop"), "[Desktop Entry]\nExec=sh\n"),
        write(QStringLiteral("install.SH"), "echo hi\n"),
        write(QStringLiteral("notes.txt"), "#!/bin/sh\nrm -rf ~\n"),
        write(QStringLiteral("photo.jpg"), "\x7f"
                                           "ELF\x02\x01\x01" +
                                               QByteArray(64, '\0')),
        write(QStringLiteral("plain"), "hello", true),
    };
    RecordingLauncher launcher;
    for (const QString &path : refused)
        EXPECT_EQ(launcher.opener().openChatFile(path), OpenFileResult::Refused)
            << qPrintable(path);
    EXPECT_TRUE(launcher.opened.isEmpty());

    // The counterpart: an ordinary document from the same helper does open, so the refusals above
    // are not a blanket no.
    const QString document = write(QStringLiteral("合同.pdf"), "%PDF-1.4\n");
    EXPECT_EQ(launcher.opener().openChatFile(document), OpenFileResult::Done);
}
