#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;

namespace orvat {

// A third-party component the program ships, with the licence it comes
// under; the licence text is compiled in.
struct ShippedComponent
{
    QString name;
    QString licence;
    QString licenceResource; // a ":/..." path
};

const QList<ShippedComponent> &shippedComponents();
// The licence text of `component`, empty when the resource is missing.
QString licenceText(const ShippedComponent &component);

// "开源许可": the application's name and version, then every shipped
// component with its licence text.
class OpenSourceLicencesPage : public QWidget
{
    Q_OBJECT
public:
    OpenSourceLicencesPage(const QString &appName, const QString &version,
                           QWidget *parent = nullptr);

    QString appName() const { return m_appName; }
    QString version() const { return m_version; }
    QLabel *versionLabel() const { return m_versionLabel; }

private:
    QString m_appName;
    QString m_version;
    QLabel *m_versionLabel;
};

} // namespace orvat
