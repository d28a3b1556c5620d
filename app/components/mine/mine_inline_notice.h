#pragma once

#include <QColor>
#include <QIcon>
#include <QWidget>

class QLabel;

namespace orvat {

// A short notice inside a settings page: the icon and the message in the tone
// `color`, on a light tint of it, rounded 12 and padded 12.
class MineInlineNotice : public QWidget
{
    Q_OBJECT
public:
    MineInlineNotice(const QString &message, const QIcon &icon, const QColor &color,
                     QWidget *parent = nullptr);

    QString message() const;
    void setMessage(const QString &message);
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    QLabel *m_icon;
    QLabel *m_message;
};

} // namespace orvat
