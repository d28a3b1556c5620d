#include "main_window.h"

#include "engine/engine_host.h"
#include "generated_plugin_registrant.h"
#include "screen_fit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace orvat {

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Sorvane"));
    setObjectName(QStringLiteral("main_window"));
    setGeometry(kDesignFrame);
    fitIntoScreen();
}

EngineHost *MainWindow::attachEngine()
{
    if (m_engine)
        return m_engine;
    m_engine = new EngineHost(this, this);
    const QRect frame = geometry();
    setCentralWidget(m_engine->view());
    // Setting the content may resize the window to the view; the frame wins.
    setGeometry(frame);
    registerGeneratedPlugins(*m_engine->pluginRegistry());
    return m_engine;
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Once more with the window frame, which is known only once the window exists.
    if (!m_shownOnce) {
        m_shownOnce = true;
        fitIntoScreen();
    }
}

void MainWindow::fitIntoScreen()
{
    QScreen *screen = QGuiApplication::screenAt(kDesignFrame.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QMargins margins = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const QRect fitted = fitToScreen(geometry(), screen->availableGeometry(), margins);
    if (fitted != geometry())
        setGeometry(fitted);
}

} // namespace orvat
