#pragma once

#include "app/components/common/overlay/orvat_dialog.h"
#include "app/components/share_poster/qr_module_matrix.h"
#include "app/models/chat_group/chat_group_detail.h"
#include "app/models/chat_group/chat_group_invite_code.h"

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;

namespace orvat {

class ProviderContainer;

// A QR code drawn from its text with square modules and a quiet zone of
// four modules, black on white, at any size and pixel ratio.
class QrCodeView : public QWidget
{
    Q_OBJECT
public:
    explicit QrCodeView(const QString &text, int side, QWidget *parent = nullptr);

    // The modules, true for dark; empty when the text cannot be encoded.
    const QrModuleMatrix &modules() const { return m_modules; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QrModuleMatrix m_modules;
    int m_side;
};

// The group's invite QR code: a white bordered card with the code, the
// group's name and how long the code holds, and "另存为文件", which saves
// the card as a PNG at three times its size through the save dialog.
class GroupQrCodeDialog : public OrvatDialog
{
    Q_OBJECT
public:
    static constexpr qreal savePixelRatio = 3.0;

    GroupQrCodeDialog(ProviderContainer &container, ChatGroupDetail detail,
                      ChatGroupInviteCode code, QWidget *parent = nullptr);
    ~GroupQrCodeDialog() override;

    // Over a barrier of black at 0.48 above `context`'s window; ends when it closes.
    static QCoro::Task<> present(QWidget *context, ProviderContainer *container,
                                 ChatGroupDetail detail, ChatGroupInviteCode code);

    QWidget *card() const { return m_card; }
    QrCodeView *codeView() const { return m_code; }
    QLabel *expiryLabel() const { return m_expiry; }
    QPushButton *saveButton() const { return m_save; }
    bool saving() const { return m_saving; }

    // The card as PNG bytes at savePixelRatio; empty when it has no size yet.
    QByteArray renderCard() const;
    // "另存为文件": nothing while a save runs.
    QCoro::Task<> save();

signals:
    // A save ended (saved, cancelled or failed).
    void saveFinished();

private:
    static QCoro::Task<> runSave(QPointer<GroupQrCodeDialog> self);
    void setSaving(bool saving);

    ProviderContainer &m_container;
    const ChatGroupDetail m_detail;
    const ChatGroupInviteCode m_inviteCode;
    QWidget *m_card = nullptr;
    QrCodeView *m_code = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_expiry = nullptr;
    QPushButton *m_save = nullptr;
    bool m_saving = false;
};

} // namespace orvat
