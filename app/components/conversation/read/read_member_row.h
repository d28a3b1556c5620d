#pragma once

#include "app/models/im/im_group_read_members.h"
#include "app/services/media/network_image_loader.h"

#include <QImage>
#include <QWidget>

class QLabel;

namespace orvat {

// A round avatar from the app's image loader; the name's first letter on a
// grey disc until (or unless) the picture arrives.
class ReadMemberAvatar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSide = 36;

    ReadMemberAvatar(QString url, QString name, QWidget *parent = nullptr);

    bool hasImage() const { return !m_image.isNull(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QString m_url;
    QString m_letter;
    QImage m_image;
    ImageLoadHandle m_handle;
    bool m_requested = false;
};

// One member of the read-members list: the avatar and the shown name, which
// is also the row's accessible name.
class ReadMemberRow : public QWidget
{
    Q_OBJECT
public:
    // `shownName` is the name after friend remarks.
    ReadMemberRow(const ImGroupReadMember &member, const QString &shownName,
                  QWidget *parent = nullptr);

    const QString &userId() const { return m_userId; }
    QString shownName() const;

private:
    QString m_userId;
    QLabel *m_name;
};

} // namespace orvat
