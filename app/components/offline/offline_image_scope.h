#pragma once

#include <QPointer>
#include <QWidget>

namespace orvat {

// Marks the images below it as degraded while the main pages show stored
// content that could not be refreshed: image fallbacks then leave out their
// broken-image glyph. The flag is published to offlineImageDegradedProvider,
// which the image widgets watch; there is one scope, around the main shell.
class OfflineImageScope : public QWidget
{
    Q_OBJECT

public:
    explicit OfflineImageScope(QWidget *parent = nullptr);
    ~OfflineImageScope() override;

    // Shows `child` filling the scope (the scope takes it over).
    void setChild(QWidget *child);
    QWidget *child() const { return m_child; }

    void setDegraded(bool degraded);
    bool degraded() const { return m_degraded; }

    // The flag of the nearest scope at or above `widget`; false when none.
    static bool isDegraded(const QWidget *widget);

signals:
    void degradedChanged(bool degraded);

protected:
    bool event(QEvent *event) override;

private:
    void publish(bool degraded);

    QPointer<QWidget> m_child;
    bool m_degraded = false;
};

} // namespace orvat
