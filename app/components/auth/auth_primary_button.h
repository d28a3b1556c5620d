#pragma once

#include "app/components/common/buttons/focus_ring_button.h"
#include "auth_style.h"

#include <QElapsedTimer>
#include <QTimer>

namespace orvat {

// The green action button of the signed-out pages: full width, 52 high,
// corners of 12, a left-to-right gradient from #3A7D5C to #2D5A3F in every
// state, raised with a soft green shadow where the page asks. While loading a
// white spinner replaces the label and presses do nothing. activated() is
// emitted for a press that counts.
class AuthPrimaryButton : public FocusRingButton
{
    Q_OBJECT
public:
    static constexpr int buttonHeight = 52;
    static constexpr int cornerRadius = 12;

    explicit AuthPrimaryButton(const QString &label, QWidget *parent = nullptr);

    void setLoading(bool loading);
    bool isLoading() const { return m_loading; }
    void setRaised(bool raised);
    bool isRaised() const { return m_raised; }
    void setLabelStyle(const AuthTextStyle &style);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void activated();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Room kept around the button for its shadow.
    QMargins shadowMargins() const;
    QRectF buttonRect() const;

    AuthTextStyle m_labelStyle{17, 600, Qt::white, 0, 1.2};
    bool m_loading = false;
    bool m_raised = false;
    QTimer m_frames;
    QElapsedTimer m_spinning;
};

} // namespace orvat
