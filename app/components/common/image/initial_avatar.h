#pragma once

#include <QRectF>
#include <QString>
#include <QWidget>

class QPainter;

namespace orvat {

// The one avatar of a user (or group) without a picture, wherever no page
// names another: the first character of the trimmed name, `blank` for a
// blank name; a character outside the basic plane stays whole.
QString avatarInitial(const QString &name, const QString &blank = QStringLiteral("友"));

// Paints that avatar into `disc`: brand green on a light brand tint.
void paintInitialAvatar(QPainter &painter, const QRectF &disc, const QString &initial);

// That avatar as a widget, for a network image's placeholder: the largest
// disc the widget holds, centred. It takes no clicks.
class InitialAvatarBox : public QWidget
{
    Q_OBJECT
public:
    explicit InitialAvatarBox(QWidget *parent = nullptr);

    void setName(const QString &name);
    QString initial() const { return m_initial; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_initial;
};

} // namespace orvat
