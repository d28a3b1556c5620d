#pragma once

#include <QPixmap>
#include <QWidget>

namespace orvat {

// A profile's theme behind its content: white, then the theme's artwork fit
// to the width from the top right (none for "default" or missing artwork),
// then the child filling the surface.
class ProfileThemeSurface : public QWidget
{
    Q_OBJECT
public:
    ProfileThemeSurface(const QString &themeId, bool preview, QWidget *child = nullptr,
                        QWidget *parent = nullptr);

    void setTheme(const QString &themeId, bool preview);
    const QString &themeId() const { return m_themeId; }
    bool preview() const { return m_preview; }
    // The artwork layer, keyed "theme-preview-<id>" while previewing and
    // "membership-effective-theme" otherwise; hidden without artwork.
    QWidget *artwork() const { return m_artwork; }
    QWidget *child() const { return m_child; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString m_themeId;
    bool m_preview = false;
    QWidget *m_artwork;
    QWidget *m_child;
};

// A tile background cut from the selection sprite sheet (2 columns, 4 rows)
// at `cellIndex`.
class AvatarSelectionBackdrop : public QWidget
{
    Q_OBJECT
public:
    explicit AvatarSelectionBackdrop(int cellIndex, QWidget *parent = nullptr);
    int cellIndex() const { return m_cell; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_cell;
    QPixmap m_tile; // the cell cut from the sheet, scaled to the widget
};

} // namespace orvat
