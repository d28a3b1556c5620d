#pragma once

#include "app/viewmodels/profile_edit/birthday_wheels.h"
#include "app/viewmodels/profile_edit/region_wheels.h"

#include <QDate>
#include <QList>
#include <QWidget>
#include <any>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QPushButton;

namespace orvat {

class ProfileWheel;

// The body of a wheel sheet: the title, up to three wheels side by side
// (each under its heading, named by it for assistive technology) and "确定",
// which closes the sheet with what answer() gives.
class ProfileWheelSheet : public QWidget
{
    Q_OBJECT
public:
    ProfileWheelSheet(const QString &title, const QStringList &headings, QWidget *parent = nullptr);

    QList<ProfileWheel *> wheels() const { return m_wheels; }
    QPushButton *confirmButton() const { return m_confirm; }

protected:
    virtual std::any answer() const = 0;

private:
    QList<ProfileWheel *> m_wheels;
    QPushButton *m_confirm;
};

// "选择生日": year, month and day, never past today.
class BirthdayPickerSheet final : public ProfileWheelSheet
{
    Q_OBJECT
public:
    BirthdayPickerSheet(QDate initial, QDate today, QWidget *parent = nullptr);
    QDate selectedDate() const { return m_model.selectedDate(); }

protected:
    std::any answer() const override { return selectedDate(); }

private:
    void refill();

    BirthdayWheels m_model;
};

// "选择地区": province, city and district ("省", "市", "区/县").
class RegionPickerSheet final : public ProfileWheelSheet
{
    Q_OBJECT
public:
    RegionPickerSheet(std::shared_ptr<const ChinaRegionCatalog> catalog,
                      const std::optional<MineRegion> &current, QWidget *parent = nullptr);
    MineRegion selectedRegion() const { return m_model.selectedRegion(); }

protected:
    std::any answer() const override { return selectedRegion(); }

private:
    RegionWheels m_model;
};

// Shows the sheets; nothing when dismissed.
QCoro::Task<std::optional<QDate>> showBirthdayPickerSheet(const QWidget *context, QDate initial,
                                                          QDate today);
QCoro::Task<std::optional<MineRegion>>
showRegionPickerSheet(const QWidget *context, std::shared_ptr<const ChinaRegionCatalog> catalog,
                      std::optional<MineRegion> current);

} // namespace orvat
