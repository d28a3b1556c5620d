#pragma once

#include <QByteArray>
#include <QList>
#include <QWidget>

class QAbstractButton;
class QHBoxLayout;

namespace orvat {

// The screenshots of a feedback: one tile per image (its thumbnail and a
// remove button, "删除截图") and, while there are fewer than three, an add
// tile framed by a dashed rounded border. Thumbnails are decoded off the UI
// thread. The strip keeps no list of its own beyond the tiles: the page adds
// and removes in step with its screenshots.
class FeedbackEvidenceStrip : public QWidget
{
    Q_OBJECT
public:
    static constexpr int tileSide = 80;

    explicit FeedbackEvidenceStrip(QWidget *parent = nullptr);

    void addImage(const QByteArray &bytes);
    void removeImage(int index);
    void clear();
    int imageCount() const { return int(m_tiles.size()); }

    // Adding is off while submitting or picking; removing while submitting.
    void setBusy(bool submitting, bool picking);

    QAbstractButton *addButton() const;
    QAbstractButton *removeButton(int index) const;
    // The decoded thumbnail of tile `index`; null until it is ready.
    QImage thumbnail(int index) const;

signals:
    void addRequested();
    void removeRequested(int index);

private:
    class Tile;
    class AddTile;

    void refresh();

    QHBoxLayout *m_layout;
    QList<Tile *> m_tiles;
    AddTile *m_add;
    bool m_submitting = false;
    bool m_picking = false;
};

} // namespace orvat
