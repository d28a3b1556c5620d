#pragma once

#include <QByteArray>
#include <QImage>
#include <QWidget>

class QPushButton;

namespace orvat {

class GateProgressIndicator;
class OrvatNetworkImage;

// The round avatar of the profile step with its button under it: the chosen
// image when there are bytes, else the uploaded one from its URL, else a
// placeholder figure (also when the image fails). While busy a spinner takes
// the image's place and the button reads "上传中…". Both the image and the
// button ask for a new image with pickRequested(); neither works while busy.
class OnboardingAvatarPicker : public QWidget
{
    Q_OBJECT
public:
    static constexpr int diameter = 96;

    explicit OnboardingAvatarPicker(QWidget *parent = nullptr);

    // What the draft holds; bytes win over the URL.
    void setAvatar(const QByteArray &bytes, const QString &url);
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }

    QPushButton *button() const { return m_button; }
    QWidget *imageArea() const;
    // The picture shown from bytes; null when none is (URL or placeholder).
    QImage shownImage() const { return m_decoded; }
    bool showsPlaceholder() const;

signals:
    void pickRequested();

private:
    class Circle;

    void refresh();

    Circle *m_image;
    OrvatNetworkImage *m_network;
    GateProgressIndicator *m_spinner;
    QPushButton *m_button;
    QByteArray m_bytes;
    QString m_url;
    QImage m_decoded;
    bool m_busy = false;
};

} // namespace orvat
