/*
 * Runs the life of one overlay entry: placing it, giving it focus, suspending it and dismissing
 * it. The frame is the widget on the host and the content sits inside it, while the layer keeps
 * the stacking order and works out what is covered. Layer, frame and content are held weakly, so
 * they are checked before use.
 */
#include "overlay_entry.h"

#include "overlay_frame.h"
#include "overlay_layer.h"

#include <QApplication>

namespace orvat {

OverlayEntry::OverlayEntry(OverlayLayer *layer, QWidget *content, OverlayOptions options,
                           quint64 sequence)
    : QObject(layer)
    , m_layer(layer)
    , m_content(content)
    , m_options(std::move(options))
    , m_sequence(sequence)
{}

OverlayEntry::~OverlayEntry() = default;

void OverlayEntry::dismiss(std::any value)
{
    if (m_dismissed)
        return;
    // Set before anything else, so a second dismiss() made from the steps below returns at the
    // guard.
    m_dismissed = true;
    if (m_frame)
        m_frame->hide();
    // Runs while the frame still exists, since detach() asks it whether a saved focus widget lies
    // inside this entry.
    if (m_layer)
        m_layer->detach(this);
    emit dismissed();
    if (m_frame)
        m_frame->deleteLater();
    deleteLater();
    // deleteLater() only schedules the deletion, so m_result is still valid here, and waiters
    // resume after the dismissed() listeners have run.
    m_result.complete(std::move(value));
}

void OverlayEntry::setDismissRequestHandler(std::function<void()> handler)
{
    m_dismissRequest = std::move(handler);
}

void OverlayEntry::requestDismiss()
{
    if (m_dismissed)
        return;
    if (!m_dismissRequest) {
        dismiss();
        return;
    }
    // A copy: the handler may dismiss the entry, which deletes it later.
    const std::function<void()> handler = m_dismissRequest;
    handler();
}

void OverlayEntry::setSuspended(bool suspended)
{
    if (m_dismissed || suspended == m_suspended || !m_frame || !m_layer)
        return;
    m_suspended = suspended;
    if (suspended) {
        QWidget *focused = QApplication::focusWidget();
        m_suspendedFocus = m_frame->isAncestorOf(focused) ? focused : nullptr;
        m_frame->hide();
        m_layer->updateCovered();
        return;
    }
    layout();
    m_frame->show();
    m_layer->restack();
    m_layer->updateCovered();
    // Resuming below another modal must not pull the focus away from it.
    if (m_layer->topModal() != this)
        return;
    if (m_suspendedFocus && m_suspendedFocus->isVisible())
        m_suspendedFocus->setFocus(Qt::OtherFocusReason);
    else
        takeFocus();
}

void OverlayEntry::layout()
{
    if (!m_layer || !m_layer->host() || !m_frame || !m_content)
        return;
    const QRect whole = m_layer->host()->rect();
    const QRect area = m_options.area == OverlayArea::WholeHost ? whole : m_layer->contentArea();
    const QRect placed = m_options.placement.place(area, m_content);
    // A modal's frame spans the host, so the content keeps its host coordinates inside it.
    // Otherwise the frame itself takes the placed rectangle and the content starts at its origin.
    if (isModal()) {
        m_frame->setGeometry(whole);
        m_content->setGeometry(placed);
    } else {
        m_frame->setGeometry(placed);
        m_content->setGeometry(QRect(QPoint(), placed.size()));
    }
}

void OverlayEntry::takeFocus()
{
    if (!m_frame)
        return;
    const QList<QWidget *> focusable = m_frame->focusableChildren();
    if (!focusable.isEmpty()) {
        focusable.front()->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Nothing inside takes focus: the frame itself holds it, so keys reach it.
    m_frame->setFocusPolicy(Qt::StrongFocus);
    m_frame->setFocus(Qt::OtherFocusReason);
}

} // namespace orvat
