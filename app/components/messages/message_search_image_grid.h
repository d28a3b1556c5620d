#pragma once

#include "app/viewmodels/messages/message_search_rules.h"

#include <QHash>
#include <QPointer>
#include <QScrollArea>
#include <functional>

class QLabel;

namespace orvat {

class OrvatImagePreview;

// The found pictures by day: each day's date as a heading over square tiles,
// three a row, all in one scrolling area. A tile shows the thumbnail (the
// original when that fails, then a retry) and opens the full-size picture
// when clicked. Scrolling to within 100 px of the end says so.
class MessageSearchImageGrid : public QScrollArea
{
    Q_OBJECT
public:
    static constexpr int columns = 3;
    static constexpr int spacing = 4;
    static constexpr int padding = 16;
    static constexpr int headingHeight = 36;
    static constexpr int nearEndDistance = 100;

    // Whether a tile may still show its message (checked when it is made).
    using Permit = std::function<bool(const ImMessage &)>;
    // The label a screen reader gives a tile.
    using Describe = std::function<QString(const ImMessage &)>;

    explicit MessageSearchImageGrid(QWidget *parent = nullptr);
    ~MessageSearchImageGrid() override;

    void setPermit(Permit permit) { m_permit = std::move(permit); }
    void setDescribe(Describe describe) { m_describe = std::move(describe); }
    // Keeps the tiles of messages shown before (by id and picture).
    void setDays(const QList<MessageSearchDay> &days);

    // The tile of a message id, or null.
    OrvatImagePreview *tile(const QString &messageId) const;
    QStringList headings() const;
    // Tile ids in the order shown.
    QStringList tileIds() const;

signals:
    void nearEnd();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Tile
    {
        QPointer<OrvatImagePreview> widget;
        ImMessagePtr message;
    };
    OrvatImagePreview *makeTile(const ImMessage &message);
    void relayout();

    QWidget *m_content;
    QList<QLabel *> m_headings;
    QList<int> m_dayCounts;
    QList<QString> m_order;
    QHash<QString, Tile> m_tiles;
    Permit m_permit;
    Describe m_describe;
};

} // namespace orvat
