#pragma once

#include "orvat_overlay_surface.h"

#include <memory>

class QScrollArea;

namespace orvat {

// The frame of the app's dialogs: a white card with 16 corners and a soft
// shadow, at most 310 wide and 24 in from the window's edges, its content 24 in
// from the card's edges and scrolled when taller than the room. It fades in
// over 100 ms, decelerating.
class OrvatDialog : public OrvatOverlaySurface
{
    Q_OBJECT
public:
    static constexpr int maxCardWidth = 310;
    static constexpr int windowInset = 24;
    static constexpr int padding = 24;
    static constexpr int cornerRadius = 16;

    explicit OrvatDialog(QWidget *content = nullptr, QWidget *parent = nullptr);
    ~OrvatDialog() override;

    // The dialog takes `content`; a previous content is deleted.
    void setContent(QWidget *content);
    // The space between the card's edges and its content (24 on every side).
    void setContentPadding(const QMargins &padding);
    QWidget *content() const { return m_content; }
    QScrollArea *scrollArea() const { return m_scroll; }

    // The white card within the dialog; the rest is room for its shadow.
    QRect cardRect() const;
    QRect visibleRect() const override { return cardRect(); }
    QRect placeIn(const QRect &area) const override;
    QSize sizeHint() const override;
    // Whether a click beside the card may dismiss a dismissible dialog
    // (Escape always may): true unless a dialog of its own says otherwise.
    virtual bool closesOnAClickBeside() const { return true; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QMargins shadowMargins() const;
    int contentHeightFor(int cardWidth) const;

    QScrollArea *m_scroll;
    QWidget *m_content = nullptr;
    QMargins m_padding{padding, padding, padding, padding};
    struct Paint;
    std::unique_ptr<Paint> m_paint;
};

enum class OrvatDialogDismissal {
    // A click outside the card (where the dialog allows it,
    // closesOnAClickBeside()) or Escape closes the dialog with no value.
    Dismissible,
    // Only the dialog's own actions close it.
    MustAnswer,
};

// Shows `dialog` (which the overlay takes) over a dimmed window and resolves
// with the value it is closed with, empty when dismissed.
QCoro::Task<std::any>
showOrvatDialog(const QWidget *context, OrvatDialog *dialog,
                OrvatDialogDismissal dismissal = OrvatDialogDismissal::Dismissible);

} // namespace orvat
