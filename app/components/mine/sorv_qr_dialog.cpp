/*
 * Shows a personal QR code in a modal dialog and saves a picture of it. The constructor encodes
 * the number and builds one capture widget holding code, name and number, which is both what the
 * user sees and what renderCapture() turns into PNG bytes. A click on save spawns runSave(), which
 * marks the dialog busy, waits one turn of the event loop, renders, hands the bytes to the saver
 * and reports the outcome. The dialog can go away during either wait, so the coroutine holds a
 * QPointer and tests it after each one.
 */
#include "sorv_qr_dialog.h"

#include "app/components/common/overlay/orvat_overlay_surface.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/text/orvat_label.h"
#include "app/components/share_poster/widget_png.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/core/platform/platform_providers.h"
#include "app/services/media/qr_image_saver.h"
#include "app/utils/personal_qr_payload.h"
#include "framework/async/clock.h"
#include "framework/async/spawn.h"
#include "framework/plugins/file_picker.h"
#include "framework/routing/overlay_layer.h"
#include "framework/state/provider_container.h"
#include "sorv_id_actions.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <qcoro/qcorotimer.h>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("mine.qr");
constexpr int kQuietModules = 4;
constexpr int kCodeSide = 200;
constexpr int kCapturePadding = 16;
constexpr QColor kBarrier{0, 0, 0, 122};

// A task that is already finished, for save() to return when there is nothing to do.
QCoro::Task<> nothing()
{
    co_return;
}

QLabel *centredLabel(const QString &text, const OrvatTextStyle &style, QWidget *parent)
{
    auto *label = new OrvatLabel(text, parent);
    label->setFont(style.font());
    label->setAlignment(Qt::AlignHCenter);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    palette.setColor(QPalette::Window, Qt::white);
    label->setPalette(palette);
    return label;
}

} // namespace

// The code on white, drawn from its modules at any size and pixel ratio.
class SorvQrDialog::CodeView : public QWidget
{
public:
    CodeView(const QrModuleMatrix &modules, QWidget *parent)
        : QWidget(parent)
        , m_modules(modules)
    {
        setObjectName(QStringLiteral("mine-qr-code"));
        setFixedSize(kCodeSide, kCodeSide);
        setAccessibleName(QStringLiteral("我的二维码"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        paintQrModules(painter, rect(), m_modules, kQuietModules);
    }

private:
    // Refers to the dialog's matrix without copying it, so the view must not paint once the
    // dialog's members are gone.
    const QrModuleMatrix &m_modules;
};

// The payload is read from m_sorvId because the parameter has been moved from by then, so m_sorvId
// has to be declared before m_modules. A number that personalQrPayload() rejects makes the
// constructor throw; present() tests for that first.
SorvQrDialog::SorvQrDialog(ProviderContainer &container, QString sorvId, QString nickname,
                           QWidget *parent)
    : OrvatDialog(nullptr, parent)
    , m_container(container)
    , m_sorvId(std::move(sorvId))
    , m_modules(QrModuleMatrix::encode(personalQrPayload(m_sorvId)))
{
    setObjectName(QStringLiteral("mine-qr-dialog"));
    setAccessibleName(QStringLiteral("我的二维码"));

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto *head = new QHBoxLayout;
    head->setContentsMargins(0, 0, 0, 0);
    auto *title = centredLabel(QStringLiteral("我的二维码"), OrvatTextStyles::titleMedium, content);
    m_close = new QPushButton(QStringLiteral("关闭"), content);
    m_close->setObjectName(QStringLiteral("mine-qr-close"));
    m_close->setFlat(true);
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->setFont(OrvatTextStyles::labelMedium.font());
    m_close->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 4px; }")
                               .arg(OrvatColors::secondaryText.name()));
    connect(m_close, &QPushButton::clicked, this, [this] { close(); });
    head->addWidget(title, 1, Qt::AlignVCenter | Qt::AlignLeft);
    head->addWidget(m_close, 0, Qt::AlignVCenter);
    column->addLayout(head);

    // What "另存为文件" saves: the code with the owner's name and number.
    m_capture = new QWidget(content);
    m_capture->setObjectName(QStringLiteral("mine-qr-capture"));
    // Gives the widget a white ground of its own, whatever palette the dialog has.
    m_capture->setAutoFillBackground(true);
    QPalette white = m_capture->palette();
    white.setColor(QPalette::Window, Qt::white);
    m_capture->setPalette(white);
    auto *capture = new QVBoxLayout(m_capture);
    capture->setContentsMargins(kCapturePadding, kCapturePadding, kCapturePadding, kCapturePadding);
    capture->setSpacing(6);
    capture->addWidget(new CodeView(m_modules, m_capture), 0, Qt::AlignHCenter);
    const int textWidth = kCodeSide;
    auto *name = centredLabel(QString(), OrvatTextStyles::bodyLarge, m_capture);
    name->setObjectName(QStringLiteral("mine-qr-nickname"));
    // Cut once to the width of the code, 200 pixels, so a long name cannot widen the picture. The
    // full name stays in the accessible name and the tooltip.
    name->setText(QFontMetrics(name->font()).elidedText(nickname, Qt::ElideRight, textWidth));
    name->setAccessibleName(nickname);
    name->setToolTip(nickname);
    capture->addWidget(name);
    auto *number =
        centredLabel(QStringLiteral("Sorv_ID: ") + m_sorvId, OrvatTextStyles::bodySmall, m_capture);
    number->setObjectName(QStringLiteral("mine-qr-number"));
    capture->addWidget(number);
    column->addWidget(m_capture, 0, Qt::AlignHCenter);

    m_save = new QPushButton(QStringLiteral("另存为文件"), content);
    m_save->setObjectName(QStringLiteral("mine-qr-save"));
    m_save->setMinimumHeight(44);
    m_save->setCursor(Qt::PointingHandCursor);
    m_save->setFont(OrvatTextStyles::labelLarge.withPixelSize(15).font());
    m_save->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                                         " border-radius: 22px; padding: 0 16px; }"
                                         "QPushButton:disabled { background: %2; }")
                              .arg(OrvatColors::brand.name(), OrvatColors::secondaryText.name()));
    connect(m_save, &QPushButton::clicked, this, [this] { spawn(save(), kTag); });
    column->addWidget(m_save);

    setContent(content);
}

SorvQrDialog::~SorvQrDialog() = default;

QCoro::Task<> SorvQrDialog::present(QWidget *context, ProviderContainer *container, QString sorvId,
                                    QString nickname)
{
    // The same test decides whether a number can have a QR code at all, so a bad one ends here
    // quietly instead of throwing in the constructor. `container` must not be null past this
    // point.
    if (!sorvQrAvailable(sorvId))
        co_return;
    auto *dialog = new SorvQrDialog(*container, std::move(sorvId), std::move(nickname));
    auto showing = OrvatOverlaySurface::present(context, dialog, OverlayOptions::modal(kBarrier));
    co_await std::move(showing);
}

QByteArray SorvQrDialog::renderCapture() const
{
    return renderWidgetPng(m_capture, savePixelRatio, Qt::white);
}

void SorvQrDialog::setSaving(bool saving)
{
    m_saving = saving;
    m_save->setText(saving ? QStringLiteral("正在保存...") : QStringLiteral("另存为文件"));
    m_save->setEnabled(!saving);
}

QCoro::Task<> SorvQrDialog::save()
{
    // The disabled button stops a second click; this stops a second call made from code while a
    // save is running.
    if (m_saving)
        return nothing();
    return runSave(this);
}

QCoro::Task<> SorvQrDialog::runSave(QPointer<SorvQrDialog> self)
{
    // Runs before the first wait, while the caller's dialog still exists, so `self` needs no test
    // yet.
    self->setSaving(true);
    // Drawn as it is once the current frame is done.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!self)
        co_return;
    const QByteArray bytes = self->renderCapture();
    // The bytes, the container and the name are all fetched before the next wait, so the save can
    // finish without the dialog.
    ProviderContainer &container = self->m_container;
    // The time in milliseconds keeps names apart: number A1 at 1000 gives
    // sorvane_personal_A1_1000.
    const QString name = QStringLiteral("sorvane_personal_") + self->m_sorvId + QLatin1Char('_') +
                         QString::number(container.read(clockProvider)->epochMillis());
    // An empty capture fails as a write does.
    std::optional<QString> message = QString::fromUtf8(kQrImageSaveFailedText);
    // With no bytes the saver is skipped and `message` keeps the failure text set above; otherwise
    // the saver's answer replaces it.
    if (!bytes.isEmpty()) {
        auto saving =
            saveQrImageWithNotice(FilePicker(container.read(engineMessengerProvider)), bytes, name);
        message = co_await std::move(saving);
    }
    // When the dialog has gone there is no toast, no button to reset and no signal.
    if (!self)
        co_return;
    // An empty optional means there is nothing to tell the user.
    if (message)
        OrvatToast::show(self, *message);
    // The button is ready again before the signal goes out, so a slot may start another save.
    self->setSaving(false);
    emit self->saveFinished();
}

} // namespace orvat
