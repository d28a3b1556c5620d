#pragma once

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QLabel;

namespace orvat {

class EnvironmentDiagnosticTrigger;

// Stands in for the about page until the settings area exists: the page
// "关于我们" with its "当前版本" row, which is also the hidden way to the
// environment diagnostics (five taps within three seconds switch the badge
// on). The version is read from the platform once the page shows.
class AboutVersionPage : public QWidget
{
    Q_OBJECT
public:
    explicit AboutVersionPage(QWidget *parent = nullptr);

    EnvironmentDiagnosticTrigger *versionTrigger() const { return m_trigger; }
    QString versionText() const;

    static QString loadingText() { return QStringLiteral("读取中…"); }
    static QString unavailableText() { return QStringLiteral("版本信息暂不可用"); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    static QCoro::Task<> loadVersion(QPointer<AboutVersionPage> self);

    EnvironmentDiagnosticTrigger *m_trigger;
    QLabel *m_version;
    bool m_loadStarted = false;
};

} // namespace orvat
