/*
 * Follows pictures, files and voice messages between two logged-in devices, alice as the sender
 * and bob as the receiver. A test puts bytes into a temporary directory or has the script inject
 * them, then compares what arrives, or what the service stored, with the same bytes. Creating and
 * sending are separate awaited calls, and a send takes its message out of the create answer.
 * settle() has to run before a test looks at what bob's listener heard.
 */
#include "im_sim_fixture.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

class MediaTest : public ImSimTest
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, which matters because the paths
        // in these tests are built from this directory.
        ASSERT_TRUE(dir.isValid());
        alice = loggedIn(QStringLiteral("alice"));
        bob = loggedIn(QStringLiteral("bob"));
    }

    // The file is closed when the local QFile goes out of scope, so its bytes are on disk before
    // the caller uses the path. Writing the same name again replaces the old content. A failed
    // open is only recorded, since a fatal assertion can't be used in a function that returns a
    // value.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // The same size gives the same bytes, so the image test can call this a second time to get its
    // expected upload.
    static QByteArray png(int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    // Declared before the devices and therefore destroyed after them: the files still exist while
    // the devices shut down.
    QTemporaryDir dir;
    std::unique_ptr<Device> alice;
    std::unique_ptr<Device> bob;
};

TEST_F(MediaTest, AnImageGoesUpWithItsSizesAndAThumbnail)
{
    const QString path = writeFile(QStringLiteral("photo.png"), png(800, 600));
    const auto created = await(alice->messages().createImageMessage(path));
    ASSERT_EQ(created.code, 0);
    V2TimSendMessageParams params;
    params.message = *created.data->messageInfo();
    params.receiver = QStringLiteral("bob");
    const auto sent = await(alice->messages().sendMessage(params));
    ASSERT_EQ(sent.code, 0) << sent.desc.toStdString();

    const auto images = *sent.data->imageElem()->imageList();
    // Fatal because both entries are indexed below. Entry 0 keeps the original 800 by 600, entry 1
    // is the thumbnail with its own address.
    ASSERT_EQ(images.size(), 2);
    EXPECT_EQ(images[0].width(), 800);
    EXPECT_EQ(images[0].height(), 600);
    EXPECT_TRUE(images[0].url()->startsWith(service.config().blobUrlBase));
    EXPECT_EQ(images[1].type(), V2TIM_IMAGE_TYPE_THUMB);
    EXPECT_EQ(images[1].width(), 198);
    EXPECT_NE(images[1].url(), images[0].url());
    // The receiver never learns the sender's local path.
    settle();
    EXPECT_FALSE(bob->heard->received.first().imageElem()->path());
    // The whole list is compared, so a send reports exactly two steps, 0 and then 100, both under
    // the final message id.
    EXPECT_EQ(alice->heard->progress, (QList<std::pair<QString, int>>{{*sent.data->msgID(), 0},
                                                                      {*sent.data->msgID(), 100}}));
    // The image's uuid is also the key of the stored blob, and the original is stored byte for
    // byte, not encoded anew.
    const auto blob = service.blob(*images[0].uuid());
    ASSERT_TRUE(blob);
    EXPECT_EQ(blob->bytes, png(800, 600));
}

TEST_F(MediaTest, AFileIsSentAndDownloadedToAPath)
{
    const QByteArray content = QByteArrayLiteral("%PDF-1.4 report");
    const QString path = writeFile(QStringLiteral("report.pdf"), content);
    // The display name differs from report.pdf on disk, so the check on bob's side shows that the
    // given name travels, with its space and non-ASCII characters.
    const auto created =
        await(alice->messages().createFileMessage(path, QStringLiteral("报告 final.pdf")));
    ASSERT_EQ(created.code, 0);
    // The size, 15 bytes here, is already known in the draft, before anything is sent.
    EXPECT_EQ(created.data->messageInfo()->fileElem()->fileSize(), content.size());
    V2TimSendMessageParams params;
    params.message = *created.data->messageInfo();
    params.receiver = QStringLiteral("bob");
    ASSERT_EQ(await(alice->messages().sendMessage(params)).code, 0);
    settle();

    const V2TimMessage received = bob->heard->received.first();
    EXPECT_EQ(received.fileElem()->fileName(), QStringLiteral("报告 final.pdf"));
    EXPECT_EQ(received.fileElem()->fileSize(), content.size());
    const QString target = dir.filePath(QStringLiteral("downloaded.pdf"));
    // Captured by reference in the callback below, so it must outlive the download. One entry is
    // expected, holding the target path.
    QStringList reported;
    const auto download = await(bob->messages().downloadMessage(
        received, target, [&](const V2TimMessage &m) { reported << *m.fileElem()->localUrl(); }));
    ASSERT_EQ(download.code, 0);
    settle();
    EXPECT_EQ(reported, QStringList({target}));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), content);
}

TEST_F(MediaTest, AVoiceFromAPeerHasItsLengthAndCanBeFetched)
{
    const QByteArray audio = QByteArrayLiteral("#!AMR\nvoice-bytes");
    // The length 7 is handed in and not measured: these bytes are plain text after a short header.
    script.injectVoice(QStringLiteral("alice"), QStringLiteral("bob"), audio, 7);
    settle();
    const V2TimMessage voice = bob->heard->received.first();
    EXPECT_EQ(voice.soundElem()->duration(), 7);
    EXPECT_EQ(voice.soundElem()->dataSize(), audio.size());
    const auto online = await(bob->messages().getMessageOnlineUrl(voice));
    ASSERT_EQ(online.code, 0);
    EXPECT_EQ(online.data->soundElem()->url(), voice.soundElem()->url());
    const QString target = dir.filePath(QStringLiteral("voice.audio"));
    ASSERT_EQ(await(bob->messages().downloadMessage(voice, target)).code, 0);
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), audio);
}

TEST_F(MediaTest, MissingOrUnreadableFilesAreRefused)
{
    // A missing file and an empty path are both refused at creation, so no draft comes into being
    // to send.
    EXPECT_EQ(
        await(alice->messages().createImageMessage(dir.filePath(QStringLiteral("none.png")))).code,
        ERR_FILE_NOT_FOUND);
    EXPECT_EQ(await(alice->messages().createFileMessage(QString(), QStringLiteral("x"))).code,
              ERR_FILE_NOT_FOUND);
    // The file exists, so creation still yields a draft; that its content is no image comes out
    // only at the send.
    const QString notImage = writeFile(QStringLiteral("fake.png"), QByteArrayLiteral("text"));
    const auto created = await(alice->messages().createImageMessage(notImage));
    V2TimSendMessageParams params;
    params.message = *created.data->messageInfo();
    params.receiver = QStringLiteral("bob");
    EXPECT_EQ(await(alice->messages().sendMessage(params)).code, ERR_INVALID_PARAMETERS);
    // The same draft now gets another code, which shows that a send looks at the file again and
    // does not rely on what creation found.
    QFile::remove(notImage);
    const auto gone = await(alice->messages().sendMessage(params));
    EXPECT_EQ(gone.code, ERR_FILE_NOT_FOUND);
}

} // namespace
