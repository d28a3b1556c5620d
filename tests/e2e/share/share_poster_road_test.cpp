// The share poster through the real app and a real stand-in: a seeded post
// opened from "社区", "更多" → "分享帖子" → "分享海报" shows the poster;
// "另存为文件" writes a PNG through the file dialog, whose QR code a scanner
// reads as the link the stand-in made, and the stand-in counted the save.
// Runs after the post detail road, in its home and world.
#include "tests/e2e/road_test.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// text() as UTF-8.
#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

using namespace orvat;
using namespace orvat::e2e;

namespace {

// Matched as a substring of a card's accessible name in visibleCard(), so the card may announce
// more than the title, but the seeded post has to keep this text.
const QString kSeededTitle = QStringLiteral("周末城市漫步路线");

// Texts of the valid codes found in the picture; empty when none decodes. The caller compares the
// whole list, so a second code in the poster fails the test as surely as a wrong one.
QStringList scanned(const QImage &image)
{
    // One byte per pixel, which is what ZXing::ImageFormat::Lum expects. The view below only
    // points into these pixels, so this image has to outlive the reading.
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    // The row stride is passed because QImage pads rows to four bytes: a 1080-pixel row takes 1080
    // bytes, but a 1081-pixel row would take 1084, and assuming width as stride would skew the
    // picture.
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(),
                                ZXing::ImageFormat::Lum, int(gray.bytesPerLine()));
    QStringList texts;
    for (const ZXing::Result &result : ZXing::ReadBarcodes(view)) {
        if (result.isValid())
            texts.append(QString::fromStdString(result.text()));
    }
    return texts;
}

// Accepts a dialog that is a top-level widget itself or a descendant of one. Returns null while
// none is visible, so the test can poll it.
QFileDialog *openFileDialog()
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QFileDialog *>(top); dialog && dialog->isVisible())
            return dialog;
        for (QFileDialog *dialog : top->findChildren<QFileDialog *>()) {
            if (dialog->isVisible())
                return dialog;
        }
    }
    return nullptr;
}

class SharePosterRoad : public RoadTest
{
protected:
    void SetUp() override
    {
        RoadTest::SetUp();
        if (IsSkipped())
            return;
        startStandin();
        startClient();
    }

    // Compares the exact class name, namespace included, so the card's header is not needed. Null
    // until the feed shows the post, which makes it usable as a target to wait for.
    QWidget *visibleCard() const
    {
        for (QWidget *widget : window->findChildren<QWidget *>()) {
            if (qstrcmp(widget->metaObject()->className(), "orvat::PostFeedCard") == 0 &&
                widget->isVisible() && widget->accessibleName().contains(kSeededTitle))
                return widget;
        }
        return nullptr;
    }

    // The stand-in's share links and events of this world.
    QJsonObject shares()
    {
        // EXPECT rather than ASSERT, because ASSERT needs a function returning void. A body that
        // is not JSON ends as an empty object, in which callers see no links and no events.
        const auto [status, body] = control(QStringLiteral("/control/share/links"), {}, "GET");
        EXPECT_EQ(status, 200) << body.toStdString();
        return QJsonDocument::fromJson(body).object().value(QStringLiteral("data")).toObject();
    }
};

TEST_F(SharePosterRoad, ASavedPosterCarriesTheShareLinkInItsCode)
{
    QWidget *card = reachOnTab(1, [&] { return visibleCard(); });
    ASSERT_NE(card, nullptr) << standin->output().toStdString();
    driver->click(card);

    QWidget *more =
        driver->waitFor([&] { return driver->named(QStringLiteral("post_detail_more")); });
    ASSERT_NE(more, nullptr) << standin->output().toStdString();
    driver->click(more);
    // The menu entry is searched by text across the visible top-level windows, since the finders
    // bound to the main window see only its own descendants.
    QWidget *share =
        driver->waitFor([&] { return WindowDriver::buttonAnywhere(QStringLiteral("分享帖子")); });
    ASSERT_NE(share, nullptr) << "the post menu offers sharing";
    driver->click(share);
    QWidget *poster = driver->waitFor(
        [&] { return WindowDriver::anywhere(QStringLiteral("share-choice-poster")); });
    ASSERT_NE(poster, nullptr) << "the share sheet offers the poster";
    // Earlier roads share this world and may have left links, so the test counts from a baseline:
    // with 2 before, it expects 3 after. It has to be read before the click that makes the new
    // link.
    const int linksBefore = int(shares().value(QStringLiteral("links")).toArray().size());
    driver->click(poster);

    QWidget *preview = driver->waitFor(
        [&] { return WindowDriver::anywhere(QStringLiteral("share-poster-preview")); });
    ASSERT_NE(preview, nullptr) << standin->output().toStdString();
    // The preview can be visible before its picture has loaded; waiting here keeps the snapshot
    // and the saved file from being taken too early.
    ASSERT_TRUE(driver->waitUntil([&] { return preview->property("heroLoaded").toBool(); }))
        << "the post's picture comes from the stand-in";
    const QJsonArray links = shares().value(QStringLiteral("links")).toArray();
    ASSERT_EQ(links.size(), linksBefore + 1) << "one link made for the poster";
    const QJsonObject link = links.last().toObject();
    const QString shareUrl = link.value(QStringLiteral("share_url")).toString();
    EXPECT_EQ(link.value(QStringLiteral("target_type")).toString(), QStringLiteral("post"));
    driver->snapshot(QStringLiteral("share_poster"));

    // Deleted with its contents when the test leaves scope, so the saved poster has to be read
    // back before then.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("poster.png"));
    QWidget *save = WindowDriver::anywhere(QStringLiteral("share-poster-save"));
    ASSERT_NE(save, nullptr);
    driver->click(save);
    QFileDialog *dialog = nullptr;
    ASSERT_TRUE(driver->waitUntil([&] { return (dialog = openFileDialog()) != nullptr; }))
        << "the save dialog opens";
    // value(0) gives an empty string when nothing is selected, so that case fails the expectation
    // instead of indexing past the end.
    EXPECT_TRUE(dialog->selectedFiles().value(0).contains(QStringLiteral("sorvane_post_")))
        << dialog->selectedFiles().join(QLatin1Char('|')).toStdString();
    // "fileNameEdit" is the name field inside Qt's own widget dialog, so this step needs that
    // dialog and not a native one. An absolute path overrides the folder the dialog opened in.
    dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(path);
    // QFileDialog declares accept() protected; it is public in QDialog, and the virtual call still
    // runs the file dialog's version.
    static_cast<QDialog *>(dialog)->accept();

    auto *status = qobject_cast<QLabel *>(driver->waitFor(
        [&] { return WindowDriver::anywhere(QStringLiteral("share-poster-status")); }));
    ASSERT_NE(status, nullptr);
    ASSERT_TRUE(driver->waitUntil([&] {
        return status->text() == QStringLiteral("已保存图片文件");
    })) << status->text().toStdString();

    const QImage saved(path);
    // An image that failed to load has size 0x0, so this also catches a missing or unreadable
    // file.
    ASSERT_EQ(saved.size(), QSize(1080, 1440));
    EXPECT_EQ(scanned(saved), QStringList{shareUrl});

    ASSERT_TRUE(driver->waitUntil([&] {
        for (const QJsonValue &event : shares().value(QStringLiteral("events")).toArray()) {
            const QJsonObject e = event.toObject();
            if (e.value(QStringLiteral("share_id")).toInteger() ==
                    link.value(QStringLiteral("share_id")).toInteger() &&
                e.value(QStringLiteral("event_type")).toString() == QStringLiteral("poster_save") &&
                e.value(QStringLiteral("share_mode")).toString() == QStringLiteral("poster"))
                return true;
        }
        return false;
    })) << "the save was counted";
}

} // namespace
