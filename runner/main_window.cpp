#include "main_window.h"

#include "engine/engine_host.h"
#include "generated_plugin_registrant.h"

namespace orvat {

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Sorvane"));
    setObjectName(QStringLiteral("main_window"));
    setGeometry(kDesignFrame);
}

EngineHost *MainWindow::attachEngine()
{
    if (m_engine)
        return m_engine;
    m_engine = new EngineHost(this, this);
    const QRect frame = geometry();
    setCentralWidget(m_engine->view());
    // Setting the content may resize the window to the view; the design frame wins.
    setGeometry(frame);
    registerGeneratedPlugins(*m_engine->pluginRegistry());
    return m_engine;
}

} // namespace orvat
