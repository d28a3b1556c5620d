#pragma once

#include "app/components/common/overlay/orvat_dialog.h"
#include "app/components/share_poster/qr_module_matrix.h"

#include <QByteArray>
#include <QPointer>
#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;

namespace orvat {

class ProviderContainer;

// "我的二维码": the personal QR code of a Sorv number on a white square, the
// nickname and the number under it, and "另存为文件", which saves that card
// as a PNG at three times its size through the save dialog. Build it only for
// a number sorvQrAvailable() accepts.
class SorvQrDialog : public OrvatDialog
{
    Q_OBJECT
public:
    static constexpr qreal savePixelRatio = 3.0;

    SorvQrDialog(ProviderContainer &container, QString sorvId, QString nickname,
                 QWidget *parent = nullptr);
    ~SorvQrDialog() override;

    // Over the window of `context`; ends when it closes.
    static QCoro::Task<> present(QWidget *context, ProviderContainer *container, QString sorvId,
                                 QString nickname);

    QWidget *captureArea() const { return m_capture; }
    const QrModuleMatrix &modules() const { return m_modules; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *closeButton() const { return m_close; }
    bool saving() const { return m_saving; }

    // The capture area as PNG bytes at savePixelRatio; empty when it has no size.
    QByteArray renderCapture() const;
    // "另存为文件": nothing while a save runs.
    QCoro::Task<> save();

signals:
    void saveFinished();

private:
    class CodeView;

    static QCoro::Task<> runSave(QPointer<SorvQrDialog> self);
    void setSaving(bool saving);

    ProviderContainer &m_container;
    const QString m_sorvId;
    QrModuleMatrix m_modules;
    QWidget *m_capture = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_close = nullptr;
    bool m_saving = false;
};

} // namespace orvat
