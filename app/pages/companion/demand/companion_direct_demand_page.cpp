/*
 * Runs one form that publishes a new demand, revises a waiting one or republishes an old one.
 * Typing, pickers, provider changes and the command runner all lead to update(), which derives the
 * visible page, locks, errors and submit button from the page's members. submit() validates, gets
 * a quote except when revising, then hands the body to writeDemand(). For quoted sends the body
 * stays in m_pending until its outcome is known; meanwhile a submit resends it and leaving is
 * refused. The coroutines are static and hold a QPointer, which they must test again after a
 * co_await before touching the page.
 */
#include "companion_direct_demand_page.h"

#include "app/api/companion/companion_bookings_provider.h"
#include "app/api/companion/companion_commands.h"
#include "app/api/companion/companion_providers.h"
#include "app/api/companion/companion_repository.h"
#include "app/components/common/input/orvat_input_field.h"
#include "app/components/common/layout/centred_column_scroll.h"
#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/common/overlay/orvat_choice_sheet.h"
#include "app/components/common/pickers/orvat_date_picker.h"
#include "app/components/common/text/orvat_label.h"
#include "app/components/companion/companion_async.h"
#include "app/components/companion/companion_button_look.h"
#include "app/components/companion/companion_panel.h"
#include "app/components/companion/companion_scaffold.h"
#include "app/components/companion/companion_section_title.h"
#include "app/components/companion_order/companion_command_calls.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/platform/platform_providers.h"
#include "app/models/companion/companion_booking_window.h"
#include "app/models/companion/companion_display.h"
#include "framework/async/spawn.h"
#include "framework/routing/router.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTimer>
#include <functional>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("companion.demand.page");
constexpr int kMaxWidth = 720;
// Counted in QString units, which are UTF-16: a character outside the basic plane, such as many
// emoji, uses two of the 1000.
constexpr int kMaxNotes = 1000;

// Returns a label without a parent, so the caller must place it in a layout or panel. The
// accessible name is fixed to the text given here; code that later calls setText() has to set the
// name again, as PickRow::setValue() and update() do.
QLabel *textLine(const QString &text, const OrvatTextStyle &style)
{
    auto *label = new OrvatLabel(text);
    label->setWordWrap(true);
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
    label->setAccessibleName(text);
    return label;
}

// A row that opens a choice: the title on the left, the value on the right.
class PickRow : public QPushButton
{
public:
    // The labels lie on top of the button and would take the mouse events themselves; making them
    // transparent lets a press anywhere on the row reach the QPushButton.
    explicit PickRow(const QString &title)
        : m_title(title)
    {
        setCursor(Qt::PointingHandCursor);
        setFlat(true);
        setMinimumHeight(44);
        setStyleSheet(QStringLiteral("QPushButton { border: none; text-align: left; }"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 6, 0, 6);
        auto *titleLabel = textLine(title, OrvatTextStyles::bodyLarge);
        titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_value = textLine(QString(), OrvatTextStyles::bodyMedium);
        m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_value->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *chevron = textLine(QStringLiteral("›"), OrvatTextStyles::bodyLarge);
        chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(titleLabel);
        row->addWidget(m_value, 1);
        row->addWidget(chevron);
        setAccessibleName(title);
    }

    // The value also becomes the button's accessible description, so assistive tools get the title
    // as the name and the current choice beside it.
    void setValue(const QString &value)
    {
        m_value->setText(value);
        m_value->setAccessibleName(value);
        setAccessibleDescription(value);
    }
    QString value() const { return m_value->text(); }

    // QPushButton works out its hint from its own text and icon, both empty here, so the hint
    // comes from the layout that holds the labels, with the same floor of 44 as the minimum
    // height.
    QSize sizeHint() const override { return layout()->sizeHint().expandedTo(QSize(0, 44)); }

private:
    QString m_title;
    QLabel *m_value;
};

// The agreement's long text beside its box; clicking the text ticks the box.
class AgreementText : public OrvatLabel
{
public:
    AgreementText(const QString &text, QCheckBox *box)
        : OrvatLabel(text)
        , m_box(box)
    {
        setWordWrap(true);
        setFont(OrvatTextStyles::bodyMedium.font());
        setCursor(Qt::PointingHandCursor);
        // The box carries the name; the text would be read twice.
        setAccessibleName(QString());
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Going through click() makes the box emit toggled, so the page's handler runs update()
        // just as it does for a click on the box itself.
        if (event->button() == Qt::LeftButton && m_box->isEnabled())
            m_box->click();
        QLabel::mouseReleaseEvent(event);
    }

private:
    // Not owned. Box and text are children of the same row widget, so they live and go together.
    QCheckBox *m_box;
};

// Eleven ASCII digits beginning with 1: 12345678901 matches, while 1234567890 has ten digits and
// fails. Spaces are not accepted, so fieldError() trims before matching. The pattern is built
// once, on first use.
const QRegularExpression &phonePattern()
{
    static const QRegularExpression pattern(QStringLiteral("^1\\d{10}$"));
    return pattern;
}

QString rangeError(qint64 min, qint64 max)
{
    return QStringLiteral("请输入 %1 至 %2 的整数").arg(min).arg(max);
}

// Turns fen into yuan text with integer arithmetic, so no rounding creeps in: 12305 gives 123 and
// 5, padded to "123.05". The amount must not be negative, because % keeps the sign and would put
// it after the point.
QString yuanText(qint64 fen)
{
    return QStringLiteral("%1.%2").arg(fen / 100).arg(fen % 100, 2, 10, QLatin1Char('0'));
}

// Runs bound to their values: a capturing lambda beside a co_await is what
// GCC 12 miscompiles.
QCoro::Task<CompanionQuote> quoteRun(std::shared_ptr<CompanionRepository> repository,
                                     OrderedJson body, CompanionApi api, QString key)
{
    // The parameters are taken by value because the coroutine can outlive the call that started
    // it, and its frame must own them. key is the argument the runner supplies through
    // std::placeholders::_1.
    if (api == CompanionApi::V2)
        co_return co_await repository->directDemandQuoteV2(body, key);
    co_return co_await repository->directDemandQuote(body, key);
}

// Sends the body and parses the reply as a booking. The lambda captures nothing, which keeps it
// clear of the problem described above quoteRun().
QCoro::Task<CompanionBooking> writeRun(std::shared_ptr<CompanionRepository> repository,
                                       CompanionPath path, OrderedJson body, CompanionApi api,
                                       QString key)
{
    co_return co_await repository->write(
        path, body, [](const Json &data) { return CompanionBooking::fromJson(data); }, key, api);
}

// The unnamed last parameter is the key the runner passes to each run; a read has no use for it,
// but the signature must fit the same std::function type.
QCoro::Task<CompanionBooking> readRun(std::shared_ptr<CompanionRepository> repository,
                                      QString bookingId, QString)
{
    co_return co_await repository->booking(bookingId);
}

// The source read, the quote and the write all go through this notifier, and the subscription on
// its provider brings its changes back to runnerChanged().
CompanionCommands &runner(ProviderContainer &container)
{
    return container.read(companionCommandsProvider.notifier());
}

} // namespace

// A non-empty bookingId wins and means Revise, otherwise a non-empty requoteBookingId means
// Republish, otherwise New. Members are initialised in the order the class declares them, so
// m_mode has to be declared before the two ids: they move out of the very parameters it tests.
CompanionDirectDemandPage::CompanionDirectDemandPage(ProviderContainer &container,
                                                     QString bookingId, QString requoteBookingId,
                                                     QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_mode(!bookingId.isEmpty()          ? CompanionDemandMode::Revise
             : !requoteBookingId.isEmpty() ? CompanionDemandMode::Republish
                                           : CompanionDemandMode::New)
    , m_bookingId(std::move(bookingId))
    , m_requoteBookingId(std::move(requoteBookingId))
{
    setObjectName(QStringLiteral("companion-demand-page"));

    // The stack and the state view must exist before buildForm(), because the default counts it
    // writes at its end already trigger update(), which uses both.
    m_body = new QStackedWidget;
    m_stateView = new CompanionAsync;
    QPointer<CompanionDirectDemandPage> self(this);
    // Retries whichever step is holding the form back: the source booking while a Revise or
    // Republish page has none, otherwise the options.
    m_stateView->setRetry([self] {
        if (!self)
            return;
        if (self->m_mode != CompanionDemandMode::New && !self->m_source)
            spawn(loadSource(self), kTag);
        else
            self->m_container.invalidate(companionDirectDemandOptionsProvider);
    });
    m_body->addWidget(m_stateView);

    m_formArea = buildForm();
    m_body->addWidget(m_formArea);

    m_noServices = new QWidget;
    m_noServices->setObjectName(QStringLiteral("companion-demand-no-services"));
    auto *emptyColumn = new QVBoxLayout(m_noServices);
    emptyColumn->setContentsMargins(16, 16, 16, 16);
    auto *reload = new QPushButton(QStringLiteral("重新加载"));
    reload->setObjectName(QStringLiteral("companion-demand-reload"));
    reload->setAccessibleName(reload->text());
    styleCompanionButton(reload, CompanionButtonLook::Text);
    connect(reload, &QPushButton::clicked, this,
            [this] { m_container.invalidate(companionDirectDemandOptionsProvider); });
    emptyColumn->addWidget(new CompanionPanel(
        {textLine(QStringLiteral("当前没有开放的服务类型"), OrvatTextStyles::bodyMedium), reload}));
    emptyColumn->addStretch(1);
    m_body->addWidget(m_noServices);

    // Command errors come up as a dialog, not the frame's banner.
    m_scaffold = new CompanionScaffold(title(), m_body, {}, nullptr, CompanionErrorBanner::Hidden);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);

    // The repository ends its reads when it is disposed: keep it while the page lives.
    m_repositorySubscription =
        m_container.listen(companionRepositoryProvider, [](const auto &...) {});
    m_runnerSubscription = m_container.listen(companionCommandsProvider, [self](const auto &...) {
        if (self)
            self->runnerChanged();
    });
    // Revise takes its limits and rules from the booking and needs no options. Fire::Immediately
    // calls update() during this very call, so the subscription has to come after the scaffold is
    // built, as update() may attach the bottom bar to it.
    if (m_mode != CompanionDemandMode::Revise) {
        m_optionsSubscription = m_container.listen(
            companionDirectDemandOptionsProvider,
            [self](const auto &...) {
                if (self)
                    self->update();
            },
            Fire::Immediately);
        // Options may have changed since they were last read.
        QTimer::singleShot(
            0, this, [this] { m_container.invalidate(companionDirectDemandOptionsProvider); });
    }
    // Started from the event loop, after the constructor has returned. Until fillFrom() sets
    // m_source, update() keeps the state view up instead of the form. With the page as context
    // object, the timer is dropped if the page goes first.
    if (m_mode != CompanionDemandMode::New)
        QTimer::singleShot(0, this, [self] { spawn(loadSource(self), kTag); });
    // Revise has no options subscription to fire at once, so this call gives it its first state.
    update();
}

CompanionDirectDemandPage::~CompanionDirectDemandPage() = default;

QString CompanionDirectDemandPage::title() const
{
    switch (m_mode) {
    case CompanionDemandMode::Revise:
        return QStringLiteral("修改待匹配需求");
    case CompanionDemandMode::Republish:
        return QStringLiteral("重新发布需求");
    case CompanionDemandMode::New:
        break;
    }
    return QStringLiteral("发布服务需求");
}

bool CompanionDirectDemandPage::showsForm() const
{
    return m_body->currentWidget() == m_formArea;
}

bool CompanionDirectDemandPage::showsNoServices() const
{
    return m_body->currentWidget() == m_noServices;
}

// Registers each text input in m_fields under its CompanionDemandField; text(), setFieldText(),
// validateForm() and update() reach the inputs only through that map. A new field therefore needs
// an entry there and a case in fieldEnabled() and fieldError(). The returned area has no owner
// until the constructor adds it to m_body.
QWidget *CompanionDirectDemandPage::buildForm()
{
    using F = CompanionDemandField;
    auto addField = [this](F field, const QString &label, const QString &key, int maxLength,
                           Qt::InputMethodHints hints) {
        auto *input = new OrvatInputField(orvatInputDecoration(QString(), label));
        input->setObjectName(key);
        QLineEdit *edit = input->lineEdit();
        // QLineEdit applies this limit to text set from code too, so a longer value filled in from
        // a booking is cut to fit.
        edit->setMaxLength(maxLength);
        edit->setInputMethodHints(hints);
        // textEdited fires only for the user's own edits and marks the field as touched;
        // textChanged also fires for setText(), so prefilled values refresh the page without
        // raising error texts.
        connect(edit, &QLineEdit::textEdited, this, [this, field] { textEdited(field); });
        connect(edit, &QLineEdit::textChanged, this, [this] { update(); });
        m_fields.insert(field, input);
        return input;
    };

    auto *serviceRow = new PickRow(QStringLiteral("服务类型"));
    serviceRow->setObjectName(QStringLiteral("companion-demand-service"));
    connect(serviceRow, &QPushButton::clicked, this, [this] { spawn(pickService(this), kTag); });
    m_serviceRow = serviceRow;
    auto *panelService = new CompanionPanel;
    panelService->addFullWidthChild(serviceRow);
    panelService->addFullWidthChild(addField(F::Location, QStringLiteral("服务地点"),
                                             QStringLiteral("companion-demand-location"), 160,
                                             Qt::ImhNone));
    // Nine digits at most, so the largest entry is 999999999, which still fits a signed 32-bit
    // integer. The two head counts use the same limit.
    panelService->addFullWidthChild(addField(F::Duration, QStringLiteral("服务时长（分钟）"),
                                             QStringLiteral("companion-demand-duration"), 9,
                                             Qt::ImhDigitsOnly));
    panelService->addFullWidthChild(addField(F::Offer, QStringLiteral("我的报价（元）"),
                                             QStringLiteral("companion-demand-offer"), 20,
                                             Qt::ImhFormattedNumbersOnly));
    panelService->addFullWidthChild(
        textLine(QStringLiteral("报价全额计入工作人员报酬，平台暂不抽成；确认人员后再付款。"),
                 OrvatTextStyles::bodySmall));

    auto *dateRow = new PickRow(QStringLiteral("出行日期"));
    dateRow->setObjectName(QStringLiteral("companion-demand-date"));
    connect(dateRow, &QPushButton::clicked, this, [this] { spawn(pickDate(this), kTag); });
    m_dateRow = dateRow;
    m_dateError = textLine(QStringLiteral("请选择有效的出行日期"),
                           OrvatTextStyles::bodySmall.withColor(OrvatColors::error));
    m_dateError->setObjectName(QStringLiteral("companion-demand-date-error"));
    auto *panelDate = new CompanionPanel;
    panelDate->addFullWidthChild(dateRow);
    panelDate->addFullWidthChild(m_dateError);

    auto *panelPeople = new CompanionPanel;
    panelPeople->addFullWidthChild(addField(F::Adults, QStringLiteral("成人（位）"),
                                            QStringLiteral("companion-demand-adults"), 9,
                                            Qt::ImhDigitsOnly));
    panelPeople->addFullWidthChild(addField(F::Children, QStringLiteral("儿童（位）"),
                                            QStringLiteral("companion-demand-children"), 9,
                                            Qt::ImhDigitsOnly));
    panelPeople->addFullWidthChild(
        textLine(QStringLiteral("儿童需成年监护人全程同行"), OrvatTextStyles::bodySmall));

    auto *notesEdit = new QPlainTextEdit;
    notesEdit->setTabChangesFocus(true);
    notesEdit->setFixedHeight(QFontMetrics(notesEdit->font()).lineSpacing() * 3 + 16);
    auto *notes = new OrvatInputField(
        notesEdit,
        orvatInputDecoration(QString(), QStringLiteral("需求备注（勿填证件及儿童身份信息）")));
    notes->setObjectName(QStringLiteral("companion-demand-notes"));
    connect(notesEdit, &QPlainTextEdit::textChanged, this, [this, notesEdit] {
        // QPlainTextEdit has no length limit of its own, so the excess is cut here: pasting 1200
        // units into an empty box leaves the first 1000. The blocker stops setPlainText() from
        // re-entering this handler, and the cursor is moved because setPlainText() puts it back at
        // the start.
        if (notesEdit->toPlainText().size() > kMaxNotes) {
            const QSignalBlocker block(notesEdit);
            notesEdit->setPlainText(notesEdit->toPlainText().left(kMaxNotes));
            notesEdit->moveCursor(QTextCursor::End);
        }
        update();
    });
    m_fields.insert(F::Notes, notes);
    auto *panelContact = new CompanionPanel;
    panelContact->addFullWidthChild(notes);
    panelContact->addFullWidthChild(addField(F::ContactName, QStringLiteral("联系姓名"),
                                             QStringLiteral("companion-demand-contact-name"), 50,
                                             Qt::ImhNone));
    panelContact->addFullWidthChild(addField(F::ContactPhone, QStringLiteral("联系手机"),
                                             QStringLiteral("companion-demand-contact-phone"), 20,
                                             Qt::ImhDialableCharactersOnly));
    panelContact->addFullWidthChild(
        textLine(QStringLiteral("代订需要在订单中另行邀请成年现场联系人确认授权。"),
                 OrvatTextStyles::bodySmall));

    m_rules = textLine(QString(), OrvatTextStyles::bodyMedium);
    m_rules->setObjectName(QStringLiteral("companion-demand-rules"));
    const QString agreementText = QStringLiteral(
        "我已成年，已阅读服务及退改规则；如需代订，将另行邀请成年现场联系人接受授权");
    m_agreement = new QCheckBox;
    m_agreement->setObjectName(QStringLiteral("companion-demand-agreement"));
    m_agreement->setAccessibleName(agreementText);
    connect(m_agreement, &QCheckBox::toggled, this, [this] { update(); });
    auto *agreementRow = new QWidget;
    auto *agreementLayout = new QHBoxLayout(agreementRow);
    agreementLayout->setContentsMargins(0, 4, 0, 4);
    agreementLayout->addWidget(m_agreement, 0, Qt::AlignTop);
    agreementLayout->addWidget(new AgreementText(agreementText, m_agreement), 1);
    auto *panelRules =
        new CompanionPanel({new CompanionSectionTitle(QStringLiteral("服务与取消规则"))});
    panelRules->addFullWidthChild(m_rules);
    panelRules->addFullWidthChild(agreementRow);

    auto *column = new QWidget;
    column->setMaximumWidth(kMaxWidth);
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(16, 12, 16, 24);
    columnLayout->setSpacing(16);
    for (QWidget *panel :
         {static_cast<QWidget *>(panelService), static_cast<QWidget *>(panelDate),
          static_cast<QWidget *>(panelPeople), static_cast<QWidget *>(panelContact),
          static_cast<QWidget *>(panelRules)})
        columnLayout->addWidget(panel);
    columnLayout->addStretch(1);
    auto *area = new QScrollArea;
    area->setObjectName(QStringLiteral("companion-demand-form"));
    centreColumnIn(area, column);

    // These writes fire textChanged and so run update(). They come last because update() uses both
    // rows, the date error, the rules label and the agreement box, all of which must exist by
    // then.
    setFieldText(F::Adults, QStringLiteral("1"));
    setFieldText(F::Children, QStringLiteral("0"));
    return area;
}

// m_submit doubles as the sign that the bar exists. Both pointers lead into the bar, so they are
// cleared along with it. With no bar to remove, the hidden case must leave m_scaffold alone, since
// update() first runs from buildForm(), before the scaffold is made.
void CompanionDirectDemandPage::rebuildBottom(bool shown)
{
    if (!shown) {
        if (m_submit) {
            m_scaffold->setBottom(nullptr);
            m_submit = nullptr;
            m_amount = nullptr;
        }
        return;
    }
    // An existing bar is kept, since update() comes through here on each pass; it fills in the
    // amount and the label afterwards.
    if (m_submit)
        return;
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("companion-demand-bar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 10, 16, 10);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *caption = new QHBoxLayout;
    caption->addWidget(textLine(QStringLiteral("我的报价"), OrvatTextStyles::bodySmall));
    m_amount = textLine(QString(), OrvatTextStyles::titleMedium.withWeight(700));
    m_amount->setObjectName(QStringLiteral("companion-demand-amount"));
    m_amount->setWordWrap(false);
    caption->addWidget(m_amount);
    caption->addStretch(1);
    texts->addLayout(caption);
    texts->addWidget(textLine(QStringLiteral("确认人员后再支付"), OrvatTextStyles::bodySmall));
    row->addLayout(texts, 1);
    m_submit = new QPushButton;
    m_submit->setObjectName(QStringLiteral("companion-demand-submit"));
    m_submit->setMinimumHeight(40);
    styleCompanionButton(m_submit, CompanionButtonLook::Filled);
    connect(m_submit, &QPushButton::clicked, this, [this] { spawn(submit(this), kTag); });
    row->addWidget(m_submit);
    m_scaffold->setBottom(bar);
}

// Time rules read this UTC clock from the container instead of the system clock, so replacing the
// provider shifts them all together.
QDateTime CompanionDirectDemandPage::now() const
{
    return m_container.read(clockProvider)->nowUtc();
}

bool CompanionDirectDemandPage::busy() const
{
    return companionRunnerBusy(m_container);
}

// While a send is unsettled the snapshot taken with it is returned, so a reload of the options
// cannot change the rules, labels or limits under it. Otherwise it is the last set that loaded,
// which a later failed reload does not clear. Null means none has loaded yet. The pointer leads
// into a member that update() overwrites, so don't keep it across a co_await.
const CompanionDirectDemandOptions *CompanionDirectDemandPage::options() const
{
    if (m_pending && m_snapshot)
        return &*m_snapshot;
    return m_loadedOptions ? &*m_loadedOptions : nullptr;
}

// The notes sit in a QPlainTextEdit and the other fields in a QLineEdit, hence the cast. The field
// must already be in m_fields: value() yields null for a missing key, and the pointer is used
// unchecked.
QString CompanionDirectDemandPage::text(CompanionDemandField field) const
{
    OrvatInputField *input = m_fields.value(field);
    if (auto *edit = qobject_cast<QPlainTextEdit *>(input->editor()))
        return edit->toPlainText();
    return input->lineEdit()->text();
}

// Does not mark the field as touched, so a value set here shows no error until the user edits it
// or submits. The notes are cut here because setPlainText() takes text of any length.
void CompanionDirectDemandPage::setFieldText(CompanionDemandField field, const QString &value)
{
    OrvatInputField *input = m_fields.value(field);
    if (auto *edit = qobject_cast<QPlainTextEdit *>(input->editor()))
        edit->setPlainText(value.left(kMaxNotes));
    else
        input->lineEdit()->setText(value);
}

// Gathers the raw texts that take part in pricing. Contact details and notes are left out;
// submit() adds them to the booking body itself.
CompanionDirectDemandInput CompanionDirectDemandPage::input() const
{
    using F = CompanionDemandField;
    CompanionDirectDemandInput values;
    values.serviceType = m_serviceType;
    values.locationName = text(F::Location);
    values.durationText = text(F::Duration);
    values.adultsText = text(F::Adults);
    values.childrenText = text(F::Children);
    values.offerText = text(F::Offer);
    values.startAt = m_start;
    return values;
}

// Serves twice: formComplete() asks whether there is a body, and submit() sends that body for the
// quote. Empty means there is nothing to price yet: a revision, options not loaded, a republish
// whose source is still missing, or input that CompanionDirectDemandInput turns down.
std::optional<OrderedJson> CompanionDirectDemandPage::pricingBody() const
{
    const CompanionDirectDemandOptions *shown = options();
    if (m_mode == CompanionDemandMode::Revise || !shown ||
        (m_mode == CompanionDemandMode::Republish && !m_source))
        return std::nullopt;
    return input().pricingBody(*shown, now());
}

// Uses the limits stored in the booking, since Revise loads no options. With maxAdults at 4, the
// texts 1 and 4 pass while 0, 5 and text that is no whole number fail. A missing source or start
// fails before either is dereferenced.
bool CompanionDirectDemandPage::revisionValid() const
{
    if (!m_source || !m_start || !companionDirectDemandTimeAllowed(*m_start, now()))
        return false;
    const auto adults = companionWholeNumber(text(CompanionDemandField::Adults));
    const auto children = companionWholeNumber(text(CompanionDemandField::Children));
    return adults && *adults >= 1 && *adults <= m_source->maxAdults && children &&
           *children <= m_source->maxChildren;
}

// Enables the submit button, but does not look at the contact name or phone. For a new demand
// these can still be wrong when the button is live; validateForm() catches them on submit.
bool CompanionDirectDemandPage::formComplete() const
{
    return m_mode == CompanionDemandMode::Revise ? revisionValid() : pricingBody().has_value();
}

// The locks follow what submit() sends. A revision carries the date, head counts and notes, so
// place, duration, offer and contact are locked. A republish is quoted again but sends no notes or
// contact, so those three are locked. While the runner is busy every field is.
bool CompanionDirectDemandPage::fieldEnabled(CompanionDemandField field) const
{
    using F = CompanionDemandField;
    if (busy())
        return false;
    const bool revise = m_mode == CompanionDemandMode::Revise;
    const bool republish = m_mode == CompanionDemandMode::Republish;
    switch (field) {
    case F::Location:
    case F::Duration:
    case F::Offer:
        return !revise;
    case F::Notes:
        return !republish;
    case F::ContactName:
    case F::ContactPhone:
        return !revise && !republish;
    case F::Adults:
    case F::Children:
        return true;
    }
    return true;
}

// An empty string means the field is fine. The result ignores whether the field was touched;
// update() decides if it is shown. Without loaded options the range checks outside Revise report
// nothing, since there are no limits to compare with.
QString CompanionDirectDemandPage::fieldError(CompanionDemandField field) const
{
    using F = CompanionDemandField;
    const bool revise = m_mode == CompanionDemandMode::Revise;
    const CompanionDirectDemandOptions *shown = options();
    const QString value = text(field);
    // Both ends are included: ranged(1, 4) accepts 1 and 4, and returns the message for 5, for an
    // empty field and for text that is no whole number.
    auto ranged = [&value](qint64 min, qint64 max) {
        const auto number = companionWholeNumber(value);
        return number && *number >= min && *number <= max ? QString() : rangeError(min, max);
    };
    switch (field) {
    case F::Location:
        return value.trimmed().isEmpty() ? QStringLiteral("请填写服务地点") : QString();
    case F::Duration:
        // A revision cannot change the duration, so both ends are the booking's own value: a
        // 90-minute booking accepts 90 alone.
        if (revise && m_source)
            return ranged(m_source->durationMinutes, m_source->durationMinutes);
        return shown ? ranged(shown->minDurationMinutes, shown->maxDurationMinutes) : QString();
    case F::Offer:
        return companionOfferMinor(value)
                   ? QString()
                   : QStringLiteral("请输入 0.01 至 1000000 元，最多两位小数");
    case F::Adults:
        if (revise && m_source)
            return ranged(1, m_source->maxAdults);
        return shown ? ranged(1, shown->maxAdults) : QString();
    case F::Children:
        if (revise && m_source)
            return ranged(0, m_source->maxChildren);
        return shown ? ranged(0, shown->maxChildren) : QString();
    case F::Notes:
        return {};
    case F::ContactName:
        return value.trimmed().isEmpty() ? QStringLiteral("请填写联系姓名") : QString();
    case F::ContactPhone:
        // Trimmed in the same way as submit() does before sending, so the value checked is the
        // value sent.
        return phonePattern().match(value.trimmed()).hasMatch()
                   ? QString()
                   : QStringLiteral("请填写有效手机号");
    }
    return {};
}

// Goes through all the fields instead of stopping at the first failure, so each unlocked one
// becomes touched and the closing update() shows all errors together. Service and date are not in
// m_fields and are not checked here; submit() follows with revisionValid() or pricingBody().
bool CompanionDirectDemandPage::validateForm()
{
    bool valid = true;
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
        // A field the mode locks is not the user's to mend.
        const CompanionDemandField field = it.key();
        // Repeats the mode locks of fieldEnabled() without its busy test. The two lists must stay
        // in step, or a locked field could block submission with an error the user cannot correct.
        const bool locked =
            (m_mode == CompanionDemandMode::Revise &&
             (field == CompanionDemandField::Location || field == CompanionDemandField::Duration ||
              field == CompanionDemandField::Offer || field == CompanionDemandField::ContactName ||
              field == CompanionDemandField::ContactPhone)) ||
            (m_mode == CompanionDemandMode::Republish &&
             (field == CompanionDemandField::Notes || field == CompanionDemandField::ContactName ||
              field == CompanionDemandField::ContactPhone));
        if (locked)
            continue;
        m_touched.insert(field);
        if (!fieldError(field).isEmpty())
            valid = false;
    }
    update();
    return valid;
}

void CompanionDirectDemandPage::textEdited(CompanionDemandField field)
{
    m_touched.insert(field);
    update();
}

bool CompanionDirectDemandPage::bottomShown() const
{
    return showsForm();
}

// m_source is set first because the setters fire textChanged, and update() shows the state view as
// long as a Revise or Republish page has no source. A setter that writes the text already there
// fires nothing, so loadSource() still calls update() afterwards.
void CompanionDirectDemandPage::fillFrom(const CompanionBooking &booking)
{
    using F = CompanionDemandField;
    m_source = booking;
    m_serviceType = booking.serviceType;
    setFieldText(F::Location, booking.locationName);
    setFieldText(F::Duration, QString::number(booking.durationMinutes));
    setFieldText(F::Offer, yuanText(booking.totalMinor));
    setFieldText(F::Adults, QString::number(booking.adults));
    setFieldText(F::Children, QString::number(booking.children));
    m_start = booking.startAt;
    setFieldText(F::ContactName, booking.contactName);
    setFieldText(F::ContactPhone, booking.contactPhone);
    setFieldText(F::Notes, booking.notes);
}

// Brings all widgets in line with the members and is meant to be called after any change.
// m_updating turns away the nested calls that come when the prefill below writes a field; the
// running pass continues with the new values. The name hides QWidget::update(), so asking for a
// repaint needs the qualified call.
void CompanionDirectDemandPage::update()
{
    if (m_updating)
        return;
    m_updating = true;
    const bool revise = m_mode == CompanionDemandMode::Revise;

    std::exception_ptr optionsError;
    // A loaded value replaces m_loadedOptions. An error is noted only once loading has ended, and
    // is shown further down only if no earlier options are there to keep the form going.
    if (!revise) {
        const auto value = m_container.read(companionDirectDemandOptionsProvider);
        if (const auto *loaded = value.valueOrNull())
            m_loadedOptions = *loaded;
        else if (value.hasError() && !value.isLoading())
            optionsError = value.error();
    }
    const CompanionDirectDemandOptions *shown = options();

    // Runs once, with the first options that arrive. A single open service is chosen together with
    // its location; with two or more the choice is left to the user. The flag is set in either
    // case, so a later reload that leaves one service cannot overwrite what was typed.
    if (m_mode == CompanionDemandMode::New && !m_prefillDone && shown) {
        m_prefillDone = true;
        if (shown->services.items.size() == 1) {
            const CompanionDirectDemandService &only = shown->services.items.first();
            m_serviceType = only.serviceType;
            setFieldText(CompanionDemandField::Location, only.locationName);
        }
    }
    // Consent belongs to the terms on screen: when the version or the rules text changes, the tick
    // is taken back. The version is plain digits, so the first colon always separates it from the
    // rules, as in "3:" followed by the text. An unsettled send skips this, because its snapshot
    // stands.
    if (!revise && !m_pending && shown) {
        const QString key = QString::number(shown->termsVersion) + QLatin1Char(':') + shown->rules;
        if (m_termsKey != key) {
            const QSignalBlocker block(m_agreement);
            m_agreement->setChecked(false);
        }
        m_termsKey = key;
    }

    // The order matters. Revise and Republish need their booking first, then New and Republish
    // need options, then at least one open service. Revise may reach the end with shown still
    // null, which is why the test on the services is guarded by !revise.
    if (m_mode != CompanionDemandMode::New && !m_source) {
        if (const std::exception_ptr error = companionRunnerError(m_container))
            m_stateView->showError(error);
        else
            m_stateView->showLoading();
        m_body->setCurrentWidget(m_stateView);
    } else if (!revise && !shown) {
        if (optionsError)
            m_stateView->showError(optionsError);
        else
            m_stateView->showLoading();
        m_body->setCurrentWidget(m_stateView);
    } else if (!revise && shown->services.items.isEmpty()) {
        m_body->setCurrentWidget(m_noServices);
    } else {
        m_body->setCurrentWidget(m_formArea);
    }

    const bool isBusy = busy();
    // The service row.
    auto *serviceRow = static_cast<PickRow *>(m_serviceRow);
    // Revise shows the booking's own title. The other modes look the label up by m_serviceType, so
    // a republished service that is no longer offered finds no label and the row falls back to the
    // prompt.
    QString serviceLabel;
    if (revise) {
        serviceLabel = m_source ? m_source->productTitle : QString();
    } else if (shown) {
        for (const auto &service : shown->services.items)
            if (service.serviceType == m_serviceType)
                serviceLabel = service.serviceLabel;
    }
    serviceRow->setValue(serviceLabel.isEmpty() ? QStringLiteral("请选择服务类型") : serviceLabel);
    serviceRow->setEnabled(!revise && !isBusy);

    auto *dateRow = static_cast<PickRow *>(m_dateRow);
    if (m_start) {
        const QDate day = CompanionBookingWindow::day(*m_start);
        dateRow->setValue(
            QStringLiteral("%1年%2月%3日").arg(day.year()).arg(day.month()).arg(day.day()));
    } else {
        dateRow->setValue(QStringLiteral("请选择日期"));
    }
    dateRow->setEnabled(!isBusy);
    // Appears only for a start that has already passed; with no date chosen the row's prompt is
    // enough. The rule in companionDirectDemandTimeAllowed() is applied separately by
    // chooseDate(), revisionValid() and submit().
    m_dateError->setVisible(m_start && *m_start <= now());

    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
        const bool enabled = fieldEnabled(it.key());
        it.value()->setEnabled(enabled);
        it.value()->setErrorText(m_touched.contains(it.key()) ? fieldError(it.key()) : QString());
    }

    const QString rules =
        revise ? (m_source ? m_source->rules : QString()) : (shown ? shown->rules : QString());
    m_rules->setText(rules);
    m_rules->setAccessibleName(rules);
    m_agreement->setEnabled(!isBusy);

    // Has to follow the page switch, because bottomShown() reads the current page of m_body, and
    // to precede the lines below, because it creates or clears m_submit and m_amount.
    rebuildBottom(bottomShown());
    if (m_submit) {
        if (revise) {
            m_amount->setText(m_source ? companionMoney(m_source->payableMinor) : QString());
        } else {
            // Shows the offer as it is typed, with a placeholder while the text does not parse as
            // an amount. Revise shows the booking's payable sum instead, as its offer is locked.
            const auto offer = companionOfferMinor(text(CompanionDemandField::Offer));
            m_amount->setText(offer ? companionMoney(*offer) : QStringLiteral("待报价"));
        }
        m_amount->setAccessibleName(QStringLiteral("我的报价 ") + m_amount->text());
        QString label;
        if (m_pending)
            label = QStringLiteral("核对发布结果");
        else if (revise)
            label = QStringLiteral("确认并更新需求");
        else if (m_mode == CompanionDemandMode::Republish)
            label = QStringLiteral("确认报价并重新发布");
        else
            label = QStringLiteral("确认报价并发布需求");
        m_submit->setText(label);
        m_submit->setAccessibleName(label);
        // An unsettled send can be repeated whatever the form or the tick says, since the stored
        // body is what goes out.
        m_submit->setEnabled(!isBusy &&
                             (m_pending || (formComplete() && m_agreement->isChecked())));
    }
    m_updating = false;
}

// Lets one error dialog open at a time: m_errorDialogShown stays set until showCommandError() has
// been answered, so repeated runner changes with the same error do not stack dialogs. The zero
// timer opens the dialog outside the listener callback.
void CompanionDirectDemandPage::runnerChanged()
{
    const std::exception_ptr error = companionRunnerError(m_container);
    if (error && !m_errorDialogShown) {
        m_errorDialogShown = true;
        QPointer<CompanionDirectDemandPage> self(this);
        QTimer::singleShot(0, this, [self, error] {
            if (self)
                spawn(showCommandError(self, error), kTag);
        });
    }
    update();
}

// exception_ptr values compare equal when they refer to the same exception object, so only the
// error that was shown is dismissed. One that arrived meanwhile stays in the runner, and with the
// flag already down the next runner change can raise it.
QCoro::Task<> CompanionDirectDemandPage::showCommandError(QPointer<CompanionDirectDemandPage> self,
                                                          std::exception_ptr error)
{
    co_await alert(self, companionErrorText(error));
    if (!self)
        co_return;
    self->m_errorDialogShown = false;
    if (companionRunnerError(self->m_container) == error)
        dismissCompanionRunnerError(self->m_container);
}

// Finishes when the dialog is closed. The page may have been destroyed by then, so callers must
// test self again before using it.
QCoro::Task<> CompanionDirectDemandPage::alert(QPointer<CompanionDirectDemandPage> self,
                                               QString message)
{
    if (!self)
        co_return;
    auto *dialog = new OrvatAlertDialog(QStringLiteral("操作未完成"), message);
    dialog->addAction(QStringLiteral("知道了"));
    co_await showOrvatDialog(self.data(), dialog);
}

// The guard is set up on show rather than in the constructor, where the page may not yet sit under
// a router. If none is found, or the guard is not accepted, the flag stays false and the next show
// event tries again.
void CompanionDirectDemandPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_guardInstalled)
        return;
    if (Router *router = Router::of(this)) {
        QPointer<CompanionDirectDemandPage> self(this);
        m_guardInstalled = router->setLeaveGuard(this, [self] { return guardLeave(self); });
    }
}

// True lets the navigation go on. It is refused while m_pending is set, because the stored body
// would be lost with the page and the demand might then be published twice. Revisions never set
// m_pending and can be left freely.
QCoro::Task<bool> CompanionDirectDemandPage::guardLeave(QPointer<CompanionDirectDemandPage> self)
{
    if (!self || !self->m_pending)
        co_return true;
    co_await alert(self, QStringLiteral("发布结果尚未确认，请先核对发布结果，避免重复发单"));
    co_return false;
}

// Fetches the booking that Revise or Republish starts from. On failure m_source stays empty, so
// update() keeps the form hidden, while the error itself arrives through runnerChanged().
QCoro::Task<> CompanionDirectDemandPage::loadSource(QPointer<CompanionDirectDemandPage> self)
{
    if (!self)
        co_return;
    ProviderContainer *container = &self->m_container;
    const QString id = !self->m_bookingId.isEmpty() ? self->m_bookingId : self->m_requoteBookingId;
    OrderedJson key = OrderedJson::object();
    key["id"] = id.toStdString();
    std::function<QCoro::Task<CompanionBooking>(QString)> run =
        std::bind(readRun, container->read(companionRepositoryProvider), id, std::placeholders::_1);
    auto pending =
        runner(*container).execute(QStringLiteral("read-direct-demand"), key, std::move(run));
    const std::optional<CompanionBooking> booking = co_await std::move(pending);
    if (!self)
        co_return;
    if (booking)
        self->fillFrom(*booking);
    self->update();
}

// m_picking is shared with pickDate(), so a second click, or a click on the other row, cannot open
// another picker on top. The choices are copied before the wait and shown is not used after it;
// chooseService() looks the answer up again in case the options have changed.
QCoro::Task<> CompanionDirectDemandPage::pickService(QPointer<CompanionDirectDemandPage> self)
{
    if (!self || self->m_mode == CompanionDemandMode::Revise || self->busy() || self->m_picking)
        co_return;
    const CompanionDirectDemandOptions *shown = self->options();
    if (!shown)
        co_return;
    std::vector<OrvatChoice<QString>> choices;
    for (const auto &service : shown->services.items)
        choices.push_back({service.serviceType, service.serviceLabel});
    std::optional<QString> selected;
    if (!self->m_serviceType.isEmpty())
        selected = self->m_serviceType;
    self->m_picking = true;
    auto sheet = showOrvatChoiceSheet<QString>(self.data(), QStringLiteral("选择服务类型"),
                                               std::move(choices), selected);
    const std::optional<QString> chosen = co_await std::move(sheet);
    if (!self)
        co_return;
    self->m_picking = false;
    if (chosen)
        self->chooseService(*chosen);
}

// Choosing the same service again returns early and keeps a location the user has typed; another
// service replaces it with its own. A type that is no longer among the options changes nothing.
void CompanionDirectDemandPage::chooseService(const QString &serviceType)
{
    const CompanionDirectDemandOptions *shown = options();
    if (m_mode == CompanionDemandMode::Revise || !shown || serviceType == m_serviceType)
        return;
    for (const auto &service : shown->services.items) {
        if (service.serviceType != serviceType)
            continue;
        m_serviceType = serviceType;
        setFieldText(CompanionDemandField::Location, service.locationName);
        update();
        return;
    }
}

QCoro::Task<> CompanionDirectDemandPage::pickDate(QPointer<CompanionDirectDemandPage> self)
{
    if (!self || self->busy() || self->m_picking)
        co_return;
    const QDateTime current = self->now();
    const QDate first =
        CompanionBookingWindow::day(companionDirectDemandEarliestDateStart(current));
    // Opens on the current date, moved forward if that is no longer bookable: with a stored date
    // on the 3rd and the earliest day on the 5th, the picker starts on the 5th.
    QDate initial = self->m_start ? CompanionBookingWindow::day(*self->m_start) : first;
    if (initial < first)
        initial = first;
    self->m_picking = true;
    auto picker = showOrvatDatePicker(self.data(), initial, first, QDate(9999, 12, 31),
                                      QLocale(QLocale::Chinese, QLocale::China));
    const std::optional<QDate> chosen = co_await std::move(picker);
    if (!self)
        co_return;
    self->m_picking = false;
    if (chosen)
        self->chooseDate(*chosen);
}

// The clock is read again, since time passes while the picker is open. A day that no longer
// qualifies clears m_start instead of keeping the previous date, so the row returns to its prompt
// and the user has to choose again.
void CompanionDirectDemandPage::chooseDate(QDate date)
{
    const QDateTime start = companionDirectDemandDateStart(date);
    if (companionDirectDemandTimeAllowed(start, now()))
        m_start = start;
    else
        m_start.reset();
    update();
}

// Goes into the operation name in writeDemand(), which builds the request path separately with
// CompanionPath. A change to either route has to be made in both places.
QString CompanionDirectDemandPage::writePath() const
{
    switch (m_mode) {
    case CompanionDemandMode::Revise:
        return QStringLiteral("/bookings/") + m_bookingId + QStringLiteral("/revise");
    case CompanionDemandMode::Republish:
        return QStringLiteral("/bookings/") + m_requoteBookingId + QStringLiteral("/requote");
    case CompanionDemandMode::New:
        break;
    }
    return QStringLiteral("/bookings");
}

// Does nothing while another command runs. Conditions tested before the quote are not all taken
// for granted afterwards: its expiry and the start date are checked against a fresh clock once it
// has arrived.
QCoro::Task<> CompanionDirectDemandPage::submit(QPointer<CompanionDirectDemandPage> self)
{
    if (!self || self->busy())
        co_return;
    // The body is copied into writeDemand()'s parameter, so that coroutine can clear m_pending
    // while still using its own copy. Nothing is read from the form and no new quote is taken.
    if (self->m_pending) {
        co_await writeDemand(self, *self->m_pending);
        co_return;
    }
    // Evaluated before the agreement test, so the field errors are marked and shown whichever of
    // the two fails.
    const bool valid = self->validateForm();
    if (!self->m_agreement->isChecked() || !valid)
        co_return;
    const CompanionDemandMode mode = self->m_mode;
    const bool revise = mode == CompanionDemandMode::Revise;
    std::optional<OrderedJson> pricing;
    if (revise) {
        if (!self->revisionValid())
            co_return;
    } else {
        pricing = self->pricingBody();
        if (!pricing)
            co_return;
    }
    ProviderContainer *container = &self->m_container;

    std::optional<CompanionQuote> quote;
    if (!revise) {
        // writeDemand() makes the same choice, so a quote and the booking that uses it go through
        // the same API version.
        const CompanionApi api =
            mode == CompanionDemandMode::New ? CompanionApi::V2 : CompanionApi::V1;
        std::function<QCoro::Task<CompanionQuote>(QString)> run =
            std::bind(quoteRun, container->read(companionRepositoryProvider), *pricing, api,
                      std::placeholders::_1);
        auto pending =
            runner(*container)
                .execute(QStringLiteral("direct-demand-quote"), *pricing, std::move(run));
        quote = co_await std::move(pending);
        // Without a quote nothing has been stored or sent for publishing, so the user can simply
        // submit again; the runner holds the error for the dialog.
        if (!self || !quote)
            co_return;
        if (quote->isExpiredAt(self->now())) {
            co_await alert(self, QStringLiteral("报价已过期，请重新提交"));
            co_return;
        }
    }
    // The wait for the quote may have used up the notice the date needs. This also ensures that
    // m_start holds a value before it is dereferenced below.
    if (!self->m_start || !companionDirectDemandTimeAllowed(*self->m_start, self->now())) {
        co_await alert(self, QStringLiteral("出行日期已不满足提前预约要求，请重新选择"));
        co_return;
    }

    using F = CompanionDemandField;
    OrderedJson body = OrderedJson::object();
    if (revise) {
        body["expected_version"] = self->m_source->version;
        body["start_at"] = companionDirectDemandInstantText(*self->m_start).toStdString();
        // revisionValid() has just parsed both counts and a revision waits for nothing in between,
        // so the fallback of 0 is not reached here.
        body["adults"] = companionWholeNumber(self->text(F::Adults)).value_or(0);
        body["children"] = companionWholeNumber(self->text(F::Children)).value_or(0);
        body["notes"] = self->text(F::Notes).trimmed().toStdString();
    } else {
        // The quote id stands for the priced details, so service, place, date, duration, head
        // counts and offer are not repeated in the body.
        body["quote_id"] = quote->id.toStdString();
        if (mode == CompanionDemandMode::Republish) {
            body["expected_version"] = self->m_source->version;
        } else {
            body["contact_name"] = self->text(F::ContactName).trimmed().toStdString();
            body["contact_phone"] = self->text(F::ContactPhone).trimmed().toStdString();
            body["notes"] = self->text(F::Notes).trimmed().toStdString();
        }
        // Kept exactly as sent, so a resend carries the same key.
        self->m_pending = std::make_shared<const OrderedJson>(body);
        // m_pending is already set but m_snapshot is still empty, so options() returns the loaded
        // set here. It cannot be null, as pricingBody() would have given nothing without it.
        self->m_snapshot = *self->options();
        self->update();
    }
    co_await writeDemand(self, body);
}

// Sends a first attempt and a resend alike. The body comes in by value, so it does not depend on
// m_pending, which is cleared before this coroutine ends unless the outcome stays unknown.
QCoro::Task<> CompanionDirectDemandPage::writeDemand(QPointer<CompanionDirectDemandPage> self,
                                                     OrderedJson body)
{
    if (!self)
        co_return;
    ProviderContainer *container = &self->m_container;
    const CompanionDemandMode mode = self->m_mode;
    CompanionPath path("/bookings");
    if (mode == CompanionDemandMode::Revise)
        path.id(self->m_bookingId).then(QStringLiteral("/revise"));
    else if (mode == CompanionDemandMode::Republish)
        path.id(self->m_requoteBookingId).then(QStringLiteral("/requote"));
    const CompanionApi api = mode == CompanionDemandMode::New ? CompanionApi::V2 : CompanionApi::V1;
    // Holds mode and booking id, so commands on different bookings have different names: revising
    // id b7 gives "direct-demand-/bookings/b7/revise". A resend repeats both name and body.
    const QString operation = QStringLiteral("direct-demand-") + self->writePath();
    const QString sourceId =
        !self->m_bookingId.isEmpty() ? self->m_bookingId : self->m_requoteBookingId;

    std::function<QCoro::Task<CompanionBooking>(QString)> run =
        std::bind(writeRun, container->read(companionRepositoryProvider), path, body, api,
                  std::placeholders::_1);
    auto pending = runner(*container).execute(operation, body, std::move(run));
    const std::optional<CompanionBooking> booking = co_await std::move(pending);
    if (!self)
        co_return;
    if (!booking) {
        const std::exception_ptr error = companionRunnerError(*container);
        // The stored body survives only if the runner has an error whose outcome is unknown, since
        // the demand may then exist already and must be resent as it was. After any other failure
        // it is dropped, and the next submit starts again from the form with a new quote.
        if (!self->m_pending || !error || !companionCommandOutcomeUnknown(error)) {
            self->m_pending.reset();
            self->m_snapshot.reset();
        }
        self->update();
        co_return;
    }
    // Must come before the route change at the end: with m_pending still set, guardLeave() would
    // refuse to leave the page.
    self->m_pending.reset();
    self->m_snapshot.reset();
    container->invalidate(companionBookingsProvider);
    container->invalidate(companionFilteredBookingsProvider);
    container->invalidate(companionBookingProvider(booking->id));
    // The reply may carry a different id from the booking the form started from, so the source's
    // cached entry is invalidated as well.
    if (!sourceId.isEmpty())
        container->invalidate(companionBookingProvider(sourceId));
    self->update();
    // Comes last because replacing the route can destroy this page; nothing after it may use self.
    if (Router *router = Router::of(self.data()))
        router->replace(AppRoutes::companionBookingPath(booking->id));
}

} // namespace orvat
