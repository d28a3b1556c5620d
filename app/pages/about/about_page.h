#pragma once

#include "framework/widgets/consumer_widget.h"

namespace orvat {

class EnvironmentDiagnosticTrigger;
class MineSettingRow;

// "关于我们": the brand, what the app offers, the two agreements, the
// open-source licences and the installed version. The version row is also
// the hidden way to the environment diagnostics: five taps within three
// seconds switch the badge on.
class AboutPage : public ConsumerWidget
{
    Q_OBJECT
public:
    explicit AboutPage(QWidget *parent = nullptr);

    static QString loadingText() { return QStringLiteral("读取中…"); }
    static QString unavailableText() { return QStringLiteral("版本信息暂不可用"); }

    // The version as the row shows it now.
    QString versionText() const;
    EnvironmentDiagnosticTrigger *versionTrigger() const { return m_trigger; }
    MineSettingRow *row(const QString &title) const;

    void openLicences();

protected:
    void rebuild() override;

private:
    void open(const QString &location);

    MineSettingRow *m_versionRow = nullptr;
    EnvironmentDiagnosticTrigger *m_trigger = nullptr;
};

} // namespace orvat
