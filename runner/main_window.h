#pragma once

#include <QMainWindow>
#include <QMargins>

namespace orvat {

class EngineHost;

// The one window of the app: the design size (the pages' centred column with
// some room beside it), centred on its screen with its whole frame (title bar
// and borders) inside the screen's available area, shrunk where the screen is
// smaller (1366x768 and 1280x800 laptops), never below the minimum size the
// pages are laid out for. Taking the engine view as content does not change it.
//
// A window manager's frame is known only once the window is on screen, so the
// window is placed twice: before it is shown, by its frame's corner (which
// keeps the title bar on screen whatever the frame turns out to be), and once
// more when it is first exposed, with the frame's real margins.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    static constexpr QSize kDesignSize{960, 820};
    static constexpr QSize kMinimumSize{480, 600};

    explicit MainWindow(QWidget *parent = nullptr);

    // Builds the engine host inside this window: takes the view as content, keeps
    // the placement, then registers the plug-ins. The host is owned by the window.
    EngineHost *attachEngine();
    EngineHost *engine() const { return m_engine; }

    // Whether the window has been placed knowing its frame (it has been exposed).
    bool isPlacementSettled() const { return m_placementSettled; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeInScreen(const QMargins &margins);

    EngineHost *m_engine = nullptr;
    QMargins m_placedWith;
    bool m_placementSettled = false;
};

} // namespace orvat
