#pragma once

#include "app/components/common/paged_list/painted_row_list.h"
#include "app/models/chat_group/chat_group_summary.h"
#include "app/services/media/network_image_loader.h"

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
class ChatGroupCollectionModel : public PaintedRowModel<ChatGroupCollectionRow>
{
public:
    using PaintedRowModel::PaintedRowModel;

protected:
    QString rowText(int row) const override;
    QString footerText(Footer footer) const override;
};

// The painted list of group rows: a flat column of tiles divided by hairlines.
// A click on a row (or Enter on it) opens it; a click on a join button (or
// Space on its row) joins;
// the footer loads more. A wheel turned up past the top, or F5, asks for a
// refresh; a sideways wheel goes on to the page.
class ChatGroupCollectionListView : public PaintedRowListView
{
    Q_OBJECT
public:
    static constexpr int rowHeight = 76;
    static constexpr int footerHeight = 48;
    static constexpr int avatarSide = 48;
    // Paging starts this far before the end.
    static constexpr int loadMoreDistance = 280;

    explicit ChatGroupCollectionListView(QWidget *parent = nullptr);
    ~ChatGroupCollectionListView() override;

    ChatGroupCollectionModel *collectionModel() const { return m_model; }
    void setImageLoader(NetworkImageLoader *loader);
    // The join button of a row drawn in `rowRect`.
    static QRectF joinButtonRect(const QRectF &rowRect);

signals:
    void groupActivated(const ChatGroupSummary &group);
    void joinRequested(const ChatGroupSummary &group);
    // Near the end of what is loaded.
    void nearEnd();

protected:
    void activateItem(int row) override;
    void clickRow(int row, const QPointF &position) override;
    bool keyOnRow(int row, QKeyEvent *event) override;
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
};

} // namespace orvat
