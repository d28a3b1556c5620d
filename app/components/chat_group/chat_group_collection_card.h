#pragma once

#include "app/models/chat_group/chat_group_summary.h"
#include "app/services/media/network_image_loader.h"

#include <QAbstractListModel>
#include <QListView>
#include <QPointer>
#include <QRectF>
#include <optional>
#include <unordered_map>

namespace orvat {

// What one group row of a group list shows.
struct ChatGroupCollectionRow
{
    ChatGroupSummary group;
    QString title;
    std::optional<QString> role;      // the pill; none outside an active membership
    QString meta;                     // "成员：…"
    std::optional<QString> joinLabel; // the join button of a recommended group
    bool joining = false;             // the join runs: the button spins and takes no press

    // What assistive technology reads for the row.
    QString accessibleText() const;
};

// The groups shown, then one footer row while more pages exist ("加载更多",
// or a spinner while they load). Rows read their text through DisplayRole
// and Qt::AccessibleTextRole.
class ChatGroupCollectionModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum class Footer { none, loadMore, loading };

    using QAbstractListModel::QAbstractListModel;

    void setRows(QList<ChatGroupCollectionRow> rows, Footer footer);
    const QList<ChatGroupCollectionRow> &rows() const { return m_rows; }
    Footer footer() const { return m_footer; }
    // The group row at `row`, or null for the footer.
    const ChatGroupCollectionRow *rowAt(int row) const;
    bool isFooter(int row) const { return m_footer != Footer::none && row == m_rows.size(); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<ChatGroupCollectionRow> m_rows;
    Footer m_footer = Footer::none;
};

// The painted list of group rows: a flat column of tiles divided by hairlines.
// A click on a row (or Enter on it) opens it; a click on a join button (or
// Space on its row) joins;
// the footer loads more. A wheel turned up past the top, or F5, asks for a
// refresh; a sideways wheel goes on to the page.
class ChatGroupCollectionListView : public QListView
{
    Q_OBJECT
public:
    static constexpr int rowHeight = 76;
    static constexpr int footerHeight = 48;
    static constexpr int avatarSide = 48;
    static constexpr int pullDistance = 80;
    // Paging starts this far before the end.
    static constexpr int loadMoreDistance = 280;

    explicit ChatGroupCollectionListView(QWidget *parent = nullptr);
    ~ChatGroupCollectionListView() override;

    ChatGroupCollectionModel *collectionModel() const { return m_model; }
    void setImageLoader(NetworkImageLoader *loader);
    // The join button of a row drawn in `rowRect`.
    static QRectF joinButtonRect(const QRectF &rowRect);
    // Acts on `row` as a click there does: the footer loads more, a group row
    // opens.
    void activateRow(int row);

signals:
    void groupActivated(const ChatGroupSummary &group);
    void joinRequested(const ChatGroupSummary &group);
    void loadMoreRequested();
    void refreshRequested();
    // Near the end of what is loaded.
    void nearEnd();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    class Delegate;
    friend class Delegate;
    void requestImage(const ImageRequest &request);
    void checkNearEnd();

    ChatGroupCollectionModel *m_model;
    QPointer<NetworkImageLoader> m_loader;
    struct RequestHash
    {
        size_t operator()(const ImageRequest &request) const { return qHash(request); }
    };
    std::unordered_map<ImageRequest, ImageLoadHandle, RequestHash> m_loads;
    qreal m_pulled = 0;
};

} // namespace orvat
