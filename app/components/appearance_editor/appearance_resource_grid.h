#pragma once

#include "app/models/appearance/appearance_snapshot.h"

#include <QAbstractButton>
#include <QWidget>
#include <functional>
#include <optional>

class QGridLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace orvat {

class MembershipFrameImage;

// One frame: its backdrop cell with the frame on it, its name and
// "已选中", "选择" or "预览" (not usable: it can be previewed, not saved).
class AppearanceFrameTile : public QWidget
{
    Q_OBJECT
public:
    AppearanceFrameTile(const QString &frameId, int cell, QWidget *parent = nullptr);

    void show(bool selected, bool usable, bool enabled);
    const QString &frameId() const { return m_id; }
    QPushButton *button() const { return m_button; }

signals:
    void chosen(const QString &frameId);

private:
    QString m_id;
    QPushButton *m_button;
};

// One theme: its selection artwork under the profile overlay, its name and
// "当前使用" or "仅预览 · 暂未开放"; one button for the keyboard and
// assistive technology ("theme-choice-<id>").
class AppearanceThemeTile : public QAbstractButton
{
    Q_OBJECT
public:
    AppearanceThemeTile(const QString &themeId, QWidget *parent = nullptr);

    void show(bool selected, bool effective, bool usable, bool enabled);
    const QString &themeId() const { return m_id; }
    QString tagText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The narrowest tile that shows "默认主题" and "当前使用" whole.
    static qreal minimumTileWidth(const QFont &font);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_id;
    bool m_effective = false;
    bool m_usable = true;
};

// The frames (or the default theme and the themes) to choose from.
class AppearanceResourceGrid : public QWidget
{
    Q_OBJECT
public:
    enum class Kind { frames, themes };

    explicit AppearanceResourceGrid(Kind kind, QWidget *parent = nullptr);

    // `effectiveTheme` only when the snapshot is confirmed.
    void show(const std::optional<AppearanceSnapshot> &snapshot,
              const std::optional<QString> &selected, const std::optional<QString> &effectiveTheme,
              bool enabled);
    int columns() const { return m_columns; }
    QList<AppearanceFrameTile *> frameTiles() const { return m_frames; }
    QList<AppearanceThemeTile *> themeTiles() const { return m_themes; }
    QLabel *note() const { return m_note; }

signals:
    void frameChosen(const QString &frameId);
    void themeChosen(const QString &themeId);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int columnsFor(int width) const;
    void arrange(int width);

    Kind m_kind;
    QVBoxLayout *m_column;
    QLabel *m_unconfirmed;
    QLabel *m_note;
    QWidget *m_tiles;
    QGridLayout *m_grid;
    QList<AppearanceFrameTile *> m_frames;
    QList<AppearanceThemeTile *> m_themes;
    int m_columns = 0;
};

} // namespace orvat
