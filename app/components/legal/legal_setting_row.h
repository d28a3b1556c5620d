#pragma once

#include "app/components/common/buttons/focus_ring_button.h"

namespace orvat {

// A tappable row of a legal settings card: the title, an optional grey
// subtitle below it and a chevron at the end. 56 px high (more with a
// subtitle); a light tint under the pointer; a focus ring from the keyboard.
class LegalSettingRow : public FocusRingButton
{
    Q_OBJECT
public:
    explicit LegalSettingRow(const QString &title, const QString &subtitle = QString(),
                             QWidget *parent = nullptr);

    QString title() const { return text(); }
    const QString &subtitle() const { return m_subtitle; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_subtitle;
    bool m_hovered = false;
};

} // namespace orvat
