#pragma once

#include "app/components/common/buttons/focus_ring_button.h"

#include <QByteArray>
#include <QImage>

namespace orvat {

class MineAvatar;
class OrvatImageSpinner;

// The editor's avatar header: the round avatar (the picked picture once it
// is uploaded, else the profile's), a camera badge or, while uploading, a
// spinner, and under it "选择图片文件" or "正在上传…". One button, "更换头像".
class ProfileAvatarHeader : public FocusRingButton
{
    Q_OBJECT
public:
    static constexpr int avatarSize = 88;

    explicit ProfileAvatarHeader(QWidget *parent = nullptr);

    void setAvatar(const QString &avatarUrl, const QString &name);
    // The picked bytes shown instead of the profile's avatar; empty for none.
    void setPreview(const QByteArray &bytes);
    void setUploading(bool uploading);
    bool uploading() const { return m_uploading; }
    bool showsPreview() const { return !m_preview.isNull(); }
    QString caption() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRect avatarRect() const;

    QRectF badgeRect() const;

    MineAvatar *m_avatar;
    OrvatImageSpinner *m_spinner;
    QImage m_preview;
    QByteArray m_previewBytes;
    bool m_uploading = false;
};

} // namespace orvat
