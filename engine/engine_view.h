#pragma once

#include <QPointer>
#include <QWidget>

namespace orvat {

// The surface the application module draws into; the main window's content.
// Signals the first frame once the window has been painted for the first time.
class EngineView : public QWidget
{
    Q_OBJECT
public:
    explicit EngineView(QWidget *parent = nullptr);

    // The module's root widget; replaces (and deletes) the previous one.
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }

    bool hasRenderedFirstFrame() const { return m_firstFrameSeen; }

signals:
    void firstFrame();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QPointer<QWidget> m_content;
    bool m_watchingPaints = false;
    bool m_firstFrameSeen = false;
};

} // namespace orvat
