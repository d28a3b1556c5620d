#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

namespace orvat {

class OrvatPageController;

// Pages side by side, one in view, moved by an OrvatPageController. A page is
// built by the builder when it first comes into view and then kept for the
// life of the view. Pages out of view are hidden, so their animations and
// painting stop. The user moves between pages by dragging with the mouse or by
// horizontal wheel and touchpad gestures.
class OrvatPageView : public QWidget
{
    Q_OBJECT
public:
    using PageBuilder = std::function<QWidget *(int index)>;

    // `controller` is not owned and must outlive the view or be destroyed
    // before it (the view then shows page 0, from the next event loop pass,
    // and stops moving).
    OrvatPageView(int pageCount, PageBuilder builder, OrvatPageController *controller,
                  QWidget *parent = nullptr);
    ~OrvatPageView() override;

    int pageCount() const { return m_pageCount; }
    // The page nearest to the current position.
    int currentPage() const { return m_currentPage; }
    // The page's widget, or nullptr while it has not been built.
    QWidget *pageWidget(int index) const;

signals:
    // The nearest page changed, by animation, drag or jump.
    void pageChanged(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    friend class OrvatPageController;
    void controllerDestroyed();
    void layoutPages();
    qreal position() const;
    void settleAfterDrag();

    int m_pageCount;
    PageBuilder m_builder;
    OrvatPageController *m_controller;
    std::vector<QPointer<QWidget>> m_pages;
    int m_currentPage = 0;

    bool m_pressed = false;
    bool m_dragging = false;
    QPointF m_pressPos;
    qreal m_pressPosition = 0;
    int m_wheelAccumulator = 0;
};

} // namespace orvat
