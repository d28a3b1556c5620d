#pragma once

#include <QVariant>
#include <QWidget>

namespace orvat {

// The scope of a theme preview: decorations inside it (found by walking
// their parents) draw the previewed theme and no frame or badge of anyone.
// It tells them when its theme or its second value changes.
class MembershipAppearancePreview : public QWidget
{
    Q_OBJECT
public:
    MembershipAppearancePreview(const QString &themeId, QWidget *child = nullptr,
                                QWidget *parent = nullptr);

    const QString &themeId() const { return m_themeId; }
    const QVariant &extra() const { return m_extra; }
    void setThemeId(const QString &themeId);
    void setExtra(const QVariant &extra);

    // The nearest scope at or above `widget`.
    static MembershipAppearancePreview *of(const QWidget *widget);

signals:
    void changed();

private:
    QString m_themeId;
    QVariant m_extra;
};

} // namespace orvat
