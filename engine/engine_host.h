#pragma once

#include "app_lifecycle.h"
#include "app_module_entry.h"
#include "binary_messenger.h"
#include "engine_view.h"
#include "platform_log.h"
#include "platform_view_registry.h"
#include "plugin_registry.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <optional>

namespace orvat {

// Our own host of the application module: the messenger, the plug-in registry,
// the lifecycle, the log and the view the module draws into. The runner creates
// one per main window; tests create one with in-memory plug-ins.
class EngineHost : public QObject
{
    Q_OBJECT
public:
    // `window` is the top-level window hosting the view; it drives the lifecycle
    // and parents the plug-ins' dialogs. It may be null in tests.
    // How long a close of the window waits for the module's deferrals.
    static constexpr std::chrono::milliseconds kCloseDeferralLimit{5000};

    explicit EngineHost(QWidget *window = nullptr, QObject *parent = nullptr);
    ~EngineHost() override;

    BinaryMessenger *messenger() const { return m_messenger; }
    PluginRegistry *pluginRegistry() const { return m_registry; }
    PlatformViewRegistry *platformViews() const { return m_views; }
    AppLifecycle *lifecycle() const { return m_lifecycle; }
    PlatformLog *log() const { return m_log; }
    QWidget *window() const { return m_window; }

    // Created on first use; the window takes it as its content.
    EngineView *view();

    // Loads the application module from `directory` and runs its entry.
    // Returns the reason when the module cannot be loaded.
    std::optional<QString> runModule(const QString &directory);
    // Runs an entry linked into the process (tests).
    void runModule(AppModuleEntry entry);

signals:
    void firstFrame();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateLifecycle();
    void holdCloseAtMost();

    BinaryMessenger *m_messenger;
    PlatformViewRegistry *m_views;
    PlatformLog *m_log;
    PluginRegistry *m_registry;
    AppLifecycle *m_lifecycle;
    QPointer<QWidget> m_window;
    QPointer<EngineView> m_view;
};

} // namespace orvat
