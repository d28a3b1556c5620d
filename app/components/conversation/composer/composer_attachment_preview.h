#pragma once

#include "composer_attachment_rules.h"

#include <QImage>
#include <QWidget>

class QLabel;
class QPushButton;
class QToolButton;

namespace orvat {

class OrvatImageSpinner;

// The 36 by 36 picture of a staged attachment: the image itself, cover-fitted
// with rounded corners, a file mark for other files, a broken-image box for an
// image that does not decode.
class ComposerAttachmentThumbnail : public QWidget
{
    Q_OBJECT
public:
    explicit ComposerAttachmentThumbnail(QWidget *parent = nullptr);

    void setSource(const ImBinarySource &source, bool isImage);
    enum class Look { image, file, broken };
    Look look() const { return m_look; }

    QSize sizeHint() const override { return {36, 36}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Look m_look = Look::file;
    QImage m_image;
};

// The staged attachment above the input row: thumbnail, name, size, "发送"
// and a remove button "移除附件".
class ComposerAttachmentPreview : public QWidget
{
    Q_OBJECT
public:
    explicit ComposerAttachmentPreview(QWidget *parent = nullptr);

    void setDraft(const ComposerAttachmentDraft &draft);
    void setSending(bool sending);

    QString nameText() const;
    QString sizeText() const;
    QPushButton *sendButton() const { return m_send; }
    QToolButton *removeButton() const { return m_remove; }
    ComposerAttachmentThumbnail *thumbnail() const { return m_thumbnail; }

signals:
    void sendRequested();
    void removeRequested();

private:
    ComposerAttachmentThumbnail *m_thumbnail = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_size = nullptr;
    QPushButton *m_send = nullptr;
    OrvatImageSpinner *m_spinner = nullptr;
    QToolButton *m_remove = nullptr;
};

} // namespace orvat
