#pragma once

#include <QMainWindow>

namespace orvat {

class EngineHost;

// The one window of the app. Its frame is the design frame below, moved and
// shrunk into the screen where the screen is smaller (1366x768 and 1280x800
// laptops); taking the engine view as content must not change it.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    static constexpr QRect kDesignFrame{160, 90, 1280, 820};

    explicit MainWindow(QWidget *parent = nullptr);

    // Builds the engine host inside this window: takes the view as content, keeps
    // the frame, then registers the plug-ins. The host is owned by the window.
    EngineHost *attachEngine();
    EngineHost *engine() const { return m_engine; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fitIntoScreen();

    EngineHost *m_engine = nullptr;
    bool m_shownOnce = false;
};

} // namespace orvat
