#pragma once

#include "framework/plugins/file_picker.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <stdexcept>

namespace orvat {

enum class QrImageSaveResult { saved, cancelled };

inline constexpr char kQrImageSaveFailedText[] =
    "无法写入所选位置，请重新选择保存位置或检查文件夹权限后重试";

// Making or saving a QR image failed; message() is the text shown to the
// user, what() the detail for the log.
class QrImageSaveException : public std::runtime_error
{
public:
    // The saver's own failure: kQrImageSaveFailedText.
    explicit QrImageSaveException(const std::string &detail);
    // A failure whose text the caller chooses, such as a poster that could not be drawn.
    QrImageSaveException(QString message, const std::string &detail);

    QString message() const { return m_message; }

private:
    QString m_message;
};

// Lets the user save generated PNG bytes through the save dialog. The name is
// cleaned like an attachment name and gets ".png" unless it already ends so
// (in any case). A cancelled dialog is not an error; any failure of the dialog
// or of writing throws QrImageSaveException.
QCoro::Task<QrImageSaveResult> saveDesktopQrImage(FilePicker picker, QByteArray pngBytes,
                                                  QString fileName);

// How QR images are saved on this platform: saveDesktopQrImage.
QCoro::Task<QrImageSaveResult> saveQrImage(FilePicker picker, QByteArray pngBytes,
                                           QString fileName);

// saveQrImage for a QR dialog, as the notice it shows afterwards: "已保存图片文件",
// the failure's message ("保存失败，请稍后重试" for an unexpected one), or
// nothing when the user cancelled. Never throws.
QCoro::Task<std::optional<QString>> saveQrImageWithNotice(FilePicker picker, QByteArray pngBytes,
                                                          QString fileName);

} // namespace orvat
