/*
 * Opens a full-screen overlay for a wrapped child widget on a click or on Enter or Space, and runs
 * a save callback one at a time. Mouse and key handlers end in open(), which checks that there is
 * something to show and a layer to show it on, then starts the overlay as a detached task. The
 * overlay is tracked by a guarded pointer, so it may vanish first, and the destructor closes one
 * still open.
 */
#include "orvat_image_preview.h"

#include "app/components/common/overlay/orvat_overlay_context.h"
#include "app/components/common/overlay/orvat_overlay_surface.h"
#include "framework/async/spawn.h"
#include "image_preview_overlay.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace orvat {

namespace {

// Drops the std::any that the overlay's task returns, because spawn() is handed a task without a
// result here.
QCoro::Task<> untilClosed(QCoro::Task<std::any> shown)
{
    co_await std::move(shown);
}

} // namespace

OrvatImagePreview::OrvatImagePreview(const QString &address, QWidget *child, QWidget *parent)
    : QWidget(parent)
    , m_address(address)
    , m_child(child)
{
    if (child)
        child->setParent(this);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(QStringLiteral("查看图片"));
}

OrvatImagePreview::~OrvatImagePreview()
{
    // The preview of a page that goes goes with it.
    if (m_overlay)
        m_overlay->close();
}

void OrvatImagePreview::setSaveCallback(SaveCallback save)
{
    m_save = std::move(save);
}

bool OrvatImagePreview::open()
{
    if (m_overlay && !m_overlay->isClosing())
        return true;
    // A blank address is enough to refuse only without a full-size builder, which replaces loading
    // by address.
    if (m_address.trimmed().isEmpty() && !m_fullSize)
        return false;
    // Checked before the content is built, so a refused open leaves no widgets behind and the
    // focus untouched.
    if (!rootOverlayLayer(this))
        return false;
    if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus();

    QWidget *content = m_fullSize ? m_fullSize() : nullptr;
    auto *overlay = new ImagePreviewOverlay(this, m_address, content);
    m_overlay = overlay;
    OverlayOptions options;
    options.barrier = OverlayBarrier::Modal;
    options.dismissOn = DismissTrigger::BackAction;
    // A picture takes the whole window, not only the pages' column.
    options.area = OverlayArea::WholeHost;
    spawn(untilClosed(OrvatOverlaySurface::present(this, overlay, options)),
          QStringLiteral("image_preview.present"));
    return true;
}

void OrvatImagePreview::save()
{
    if (m_saving || !m_save)
        return;
    // Set before the task starts: a callback that finishes without suspending clears the flag
    // inside the spawn call, and setting it afterwards would leave it stuck.
    setSaving(true);
    spawn(runSave(QPointer<OrvatImagePreview>(this), m_save), QStringLiteral("image_preview.save"));
}

// Static, with its own copy of the callback, so the save can finish after the widget is gone. The
// error is held until the flag is cleared, then rethrown to the spawned task.
QCoro::Task<> OrvatImagePreview::runSave(QPointer<OrvatImagePreview> self, SaveCallback save)
{
    std::exception_ptr error;
    try {
        co_await save();
    } catch (...) {
        error = std::current_exception();
    }
    if (self)
        self->setSaving(false);
    if (error)
        std::rethrow_exception(error);
}

void OrvatImagePreview::setSaving(bool saving)
{
    if (saving == m_saving)
        return;
    m_saving = saving;
    emit savingChanged(saving);
}

void OrvatImagePreview::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_child)
        m_child->setGeometry(rect());
}

void OrvatImagePreview::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void OrvatImagePreview::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = m_pressed && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    // Cleared before open(), so each press counts for one release at most.
    m_pressed = false;
    if (click)
        open();
}

void OrvatImagePreview::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Repeats from a held key are swallowed without opening anything.
        if (!event->isAutoRepeat())
            open();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

} // namespace orvat
