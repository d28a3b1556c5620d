#pragma once

#include "notification_presentation.h"

#include <QWidget>

namespace orvat {

// A notification's status pill: the label in bold on the status colour at
// 9 %, the text brand green on the green status and near-black otherwise.
// Hidden when the presentation has no label. Assistive technology reads the
// label as static text.
class NotificationStatusLabel : public QWidget
{
    Q_OBJECT
public:
    static constexpr int cornerRadius = 12;
    static constexpr int horizontalPadding = 8;
    static constexpr int verticalPadding = 4;

    explicit NotificationStatusLabel(const NotificationPresentation &presentation,
                                     QWidget *parent = nullptr);

    void setPresentation(const NotificationPresentation &presentation);
    QString label() const { return m_presentation.statusLabel.value_or(QString()); }
    QColor background() const;
    QColor textColor() const;
    // The pill's text colour for a status colour.
    static QColor textColorFor(const QColor &statusColor);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    NotificationPresentation m_presentation;
};

} // namespace orvat
