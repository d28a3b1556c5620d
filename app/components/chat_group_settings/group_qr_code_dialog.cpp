/*
 * Shows a group's invite QR code in a modal dialog and saves the card around it as a PNG. The
 * constructor builds all the widgets from the detail and code it is given, and present() puts the
 * dialog on the overlay surface and waits there until it closes. The save button starts save(),
 * which hands over to the coroutine runSave(): it renders the card, passes the bytes to the image
 * saver and shows the outcome as a toast. The dialog can be deleted while that coroutine is
 * suspended, so it holds a QPointer and tests it after each wait.
 */
#include "group_qr_code_dialog.h"

#include "app/components/common/overlay/orvat_overlay_surface.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/text/orvat_label.h"
#include "app/components/share_poster/widget_png.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/core/platform/platform_providers.h"
#include "app/services/media/qr_image_saver.h"
#include "app/viewmodels/chat_group_settings/chat_group_settings_actions.h"
#include "framework/async/clock.h"
#include "framework/async/spawn.h"
#include "framework/plugins/file_picker.h"
#include "framework/routing/overlay_layer.h"
#include "framework/state/provider_container.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <qcoro/qcorotimer.h>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("orvat.chat_group.qr");
constexpr int kQuietModules = 4;
constexpr int kCodeSide = 200;
constexpr int kCardWidth = 240;
constexpr int kCardPadding = 20;
constexpr QColor kBarrier{0, 0, 0, 122}; // black at 0.48

// A task that is already done, so save() can return something awaitable when it has no work to
// start.
QCoro::Task<> nothing()
{
    co_return;
}

// The painted code reaches assistive technology as a graphic.
QAccessibleInterface *codeAccessible(const QString &className, QObject *object)
{
    // Qt offers each factory the class names of an object, and null tells it to go on looking, so
    // other widgets keep their usual interfaces.
    if (className != QLatin1String(QrCodeView::staticMetaObject.className()))
        return nullptr;
    auto *widget = qobject_cast<QWidget *>(object);
    return widget ? new QAccessibleWidget(widget, QAccessible::Graphic) : nullptr;
}

void installCodeAccessibility()
{
    // The static is initialised once per process, so the factory is registered with the first view
    // and not again for later ones.
    static const bool installed = [] {
        QAccessible::installFactory(&codeAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

QLabel *textLabel(const QString &text, const OrvatTextStyle &style, QWidget *parent)
{
    auto *label = new OrvatLabel(text, parent);
    label->setFont(style.font());
    label->setAlignment(Qt::AlignHCenter);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
    return label;
}

} // namespace

QrCodeView::QrCodeView(const QString &text, int side, QWidget *parent)
    : QWidget(parent)
    , m_modules(QrModuleMatrix::encode(text))
    , m_side(side)
{
    installCodeAccessibility();
    setAccessibleName(QStringLiteral("群二维码"));
    setFixedSize(side, side);
}

QSize QrCodeView::sizeHint() const
{
    return {m_side, m_side};
}

void QrCodeView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // White goes over the whole widget first, so the quiet zone is white too whatever lies behind
    // the view.
    painter.fillRect(rect(), Qt::white);
    paintQrModules(painter, rect(), m_modules, kQuietModules);
}

GroupQrCodeDialog::GroupQrCodeDialog(ProviderContainer &container, ChatGroupDetail detail,
                                     ChatGroupInviteCode code, QWidget *parent)
    : OrvatDialog(nullptr, parent)
    , m_container(container)
    , m_detail(std::move(detail))
    , m_inviteCode(std::move(code))
{
    setObjectName(QStringLiteral("group_qr_code_dialog"));
    setAccessibleName(QStringLiteral("群二维码"));

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto *title = textLabel(QStringLiteral("群二维码"), OrvatTextStyles::titleMedium, content);
    column->addWidget(title);

    // renderCard() draws this widget alone, so what belongs in the saved picture must be a child
    // of the card; the title and the button sit outside it.
    m_card = new QWidget(content);
    m_card->setObjectName(QStringLiteral("group_qr_code_card"));
    m_card->setAttribute(Qt::WA_StyledBackground);
    // The selector names the card, so its border and rounded corners do not cascade to the code
    // view and the labels inside.
    m_card->setStyleSheet(QStringLiteral("#group_qr_code_card { background: white; border: 1px "
                                         "solid %1; border-radius: 12px; }")
                              .arg(OrvatColors::outline.name()));
    m_card->setFixedWidth(kCardWidth);
    auto *cardColumn = new QVBoxLayout(m_card);
    cardColumn->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    cardColumn->setSpacing(8);
    m_code = new QrCodeView(m_inviteCode.inviteCode, kCodeSide, m_card);
    cardColumn->addWidget(m_code, 0, Qt::AlignHCenter);

    m_name = textLabel(QString(), OrvatTextStyles::bodyLarge, m_card);
    // The card's width less its padding, 240 - 2 * 20 = 200. A longer name is cut with an
    // ellipsis, while the tooltip and the accessible name keep it whole.
    const int nameWidth = kCardWidth - 2 * kCardPadding;
    m_name->setText(
        QFontMetrics(m_name->font()).elidedText(m_detail.name, Qt::ElideRight, nameWidth));
    m_name->setToolTip(m_detail.name);
    m_name->setAccessibleName(m_detail.name);
    cardColumn->addWidget(m_name);

    // The expiry text is worked out once, against the time at which the dialog is built.
    const QDateTime now = container.read(clockProvider)->nowUtc();
    m_expiry = textLabel(inviteExpiryText(m_inviteCode.expiresAt, now), OrvatTextStyles::bodySmall,
                         m_card);
    m_expiry->setWordWrap(true);
    cardColumn->addWidget(m_expiry);
    column->addWidget(m_card, 0, Qt::AlignHCenter);

    m_save = new QPushButton(QStringLiteral("另存为文件"), content);
    m_save->setObjectName(QStringLiteral("group_qr_code_save"));
    m_save->setMinimumHeight(44);
    m_save->setCursor(Qt::PointingHandCursor);
    m_save->setFont(OrvatTextStyles::labelLarge.withPixelSize(15).font());
    m_save->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                                         " border-radius: 22px; padding: 0 16px; }"
                                         "QPushButton:disabled { background: %2; }")
                              .arg(OrvatColors::brand.name(), OrvatColors::secondaryText.name()));
    // A click handler cannot await, so the task is handed to spawn().
    connect(m_save, &QPushButton::clicked, this, [this] { spawn(save(), kTag); });
    column->addWidget(m_save);

    setContent(content);
}

GroupQrCodeDialog::~GroupQrCodeDialog() = default;

QCoro::Task<> GroupQrCodeDialog::present(QWidget *context, ProviderContainer *container,
                                         ChatGroupDetail detail, ChatGroupInviteCode code)
{
    // The container must not be null, and it must outlive the dialog, which keeps a reference to
    // it.
    auto *dialog = new GroupQrCodeDialog(*container, std::move(detail), std::move(code));
    auto showing = OrvatOverlaySurface::present(context, dialog, OverlayOptions::modal(kBarrier));
    co_await std::move(showing);
}

QByteArray GroupQrCodeDialog::renderCard() const
{
    // The transparent fill leaves the corners outside the card's rounded border clear. At a ratio
    // of 3 the card, 240 wide, becomes 720 pixels wide.
    return renderWidgetPng(m_card, savePixelRatio, Qt::transparent);
}

// Keeps the flag, the caption and the enabled state in step; change them only through here.
void GroupQrCodeDialog::setSaving(bool saving)
{
    m_saving = saving;
    m_save->setText(saving ? QStringLiteral("正在保存...") : QStringLiteral("另存为文件"));
    m_save->setEnabled(!saving);
}

// A QCoro task runs at once up to its first suspension, so m_saving is already set when the first
// call returns. A second call during that save then gets a finished task and opens no second save
// dialog.
QCoro::Task<> GroupQrCodeDialog::save()
{
    if (m_saving)
        return nothing();
    return runSave(this);
}

// Static, with the dialog passed as a QPointer, because `this` could dangle after a co_await. If
// the dialog has gone by then, the coroutine just ends, without a toast or saveFinished().
QCoro::Task<> GroupQrCodeDialog::runSave(QPointer<GroupQrCodeDialog> self)
{
    self->setSaving(true);
    // The card is drawn as it is once the current frame is done.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!self)
        co_return;
    const QByteArray bytes = self->renderCard();
    ProviderContainer &container = self->m_container;
    // The group's id and the time in milliseconds keep the names of successive saves apart: id 42
    // at 1700000000000 gives "orvat_group_42_1700000000000".
    const QString name = QStringLiteral("orvat_group_%1_%2")
                             .arg(self->m_detail.id)
                             .arg(container.read(clockProvider)->epochMillis());
    // Starts as the failure text and stays so when rendering gives no bytes, in which case the
    // saver is not called. Otherwise the saver's answer replaces it, and an empty optional means
    // there is nothing to show.
    std::optional<QString> message = QStringLiteral("二维码图片生成失败");
    if (!bytes.isEmpty()) {
        auto saving =
            saveQrImageWithNotice(FilePicker(container.read(engineMessengerProvider)), bytes, name);
        message = co_await std::move(saving);
    }
    if (!self)
        co_return;
    if (message)
        OrvatToast::show(self, *message);
    self->setSaving(false);
    // Comes after the button is enabled and the flag cleared, so a listener may start another save
    // straight away.
    emit self->saveFinished();
}

} // namespace orvat
