/*
 * Shows a scaled preview of a share poster and saves the poster as a PNG file. save() spawns
 * SharePosterFlows::save, which renders the canvas content, records the intent and awaits the file
 * dialog, reporting through setStatus() and toasts. m_busy blocks a second save until the flow
 * ends. The session identity is captured at construction; refresh() watches it and switches for
 * good to a notice once it differs, and the flow drops its messages from then on. Resizes of the
 * page and of the preview area both lead to layoutPreview(), which places the canvas by hand.
 */
#include "share_poster_preview_page.h"

#include "app/components/common/bars/orvat_secondary_app_bar.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/text/orvat_label.h"
#include "app/components/navigation/pushed_page_route.h"
#include "app/components/share_poster/share_poster_canvas.h"
#include "app/components/share_poster/share_poster_renderer.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/core/platform/platform_providers.h"
#include "app/services/media/qr_image_saver.h"
#include "app/services/share/share_providers.h"
#include "app/session/session_store.h"
#include "framework/async/clock.h"
#include "framework/async/spawn.h"
#include "framework/logging/exception_log_text.h"
#include "framework/plugins/file_picker.h"
#include "framework/widgets/provider_scope.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedLayout>
#include <qcoro/qcorotimer.h>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("orvat.share_poster");
const QString kRenderFailed = QStringLiteral("海报生成失败，请稍后重试");
const QString kSaveFailed = QStringLiteral("保存失败，请稍后重试");
const QString kSaved = QStringLiteral("已保存图片文件");
const QString kCancelled = QStringLiteral("已取消保存");
const QString kSessionChanged = QStringLiteral("登录状态已变化，请返回后重新分享");
// The total for both sides, so 16 remain left and right of the preview.
constexpr qreal kPreviewMargin = 32;
// The largest part of the window height the bottom panel may take: 315 of 700 pixels.
constexpr qreal kPanelShare = 0.45;
// The page width below which the button row turns into a column.
constexpr int kStackBelow = 480;
constexpr int kButtonGap = 12;

// Gives openSharePosterPreview(), which is not a coroutine itself, a finished task to return when
// there is nothing to show.
QCoro::Task<> nothingShown()
{
    co_return;
}

// Drops every other character instead of replacing it, so "a/b c" becomes "abc" and a text with no
// allowed character becomes empty.
QString fileNameSafe(const QString &text)
{
    QString kept;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
            u == '.' || u == '_' || u == '-')
            kept.append(c);
    }
    return kept;
}

} // namespace

// The save action, awaiting; it holds the page weakly and checks it, and the
// session it was opened under, after every await.
struct SharePosterFlows
{
    // The page must be alive at the call, as it is used before the first await. Each later stage
    // leaves its error in `failure`, and one place at the end reports it.
    static QCoro::Task<> save(QPointer<SharePosterPreviewPage> page)
    {
        ProviderContainer &container = *page->m_container;
        // Held in the frame, so that a failure can still be logged after the page is gone.
        const Logger log = container.read(loggerProvider);
        page->setBusy(true);
        page->setStatus(QStringLiteral("正在生成海报…"));
        // What the preview shows once the current frame is done is what gets saved.
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (!page)
            co_return;
        // No message is needed here: the notice has taken the place of the status line. Busy is
        // still cleared, to leave the page in a consistent state.
        if (!page->sameSession()) {
            page->setBusy(false);
            co_return;
        }
        // Shared by rendering and saving. When rendering sets it, the whole saving step is
        // skipped, so no intent is recorded and no dialog opens.
        std::optional<QString> failure;
        QByteArray png;
        try {
            const SharePosterRenderer render = container.read(sharePosterRendererProvider);
            png = render(page->m_canvas->content());
            // An empty result counts as a failure even though nothing was thrown; otherwise an
            // empty file would be offered for saving.
            if (png.isEmpty())
                failure = kRenderFailed;
        } catch (const QrImageSaveException &e) {
            // This exception brings a message meant for the user; any other one is logged and
            // shown as a general text.
            failure = e.message();
        } catch (...) {
            log.log(kTag, QStringLiteral("render failed error=") +
                              exceptionLogText(std::current_exception()));
            failure = kRenderFailed;
        }
        if (!failure) {
            const ShareLink link = page->m_link;
            const QString name = SharePosterPreviewPage::posterFileName(
                link.appTarget, container.read(clockProvider)->epochMillis());
            page->setStatus(QStringLiteral("正在保存海报…"));
            // Counted when saving starts, whether or not the user goes through with it.
            container.read(shareServiceProvider)
                ->recordIntent(link, QString::fromLatin1(ShareEvents::posterSave),
                               QString::fromLatin1(ShareEvents::posterMode));
            try {
                auto saving =
                    saveQrImage(FilePicker(container.read(engineMessengerProvider)), png, name);
                // Cleared only after the call above has been given the bytes, so this frame does
                // not hold on to them while the user is in the dialog.
                png.clear();
                const QrImageSaveResult result = co_await std::move(saving);
                if (!page)
                    co_return;
                // A result that arrives under another session is dropped without a message.
                if (page->sameSession()) {
                    if (result == QrImageSaveResult::saved) {
                        page->setStatus(kSaved);
                        OrvatToast::show(page, kSaved, OrvatToastType::Success);
                    } else {
                        // Any result other than `saved` is treated as the user backing out, which
                        // is no error and shows no toast.
                        page->setStatus(kCancelled);
                    }
                }
            } catch (const QrImageSaveException &e) {
                failure = e.message();
            } catch (...) {
                log.log(kTag, QStringLiteral("save failed error=") +
                                  exceptionLogText(std::current_exception()));
                failure = kSaveFailed;
            }
        }
        // Needed besides the check inside the try block: an await that ends in an exception skips
        // that one and arrives here with the page possibly gone.
        if (!page)
            co_return;
        if (failure && page->sameSession()) {
            page->setStatus(*failure);
            OrvatToast::show(page, *failure, OrvatToastType::Error);
        }
        // Reached after success, cancelling, failure and a session change alike, so the button
        // does not stay disabled on a living page.
        page->setBusy(false);
    }
};

// A null context is accepted and handled like a missing provider scope: the returned task is
// already finished.
QCoro::Task<> openSharePosterPreview(QWidget *context, ShareLink link)
{
    ProviderContainer *container = context ? ProviderScope::containerOf(context) : nullptr;
    if (!container)
        return nothingShown();
    return pushPageOver(context, new SharePosterPreviewPage(*container, std::move(link)));
}

// Takes the session identity once, as the fixed value that refresh() and sameSession() compare
// against later.
SharePosterPreviewPage::SharePosterPreviewPage(ProviderContainer &container, ShareLink link,
                                               QWidget *parent)
    : QWidget(parent)
    , m_container(&container)
    , m_watcher(this, [this] { refresh(); })
    , m_link(std::move(link))
    , m_identity(container.read(sessionIdentityProvider))
{
    setObjectName(QStringLiteral("share_poster_preview_page"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#share_poster_preview_page { background: %1; }")
                      .arg(OrvatColors::pageBackground.name()));
    m_watcher.useContainer(container);

    m_appBar = new OrvatSecondaryAppBar(QStringLiteral("分享海报"));
    m_appBar->backButton()->setToolTip(QStringLiteral("返回"));
    m_appBar->backButton()->setAccessibleName(QStringLiteral("返回"));
    connect(m_appBar, &OrvatSecondaryAppBar::backRequested, this, &SharePosterPreviewPage::leave);

    m_content = new QWidget;
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_previewArea = new QWidget;
    m_previewArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The canvas is in no layout, so it has to be placed again whenever this area changes size;
    // eventFilter() sees those changes.
    m_previewArea->installEventFilter(this);
    m_canvas = new SharePosterCanvas(container, m_link, m_previewArea);
    column->addWidget(m_previewArea, 1);

    auto *panelBody = new QWidget;
    panelBody->setObjectName(QStringLiteral("share_poster_panel"));
    auto *panelColumn = new QVBoxLayout(panelBody);
    panelColumn->setContentsMargins(16, 12, 16, 16);
    panelColumn->setSpacing(10);
    m_statusLabel = new OrvatLabel;
    m_statusLabel->setObjectName(QStringLiteral("share-poster-status"));
    m_statusLabel->setAlignment(Qt::AlignCenter);
    m_statusLabel->setWordWrap(true);
    m_statusLabel->setFont(OrvatTextStyles::bodyMedium.font());
    QPalette statusPalette = m_statusLabel->palette();
    statusPalette.setColor(QPalette::WindowText, OrvatColors::secondaryText);
    m_statusLabel->setPalette(statusPalette);
    // A hidden label takes no room in the panel; setStatus() shows it once there is text.
    m_statusLabel->hide();
    panelColumn->addWidget(m_statusLabel);

    m_buttons = new QBoxLayout(QBoxLayout::LeftToRight);
    m_buttons->setSpacing(kButtonGap);
    m_save = new QPushButton(QStringLiteral("另存为文件"));
    m_save->setObjectName(QStringLiteral("share-poster-save"));
    // The corner radius of 22 below is half of this height, which gives the button fully round
    // ends.
    m_save->setMinimumHeight(44);
    m_save->setCursor(Qt::PointingHandCursor);
    m_save->setFont(OrvatTextStyles::labelLarge.withPixelSize(15).font());
    m_save->setStyleSheet(
        QStringLiteral("QPushButton { background: white; color: %1; border: 1px solid %1;"
                       " border-radius: 22px; padding: 0 16px; }"
                       "QPushButton:disabled { color: %2; border-color: %2; }")
            .arg(OrvatColors::brand.name(), OrvatColors::secondaryText.name()));
    connect(m_save, &QPushButton::clicked, this, &SharePosterPreviewPage::save);
    m_buttons->addWidget(m_save, 1);
    panelColumn->addLayout(m_buttons);

    // resizeEvent() caps the panel's height, so its content must be able to scroll when it does
    // not fit.
    m_panel = new QScrollArea;
    m_panel->setObjectName(QStringLiteral("share_poster_panel_scroll"));
    m_panel->setWidgetResizable(true);
    m_panel->setFrameShape(QFrame::NoFrame);
    m_panel->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_panel->setWidget(panelBody);
    column->addWidget(m_panel);

    m_signedOutNotice = new OrvatLabel(kSessionChanged);
    m_signedOutNotice->setObjectName(QStringLiteral("share-poster-session-changed"));
    m_signedOutNotice->setAlignment(Qt::AlignCenter);
    m_signedOutNotice->setWordWrap(true);
    m_signedOutNotice->setFont(OrvatTextStyles::bodyLarge.font());

    auto *stackHost = new QWidget;
    // The first widget added to a stacked layout becomes the current one, so the poster shows
    // until refresh() switches to the notice.
    m_stack = new QStackedLayout(stackHost);
    m_stack->addWidget(m_content);
    m_stack->addWidget(m_signedOutNotice);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_appBar);
    layout->addWidget(stackHost, 1);

    // Comes last because refresh(), the watcher's callback, may switch m_stack, which has to exist
    // by then.
    m_watcher.updateNow();
}

SharePosterPreviewPage::~SharePosterPreviewPage() = default;

// With 300 available the width is 268 and the height about 357.3; with 600 the width stops at 360
// and the height is 480. The lower bound keeps the width positive before the first real layout.
QSizeF SharePosterPreviewPage::previewSize(qreal availableWidth)
{
    const qreal width =
        std::clamp(availableWidth - kPreviewMargin, 1.0, qreal(kSharePosterSize.width()));
    return {width, width * 4 / 3};
}

// Type "post", id "42" and 1000 milliseconds give "sorvane_post_42_1000". The time makes the names
// of repeated saves of one poster differ.
QString SharePosterPreviewPage::posterFileName(const ShareTarget &target, qint64 epochMillis)
{
    return QStringLiteral("sorvane_%1_%2_%3")
        .arg(fileNameSafe(target.type))
        .arg(target.id)
        .arg(epochMillis);
}

void SharePosterPreviewPage::save()
{
    // The flow sets m_busy before its first await, so a second click already finds it set.
    if (m_busy || !sameSession())
        return;
    spawn(SharePosterFlows::save(this), kTag);
}

// Two checks are needed. The flag is never reset, so returning to the first identity does not
// bring the page back, and the direct read notices a change even before refresh() has run.
bool SharePosterPreviewPage::sameSession() const
{
    return !m_signedOut && m_container->read(sessionIdentityProvider) == m_identity;
}

// Only observes: the event is passed on, so the area still handles its own resize.
bool SharePosterPreviewPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_previewArea && event->type() == QEvent::Resize)
        layoutPreview();
    return QWidget::eventFilter(watched, event);
}

// The panel's limit follows the height of the whole window, not of this page. Changing it can
// resize the preview area afterwards, which reaches layoutPreview() again through eventFilter().
void SharePosterPreviewPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const QWidget *screen = window() ? window() : this;
    m_panel->setMaximumHeight(std::max(1, int(screen->height() * kPanelShare)));
    m_buttons->setDirection(width() < kStackBelow ? QBoxLayout::TopToBottom
                                                  : QBoxLayout::LeftToRight);
    layoutPreview();
}

// Reacts to any change of identity, not just to signing out, and acts once: m_signedOut stays true
// for the rest of the page's life.
void SharePosterPreviewPage::refresh()
{
    const SessionIdentity identity = m_watcher.watch(sessionIdentityProvider);
    if (identity == m_identity || m_signedOut)
        return;
    // Another session: nothing of this one's poster stays on screen.
    m_signedOut = true;
    m_stack->setCurrentWidget(m_signedOutNotice);
}

void SharePosterPreviewPage::setStatus(const QString &status)
{
    m_status = status;
    m_statusLabel->setText(status);
    m_statusLabel->setVisible(!status.isEmpty());
}

void SharePosterPreviewPage::setBusy(bool busy)
{
    m_busy = busy;
    m_save->setEnabled(!busy);
}

// Fits the poster by width first, then by height, and centres it. An area of 400 by 300 first
// gives 360 by 480; only 268 of the height are usable, so it becomes 201 by 268, placed at x 99
// and y 16.
void SharePosterPreviewPage::layoutPreview()
{
    const QSize area = m_previewArea->size();
    QSizeF size = previewSize(area.width());
    // A short window shrinks the poster further rather than cutting it.
    const qreal room = std::max<qreal>(1, area.height() - 2 * 16);
    // Deriving the width from the height keeps the 3:4 shape.
    if (size.height() > room)
        size = QSizeF(room * 3 / 4, room);
    // Rounding must not leave a side at zero, so each is at least one pixel.
    const QSize shown = size.toSize().expandedTo(QSize(1, 1));
    m_canvas->setGeometry(QRect(
        QPoint((area.width() - shown.width()) / 2, (area.height() - shown.height()) / 2), shown));
}

void SharePosterPreviewPage::leave()
{
    closePushedPage(this);
}

} // namespace orvat
