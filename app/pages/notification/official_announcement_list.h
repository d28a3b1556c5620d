#pragma once

#include "app/models/notification/announcement.h"
#include "app/services/media/network_image_loader.h"

#include <QAbstractListModel>
#include <QListView>
#include <QPointer>
#include <unordered_map>

namespace orvat {

// The announcements, then one footer row while more exist ("加载更多", or
// "加载中…" while they load). Rows read their text through DisplayRole and
// Qt::AccessibleTextRole.
class OfficialAnnouncementModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum class Footer { none, loadMore, loading };

    using QAbstractListModel::QAbstractListModel;

    void setRows(QList<AnnouncementSummary> rows, Footer footer);
    const QList<AnnouncementSummary> &rows() const { return m_rows; }
    Footer footer() const { return m_footer; }
    const AnnouncementSummary *rowAt(int row) const;
    bool isFooter(int row) const { return m_footer != Footer::none && row == m_rows.size(); }
    static QString footerText(Footer footer);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<AnnouncementSummary> m_rows;
    Footer m_footer = Footer::none;
};

// The painted announcement tiles: the cover (or the type's pictogram when
// there is none) and the title on one line, divided by hairlines. A click or
// Enter on a tile opens it; on the footer, loads more. The wheel turned up
// past the top, or F5, asks for a refresh.
class OfficialAnnouncementListView : public QListView
{
    Q_OBJECT
public:
    static constexpr int rowHeight = 76;
    static constexpr int footerHeight = 52;
    static constexpr int coverSide = 52;
    static constexpr int pullDistance = 80;

    explicit OfficialAnnouncementListView(QWidget *parent = nullptr);
    ~OfficialAnnouncementListView() override;

    OfficialAnnouncementModel *announcementModel() const { return m_model; }
    void setImageLoader(NetworkImageLoader *loader);
    // Acts on `row` as a click there does.
    void activateRow(int row);

signals:
    void announcementActivated(const AnnouncementSummary &announcement);
    void loadMoreRequested();
    void refreshRequested();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    class Delegate;
    friend class Delegate;
    // The cover when it is loaded; starts loading it otherwise.
    QImage cover(const ImageRequest &request);

    OfficialAnnouncementModel *m_model;
    QPointer<NetworkImageLoader> m_loader;
    struct RequestHash
    {
        size_t operator()(const ImageRequest &request) const { return qHash(request); }
    };
    std::unordered_map<ImageRequest, ImageLoadHandle, RequestHash> m_loads;
    std::unordered_map<ImageRequest, QImage, RequestHash> m_loaded;
    qreal m_pulled = 0;
};

} // namespace orvat
