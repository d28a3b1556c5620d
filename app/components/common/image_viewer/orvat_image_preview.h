#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

namespace orvat {

class ImagePreviewOverlay;

// Wraps a thumbnail so that clicking it (or Enter/Space on it) shows the
// image full screen on black, zoomable, with a close button and, given a
// save callback, a save button ("保存" unless told otherwise). The back action (Escape) closes the
// preview before it would leave the page.
class OrvatImagePreview : public QWidget
{
    Q_OBJECT
public:
    using SaveCallback = std::function<QCoro::Task<>()>;
    using FullSizeBuilder = std::function<QWidget *()>;

    // The preview takes `child`, which it shows in place.
    OrvatImagePreview(const QString &address, QWidget *child, QWidget *parent = nullptr);
    ~OrvatImagePreview() override;

    QString address() const { return m_address; }
    void setAddress(const QString &address) { m_address = address; }
    QWidget *child() const { return m_child; }
    // Builds the widget shown full screen instead of loading the address.
    void setFullSizeBuilder(FullSizeBuilder builder) { m_fullSize = std::move(builder); }
    void setSaveCallback(SaveCallback save);
    bool canSave() const { return static_cast<bool>(m_save); }
    // What the save button reads; "保存" by default.
    void setSaveLabel(const QString &label) { m_saveLabel = label; }
    QString saveLabel() const { return m_saveLabel; }

    // Opens the full-screen preview, as a click does. False when there is
    // nothing to show (a blank address and no full-size widget) or no
    // overlay layer around the widget.
    bool open();
    // The open preview, or null.
    ImagePreviewOverlay *overlay() const { return m_overlay; }

    // Runs the save callback unless a save is running; the flag is cleared
    // when it ends, also when it fails.
    void save();
    bool isSaving() const { return m_saving; }

signals:
    void savingChanged(bool saving);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    static QCoro::Task<> runSave(QPointer<OrvatImagePreview> self, SaveCallback save);
    void setSaving(bool saving);

    QString m_address;
    QPointer<QWidget> m_child;
    FullSizeBuilder m_fullSize;
    SaveCallback m_save;
    QString m_saveLabel = QStringLiteral("保存");
    QPointer<ImagePreviewOverlay> m_overlay;
    bool m_saving = false;
    bool m_pressed = false;
};

} // namespace orvat
