#pragma once

#include "app/models/chat_group/chat_group_summary.h"
#include "app/services/media/network_image_loader.h"

#include <QList>
#include <QRectF>
#include <QSet>
#include <QWidget>
#include <utility>
#include <vector>

class QPainter;

namespace orvat {

class UserDisplayNames;

// At most this many member faces make up a group's picture.
inline constexpr int kGroupAvatarMaxFaces = 9;

// What a group's picture is drawn from.
struct GroupCompositeAvatarSpec
{
    QList<ChatGroupAvatarMember> members; // in the order the server sent them
    QString avatarUrl;                    // the group's own image; blank: none
    QString fallbackAvatarUrl;            // shown when there is no member; may be blank

    bool operator==(const GroupCompositeAvatarSpec &) const = default;
};

// Space between faces and margin inside the square, for an avatar of side `size`.
qreal groupAvatarGap(qreal size);
qreal groupAvatarInset(qreal size);

// Where `count` faces go in a box of `box` size: rows filled top to bottom
// in member order, the block centred vertically and each row (so also a
// short last one) centred on its own. Empty for no faces.
QList<QRectF> layoutGroupAvatarFaces(int count, QSizeF box, qreal gap, qreal inset);

// The faces of a group of `memberCount` members in an avatar of side `size`:
// the first nine, with the gap and inset of that size.
QList<QRectF> groupAvatarFaceCells(qsizetype memberCount, qreal size);

// The letter of a face: the first grapheme of the trimmed name, "群" for a
// blank one.
QString groupAvatarFaceLetter(const QString &name);

// Paints the group's picture into `box` with what `loader` holds decoded now
// (never waiting): the group's image, else the grid of faces or the fallback
// picture, with letters and the group icon where images are missing. Faces
// are named through `names` when given. Answers the images it wanted and did
// not find, for the caller to load and repaint when they arrive.
QList<ImageRequest> paintGroupCompositeAvatar(QPainter &painter, const QRectF &box,
                                              const GroupCompositeAvatarSpec &look,
                                              NetworkImageLoader &loader, qreal dpr,
                                              const UserDisplayNames *names = nullptr);

// A group's picture as a square widget of `size` logical pixels, painted with
// paintGroupCompositeAvatar through the app's one image loader; loads what it
// misses and repaints when it arrives. Reaches assistive technology as a
// graphic named "群头像" unless given another name.
class GroupCompositeAvatar : public QWidget
{
    Q_OBJECT
public:
    explicit GroupCompositeAvatar(GroupCompositeAvatarSpec look = {}, qreal size = 40,
                                  QWidget *parent = nullptr);
    ~GroupCompositeAvatar() override;

    const GroupCompositeAvatarSpec &look() const { return m_look; }
    void setLook(GroupCompositeAvatarSpec look);
    qreal avatarSize() const { return m_size; }
    void setAvatarSize(qreal size);

    QSize sizeHint() const override;
    // Images being loaded now (for tests and diagnostics).
    int loadingCount() const { return int(m_loads.size()); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void load(const QList<ImageRequest> &missing, NetworkImageLoader &loader);
    void forgetLoads();

    GroupCompositeAvatarSpec m_look;
    qreal m_size = 40;
    bool m_followsNames = false;
    QSet<ImageRequest> m_failed;
    std::vector<std::pair<ImageRequest, ImageLoadHandle>> m_loads;
};

} // namespace orvat
