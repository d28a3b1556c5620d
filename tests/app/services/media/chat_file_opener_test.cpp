#include "app/services/media/chat_file_opener.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orvat;

namespace {

struct RecordingLauncher
{
    QList<QUrl> opened;
    bool answer = true;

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
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    RecordingLauncher launcher;
    EXPECT_EQ(launcher.opener().openChatFile(path), OpenFileResult::Done);
    ASSERT_EQ(launcher.opened.size(), 1);
    EXPECT_TRUE(launcher.opened[0].isLocalFile());
    EXPECT_EQ(launcher.opened[0].toLocalFile(), path);

    launcher.answer = false;
    EXPECT_EQ(launcher.opener().openChatFile(path), OpenFileResult::NoAppToOpen);
}

TEST(ChatFileOpener, OnlyOpensFilesThatExist)
{
    QTemporaryDir folder;
    RecordingLauncher launcher;
    for (const QString &path :
         {folder.filePath(QStringLiteral("gone.pdf")), folder.path(), QString()})
        EXPECT_EQ(launcher.opener().openChatFile(path), OpenFileResult::FileNotFound)
            << qPrintable(path);
    EXPECT_TRUE(launcher.opened.isEmpty());
}
