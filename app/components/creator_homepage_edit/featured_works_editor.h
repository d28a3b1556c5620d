#pragma once

#include "app/models/creator/creator_homepage.h"

#include <QList>
#include <QWidget>

class QAbstractButton;
class QVBoxLayout;

namespace orvat {

class FeaturedWorkRow;

// The ordered works of a homepage draft (at most three): each row shows the
// cover, the title and `statsLine`, with a remove button and a drag handle.
// A row moves by dragging its handle, and for the keyboard and assistive
// technology by its actions "上移" (Alt+Up) and "下移" (Alt+Down). The
// editor only asks; its owner changes the draft and calls setWorks().
class FeaturedWorksEditor : public QWidget
{
    Q_OBJECT
public:
    using StatsLine = std::function<QString(const CreatorFeaturedWork &)>;

    FeaturedWorksEditor(QString removeLabel, StatsLine statsLine, QWidget *parent = nullptr);

    void setWorks(const QList<CreatorFeaturedWork> &works);
    void setEditable(bool editable);
    QList<FeaturedWorkRow *> rows() const { return m_rows; }

signals:
    void moveRequested(int from, int to);
    void removeRequested(qint64 postId);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    int dropIndexAt(int y) const;

    QString m_removeLabel;
    StatsLine m_statsLine;
    QVBoxLayout *m_column;
    QList<FeaturedWorkRow *> m_rows;
    bool m_editable = true;
};

// One work of the editor; focusable, its moves are its actions.
class FeaturedWorkRow : public QWidget
{
    Q_OBJECT
public:
    FeaturedWorkRow(int index, int count, const CreatorFeaturedWork &work, const QString &stats,
                    const QString &removeLabel, QWidget *parent = nullptr);

    int index() const { return m_index; }
    qint64 postId() const { return m_postId; }
    QString title() const { return m_title; }
    QAbstractButton *removeButton() const { return m_remove; }
    // The moves that apply here: "上移" unless first, "下移" unless last.
    QStringList moveNames() const;
    void moveUp();
    void moveDown();
    void setEditable(bool editable);

signals:
    void moveRequested(int from, int to);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    int m_index;
    int m_count;
    qint64 m_postId;
    QString m_title;
    QAbstractButton *m_remove;
    QWidget *m_handle;
    QPoint m_pressAt;
    bool m_editable = true;
};

} // namespace orvat
