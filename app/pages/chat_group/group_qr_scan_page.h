#pragma once

#include <QWidget>

namespace orvat {

class AppLifecycle;

// The scan entry of the group QR code. This desktop has no camera scanner,
// so the page only says so and never starts one; it still follows the app's
// foreground state as a camera page must (a camera would only run while the
// app is in front).
class GroupQrScanPage : public QWidget
{
    Q_OBJECT
public:
    static inline const QString unsupportedText = QStringLiteral("当前设备不支持扫一扫");

    explicit GroupQrScanPage(AppLifecycle *lifecycle, QWidget *parent = nullptr);

    bool isCameraSupported() const { return m_cameraSupported; }
    bool isCameraActive() const { return m_cameraActive; }
    bool isAppResumed() const { return m_appResumed; }

private:
    void lifecycleChanged(bool resumed);
    void goBack();

    bool m_cameraSupported = false;
    bool m_cameraActive = false;
    bool m_appResumed = false;
};

} // namespace orvat
