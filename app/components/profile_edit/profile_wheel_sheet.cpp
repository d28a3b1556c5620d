/*
 * Assembles picker sheets from wheel columns and returns the confirmed value with its own type.
 * The base class lays out the wheels and the confirm button; each derived class owns a model,
 * fills the wheels from it, and passes wheel changes back to it before reloading the columns that
 * depend on them. Reloading goes through setItems(), which emits nothing, so the handlers do not
 * trigger one another. Confirming wraps the result of answer() in a std::any, which the show
 * functions unwrap after the sheet closes.
 */
#include "profile_wheel_sheet.h"

#include "app/components/common/overlay/orvat_bottom_sheet.h"
#include "app/components/common/text/orvat_label.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "profile_wheel.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <any>

namespace orvat {

namespace {

// QLabel draws its text in the palette's WindowText colour, so the colour is set there on a copy
// of the palette.
QLabel *plainLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new OrvatLabel(text, parent);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// The sheet: the first wheel takes the focus when it opens.
class WheelBottomSheet final : public OrvatBottomSheet
{
public:
    explicit WheelBottomSheet(ProfileWheelSheet *body)
        : OrvatBottomSheet(body)
        , m_body(body)
    {
    }

protected:
    void presented() override
    {
        // A sheet built without headings has no wheels, and front() must not be called on an empty
        // list.
        if (!m_body->wheels().isEmpty())
            m_body->wheels().front()->setFocus(Qt::OtherFocusReason);
    }

private:
    ProfileWheelSheet *m_body;
};

// The type must match exactly what answer() stored: QDate for the birthday, MineRegion for the
// region. If the two drift apart, a confirmed choice looks like a dismissal.
template <typename T>
std::optional<T> answerAs(const std::any &value)
{
    if (const T *typed = std::any_cast<T>(&value))
        return *typed;
    return std::nullopt;
}

} // namespace

// The wheels start out empty, and the derived constructors fill them. The order of the headings
// fixes the column numbers that those constructors use as columns[0] to columns[2].
ProfileWheelSheet::ProfileWheelSheet(const QString &title, const QStringList &headings,
                                     QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("profile-wheel-sheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);

    QLabel *heading = plainLabel(title, OrvatTextStyles::titleMedium.font(), OrvatColors::text, this);
    heading->setObjectName(QStringLiteral("profile-wheel-sheet-title"));
    heading->setAlignment(Qt::AlignCenter);
    heading->setAccessibleName(title);
    column->addWidget(heading);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    for (qsizetype i = 0; i < headings.size(); ++i) {
        QLabel *label =
            plainLabel(headings[i], orvatFont(13, 500), OrvatColors::secondaryText, this);
        label->setAlignment(Qt::AlignCenter);
        grid->addWidget(label, 0, int(i));
        auto *wheel = new ProfileWheel(this);
        wheel->setObjectName(QStringLiteral("profile-wheel-%1").arg(i));
        wheel->setAccessibleName(headings[i]);
        label->setBuddy(wheel);
        grid->addWidget(wheel, 1, int(i));
        grid->setColumnStretch(int(i), 1);
        m_wheels << wheel;
    }
    column->addLayout(grid);

    m_confirm = new QPushButton(QStringLiteral("确定"), this);
    m_confirm->setObjectName(QStringLiteral("profile-wheel-sheet-confirm"));
    OrvatTheme::applyButtonVariant(m_confirm, OrvatButtonVariant::Filled);
    // answer() is pure virtual here, so it must not be called from this constructor; the click
    // handler runs it once the derived sheet is complete.
    connect(m_confirm, &QPushButton::clicked, this, [this] { popOverlay(m_confirm, answer()); });
    column->addWidget(m_confirm);
}

// Mind the order: this constructor takes initial before today, while the model takes today first.
// Both are QDate, so the compiler would not notice a swap.
BirthdayPickerSheet::BirthdayPickerSheet(QDate initial, QDate today, QWidget *parent)
    : ProfileWheelSheet(QStringLiteral("选择生日"),
                        {QStringLiteral("年"), QStringLiteral("月"), QStringLiteral("日")}, parent)
    , m_model(today, initial)
{
    setObjectName(QStringLiteral("profile-birthday-sheet"));
    const QList<ProfileWheel *> columns = wheels();
    refill();
    // The model takes the new index first, then all three columns are read back from it, because
    // the year can affect which months and days are on offer.
    connect(columns[0], &ProfileWheel::currentIndexChanged, this, [this](int index) {
        m_model.setYearIndex(index);
        refill();
    });
    connect(columns[1], &ProfileWheel::currentIndexChanged, this, [this](int index) {
        m_model.setMonthIndex(index);
        refill();
    });
    // No other column depends on the day, so the model just records it.
    connect(columns[2], &ProfileWheel::currentIndexChanged, this,
            [this](int index) { m_model.setDayIndex(index); });
}

// Takes indexes as well as labels from the model, so the wheels show whatever choice the model
// holds after a change. This also resets the wheel whose signal led here, which works because that
// wheel emits after it has finished its own update.
void BirthdayPickerSheet::refill()
{
    const QList<ProfileWheel *> columns = wheels();
    columns[0]->setItems(m_model.yearLabels(), m_model.yearIndex());
    columns[1]->setItems(m_model.monthLabels(), m_model.monthIndex());
    columns[2]->setItems(m_model.dayLabels(), m_model.dayIndex());
}

// The catalog pointer is moved into the model, which is the one to use from then on. The wheels
// open at the model's indexes, so the current region is shown as the model placed it.
RegionPickerSheet::RegionPickerSheet(std::shared_ptr<const ChinaRegionCatalog> catalog,
                                     const std::optional<MineRegion> &current, QWidget *parent)
    : ProfileWheelSheet(QStringLiteral("选择地区"),
                        {QStringLiteral("省"), QStringLiteral("市"), QStringLiteral("区/县")},
                        parent)
    , m_model(std::move(catalog), current)
{
    setObjectName(QStringLiteral("profile-region-sheet"));
    const QList<ProfileWheel *> columns = wheels();
    columns[0]->setItems(m_model.provinceLabels(), m_model.provinceIndex());
    columns[1]->setItems(m_model.cityLabels(), m_model.cityIndex());
    columns[2]->setItems(m_model.districtLabels(), m_model.districtIndex());
    // The lambda keeps its own copy of the list of wheel pointers. City and district go back to
    // their first entries: with the third city chosen, a new province shows its first one. The
    // wheels report nothing for this, so setCityIndex() and setDistrictIndex() are not called, and
    // the zeros must agree with the model's own indexes after setProvinceIndex().
    connect(columns[0], &ProfileWheel::currentIndexChanged, this, [this, columns](int index) {
        m_model.setProvinceIndex(index);
        columns[1]->setItems(m_model.cityLabels(), 0);
        columns[2]->setItems(m_model.districtLabels(), 0);
    });
    // A new city leaves the province and city lists alone and restarts the districts at the first
    // entry.
    connect(columns[1], &ProfileWheel::currentIndexChanged, this, [this, columns](int index) {
        m_model.setCityIndex(index);
        columns[2]->setItems(m_model.districtLabels(), 0);
    });
    connect(columns[2], &ProfileWheel::currentIndexChanged, this,
            [this](int index) { m_model.setDistrictIndex(index); });
}

QCoro::Task<std::optional<QDate>> showBirthdayPickerSheet(const QWidget *context, QDate initial,
                                                          QDate today)
{
    auto *sheet = new WheelBottomSheet(new BirthdayPickerSheet(initial, today));
    auto showing = showOrvatBottomSheet(context, sheet);
    // Suspends here until the sheet has closed. A std::any holding no QDate then becomes nullopt.
    const std::any answer = co_await std::move(showing);
    co_return answerAs<QDate>(answer);
}

QCoro::Task<std::optional<MineRegion>>
showRegionPickerSheet(const QWidget *context, std::shared_ptr<const ChinaRegionCatalog> catalog,
                      std::optional<MineRegion> current)
{
    // The catalog arrives by value, so this coroutine holds its own share and can move it on to
    // the sheet.
    auto *sheet = new WheelBottomSheet(new RegionPickerSheet(std::move(catalog), current));
    auto showing = showOrvatBottomSheet(context, sheet);
    const std::any answer = co_await std::move(showing);
    co_return answerAs<MineRegion>(answer);
}

} // namespace orvat
