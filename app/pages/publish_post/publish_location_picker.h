#pragma once

#include <QString>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QLineEdit;

namespace orvat {

class MineSettingSwitchRow;
class OrvatTextController;

// What the location sheet answers: the trimmed text and whether it is shown.
struct PublishLocationSelection
{
    QString text;
    bool showLocation = true;

    friend bool operator==(const PublishLocationSelection &,
                           const PublishLocationSelection &) = default;
};

// The location sheet's content: the text (at most 100), the switch and "确认".
class PublishLocationPicker : public QWidget
{
    Q_OBJECT
public:
    static constexpr int maxLength = 100;

    PublishLocationPicker(OrvatTextController *controller, bool showLocation,
                          QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }
    MineSettingSwitchRow *switchRow() const { return m_switch; }
    // "确认": a blank text toasts "请输入位置" and keeps the sheet.
    void confirm();

private:
    QLineEdit *m_field;
    MineSettingSwitchRow *m_switch;
};

QCoro::Task<std::optional<PublishLocationSelection>>
showPublishLocationPicker(QPointer<QWidget> context, QString text, bool showLocation);

} // namespace orvat
