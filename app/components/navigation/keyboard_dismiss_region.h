#pragma once

#include <QPointer>
#include <QWidget>

namespace orvat {

// Wraps the routed pages: a click anywhere that is not a text field takes
// the keyboard focus away from the text field being edited (the page gets
// it), except inside an area that keeps the focus (keyboard_focus_area.h).
// The click itself still reaches what was clicked.
class KeyboardDismissRegion : public QWidget
{
    Q_OBJECT
public:
    // The region takes `child`.
    explicit KeyboardDismissRegion(QWidget *child, QWidget *parent = nullptr);
    ~KeyboardDismissRegion() override;

    QWidget *child() const { return m_child; }
    // Shows `child` instead (the region takes it); the previous one is deleted.
    void setChild(QWidget *child);
    // Whether `widget` takes typed text (a line or text edit, a spin box, an
    // editable combo box), read-only ones excluded.
    static bool isTextInput(const QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_child;
};

} // namespace orvat
