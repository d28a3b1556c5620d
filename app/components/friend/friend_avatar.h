#pragma once

#include "app/services/media/network_image_loader.h"

#include <QImage>
#include <QWidget>

namespace orvat {

// A round avatar: the picture when there is an address, else (and until it
// arrives, or when it fails) the first character of the trimmed name on a
// light tint, "友" for a blank name. The picture is drawn clipped to a smooth
// circle at the screen's pixel ratio.
class FriendAvatar : public QWidget
{
    Q_OBJECT
public:
    explicit FriendAvatar(int size, QWidget *parent = nullptr);

    void set(const QString &imageUrl, const QString &name);
    QString letter() const { return m_letter; }
    QString imageUrl() const { return m_url; }
    bool hasImage() const { return !m_image.isNull(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void request();

    QString m_url;
    QString m_letter;
    QImage m_image;
    ImageLoadHandle m_handle;
    bool m_requested = false;
};

} // namespace orvat
