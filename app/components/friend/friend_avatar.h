#pragma once

#include <QWidget>

namespace orvat {

class OrvatNetworkImage;

// A round avatar: the picture when there is an address, else (and while it
// fails) the first character of the trimmed name on a light tint, "友" for a
// blank name.
class FriendAvatar : public QWidget
{
    Q_OBJECT
public:
    explicit FriendAvatar(int size, QWidget *parent = nullptr);

    void set(const QString &imageUrl, const QString &name);
    QString letter() const { return m_letter; }
    QString imageUrl() const { return m_url; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *letterWidget();

    OrvatNetworkImage *m_image;
    QString m_url;
    QString m_letter;
};

} // namespace orvat
