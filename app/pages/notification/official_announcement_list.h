#pragma once

#include "app/components/common/paged_list/painted_row_list.h"
#include "app/models/notification/announcement.h"
#include "app/services/media/network_image_loader.h"

#include <QPointer>
#include <unordered_map>

namespace orvat {

// The announcements, then one footer row while more exist ("加载更多", or
// "加载中…" while they load). Rows read their text through DisplayRole and
// Qt::AccessibleTextRole.
class OfficialAnnouncementModel : public PaintedRowModel<AnnouncementSummary>
{
public:
    using PaintedRowModel::PaintedRowModel;

    static QString footerTextOf(Footer footer);

protected:
    QString rowText(int row) const override;
    QString footerText(Footer footer) const override { return footerTextOf(footer); }
};

// The painted announcement tiles: the cover (or the type's pictogram when
// there is none) and the title on one line, divided by hairlines. A click or
// Enter on a tile opens it; on the footer, loads more. The wheel turned up
// past the top, or F5, asks for a refresh.
class OfficialAnnouncementListView : public PaintedRowListView
{
    Q_OBJECT
public:
    static constexpr int rowHeight = 76;
    static constexpr int footerHeight = 52;
    static constexpr int coverSide = 52;

    explicit OfficialAnnouncementListView(QWidget *parent = nullptr);
    ~OfficialAnnouncementListView() override;

    OfficialAnnouncementModel *announcementModel() const { return m_model; }
    void setImageLoader(NetworkImageLoader *loader);

signals:
    void announcementActivated(const AnnouncementSummary &announcement);

protected:
    void activateItem(int row) override;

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
};

} // namespace orvat
