/*
 * Builds the three pieces of the workbench page: the panel of an approved person, the application
 * form and the status panel shown before approval. Data comes in through setters and constructor
 * arguments, and user actions leave only through the callbacks given at construction, so nothing
 * here sends a request or changes the page itself. The profile panel keeps a copy of its last
 * profile because the introduction is cut again at each resize. The form keeps its texts in the
 * editors and reports edits outward, so the owner can fill a new form with them. Field order and
 * cell order tie separate pieces of this code together by index.
 */
#include "companion_provider_parts.h"

#include "app/components/common/input/orvat_input_field.h"
#include "app/components/companion/companion_async.h"
#include "app/components/companion/companion_badge.h"
#include "app/components/companion/companion_button_look.h"
#include "app/components/companion/companion_panel.h"
#include "app/components/friend/friend_avatar.h"
#include "app/components/mine/mine_card_divider.h"
#include "app/components/mine/mine_compact_switch.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/routes/app_routes.h"
#include "app/models/companion/companion_display.h"
#include "app/models/companion/companion_labels.h"
#include "app/models/companion/companion_provider_display.h"
#include "companion_provider_widgets.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QResizeEvent>

namespace orvat {

namespace {

// A round badge with a person drawn in it: the status panel's large icon
// and the avatar of a profile without a picture.
class PersonMark : public QWidget
{
public:
    PersonMark(int size, QColor color)
        : m_color(color)
    {
        // The size is fixed because every proportion in paintEvent is derived from the width.
        // Mouse events pass through to whatever lies beneath.
        setFixedSize(size, size);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    // All shapes scale with the width. At 64 pixels the head is a circle of radius 9.6 around (32,
    // 24.3), and the shoulders are an ellipse 30.7 wide and 23 high that starts at (16.6, 37.1).
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(OrvatColors::withOpacity(m_color, 0.14));
        const QRectF box(rect());
        painter.drawEllipse(box);
        painter.setBrush(m_color);
        const qreal s = box.width();
        painter.drawEllipse(QPointF(s / 2, s * 0.38), s * 0.15, s * 0.15);
        QPainterPath body;
        body.addEllipse(QRectF(s * 0.26, s * 0.58, s * 0.48, s * 0.36));
        // The shoulders are cut to the badge's circle, drawn in by 2 pixels on each side, so they
        // cannot stick out past the round background.
        QPainterPath clip;
        clip.addEllipse(box.adjusted(2, 2, -2, -2));
        painter.drawPath(body.intersected(clip));
    }

private:
    QColor m_color;
};

// A permanent qualification wins over an end date. With neither, the result is an empty string,
// which the caller takes as "add no line".
QString qualificationLine(const CompanionProvider &profile, const QString &permanent)
{
    if (profile.permanentQualification())
        return permanent;
    if (profile.validUntil)
        return QStringLiteral("资格有效至 ") + companionTime(profile.validUntil);
    return QString();
}

} // namespace

// The cells are built on the first call and shared afterwards. Their order is the index countCell
// uses. The key picks the number out of the counts while statusGroup goes into the route, and the
// two may differ: the count "in_service" opens the group "serving".
const std::array<CompanionDashboardCell, 3> &companionDashboardCells()
{
    static const std::array<CompanionDashboardCell, 3> cells{{
        {"pending_confirmation", QStringLiteral("待用户确认"), QStringLiteral("matching")},
        {"upcoming", QStringLiteral("待出行"), QStringLiteral("upcoming")},
        {"in_service", QStringLiteral("服务中"), QStringLiteral("serving")},
    }};
    return cells;
}

// Holds one child at a time, either the drawn mark or a picture, and swaps it when the address
// changes.
class CompanionProviderProfilePanel::Avatar : public QWidget
{
public:
    static constexpr int size = 56;

    Avatar()
    {
        setFixedSize(size, size);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        setAccessibleName(QStringLiteral("服务人员头像"));
    }

    void set(const QString &url, const QString &name)
    {
        // The check on m_shown lets the very first call through: m_url starts empty, so a profile
        // without a picture would otherwise look unchanged and show nothing.
        if (url == m_url && m_shown)
            return;
        m_url = url;
        // Deleting the old child also takes it out of the layout, so the new one does not end up
        // beside it. On the first call the pointer is null and the delete does nothing.
        delete m_shown;
        if (url.isEmpty()) {
            m_shown = new PersonMark(size, OrvatColors::brand);
        } else {
            auto *avatar = new FriendAvatar(size);
            avatar->set(url, name);
            m_shown = avatar;
        }
        m_shown->setAccessibleName(accessibleName());
        layout()->addWidget(m_shown);
    }

private:
    QString m_url;
    QPointer<QWidget> m_shown;
};

// Two of the callbacks go straight to the widgets that use them, the switch and the counts view.
// Only `open` is kept as a member, because the count cells that call it are built later, when the
// counts arrive.
CompanionProviderProfilePanel::CompanionProviderProfilePanel(
    std::function<void(bool)> onSwitch, std::function<void(const QString &)> open,
    std::function<void()> retryDashboard, QWidget *parent)
    : QWidget(parent)
    , m_open(std::move(open))
    , m_avatar(new Avatar)
    , m_name(companionProviderText(QString(), OrvatTextStyles::titleMedium,
                                   QStringLiteral("companion-provider-name")))
    , m_switch(new MineCompactSwitch(false, true, std::move(onSwitch)))
    , m_switchLabel(companionProviderText(QString(), OrvatTextStyles::bodySmall,
                                          QStringLiteral("companion-provider-switch-label")))
    , m_introduction(companionProviderText(QString(), OrvatTextStyles::bodySmall,
                                           QStringLiteral("companion-provider-introduction")))
    , m_dashboard(new CompanionAsync)
{
    setObjectName(QStringLiteral("companion-provider-profile-panel"));
    m_switch->setObjectName(QStringLiteral("provider-accepting-switch"));
    m_switch->setAccessibleName(QStringLiteral("接单开关"));
    m_switchLabel->setAlignment(Qt::AlignHCenter);
    // Without wrapping, the label would ask for the width of its whole text and push the panel
    // wider. The Ignored policy lets the layout choose the width, and elideIntroduction then fits
    // the text to it.
    m_introduction->setWordWrap(false);
    m_introduction->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_dashboard->setObjectName(QStringLiteral("companion-provider-dashboard"));
    m_dashboard->setRetry(std::move(retryDashboard));

    auto *badge = new CompanionBadge(QStringLiteral("服务人员 · 已审核"), OrvatColors::brand);
    auto *who = new QVBoxLayout;
    who->setSpacing(4);
    who->addWidget(m_name);
    who->addWidget(badge, 0, Qt::AlignLeft);
    auto *switchColumn = new QVBoxLayout;
    switchColumn->setSpacing(2);
    switchColumn->addWidget(m_switch, 0, Qt::AlignHCenter);
    switchColumn->addWidget(m_switchLabel, 0, Qt::AlignHCenter);
    auto *top = new QWidget;
    auto *topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(0, 0, 0, 0);
    topRow->setSpacing(12);
    topRow->addWidget(m_avatar, 0, Qt::AlignVCenter);
    topRow->addLayout(who, 1);
    topRow->addLayout(switchColumn);

    auto *panel = new CompanionPanel;
    panel->addFullWidthChild(top);
    panel->addFullWidthChild(m_introduction);
    panel->addFullWidthChild(new MineCardDivider);
    panel->addFullWidthChild(m_dashboard);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 8);
    layout->addWidget(panel);
}

// Refills the existing widgets and can be called again for each new profile. An empty display name
// is replaced by a general one, which the avatar receives too.
void CompanionProviderProfilePanel::setProfile(const CompanionProvider &profile)
{
    // Stored first, since elideIntroduction reads the introduction from the member and not from
    // the argument.
    m_profile = profile;
    const QString name =
        profile.displayName.isEmpty() ? QStringLiteral("服务人员") : profile.displayName;
    m_name->setText(name);
    m_name->setAccessibleName(name);
    m_avatar->set(profile.avatarUrl, name);
    m_switch->setValue(profile.acceptingOrders);
    const QString state =
        profile.acceptingOrders ? QStringLiteral("接单中") : QStringLiteral("已暂停");
    m_switchLabel->setText(state);
    m_switchLabel->setAccessibleName(state);
    // The state stands in a separate label, so it is repeated on the switch for a screen reader
    // that has the focus there.
    m_switch->setAccessibleDescription(state);
    const QString intro = profile.introduction;
    m_introduction->setVisible(!intro.isEmpty());
    m_introduction->setToolTip(intro);
    m_introduction->setAccessibleName(intro);
    elideIntroduction();
}

void CompanionProviderProfilePanel::elideIntroduction()
{
    // One line: what does not fit ends in an ellipsis, the whole text stays
    // in the tooltip and the accessible name.
    const QString intro =
        QString(m_profile.introduction).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // A label without a width yet is estimated from the panel: 64 covers the 16 pixel margins and
    // the 16 pixel panel padding on both sides. At least 80 pixels are assumed, so a panel 100
    // wide gives 80 and not 36.
    const int room = m_introduction->width() > 0 ? m_introduction->width() : width() - 64;
    m_introduction->setText(
        m_introduction->fontMetrics().elidedText(intro, Qt::ElideRight, std::max(80, room)));
}

// The text is cut again from the full introduction, so a panel that grows shows more words instead
// of keeping the earlier, shorter cut.
void CompanionProviderProfilePanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    elideIntroduction();
}

// The view gets the value together with a function that builds the row of cells from the data.
// Each run of that function makes new buttons, so look a cell up through countCell when needed and
// do not hold on to it.
void CompanionProviderProfilePanel::setDashboard(const AsyncValue<Json> &dashboard)
{
    m_dashboard->setValue(
        dashboard,
        [this](const Json &data) {
            auto *row = new QWidget;
            row->setObjectName(QStringLiteral("companion-provider-counts"));
            auto *layout = new QHBoxLayout(row);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(8);
            int index = 0;
            for (const CompanionDashboardCell &cell : companionDashboardCells()) {
                const QString count = companionDashboardCount(data, cell.key);
                auto *button = new QPushButton(count + QLatin1Char('\n') + cell.label);
                // This name is the only link between a cell and countCell, so both must use the
                // same pattern.
                button->setObjectName(QStringLiteral("companion-provider-count-%1").arg(index++));
                button->setProperty("count", count);
                button->setAccessibleName(cell.label + QStringLiteral("：") + count);
                button->setCursor(Qt::PointingHandCursor);
                button->setFlat(true);
                button->setMinimumHeight(52);
                button->setStyleSheet(QStringLiteral(
                    "QPushButton { border: none; border-radius: 10px; background: #FAF9F6;"
                    " font-size: 14px; color: #1C1F1B; padding: 6px; }"
                    "QPushButton:focus { border: 2px solid #1E5E44; }"));
                const QString location = AppRoutes::companionBookings +
                                         QStringLiteral("?scope=provider&status_group=") +
                                         cell.statusGroup;
                // The location is captured by value because the loop's variable is gone by the
                // time of a click. The callback is read from the member at that moment and may be
                // empty.
                connect(button, &QPushButton::clicked, this, [this, location] {
                    if (m_open)
                        m_open(location);
                });
                layout->addWidget(button, 1);
            }
            return row;
        },
        CompanionReload::KeepShown);
}

// Only the switch is blocked; the count cells can still be opened while a command runs.
void CompanionProviderProfilePanel::setBusy(bool busy)
{
    m_switch->setEnabled(!busy);
}

// Searches the content shown at present. An index outside the cells matches no name and also gives
// null.
QPushButton *CompanionProviderProfilePanel::countCell(int index) const
{
    QWidget *content = m_dashboard->content();
    return content ? content->findChild<QPushButton *>(
                         QStringLiteral("companion-provider-count-%1").arg(index))
                   : nullptr;
}

// The position in this array is the field's identity: the texts passed in, the index reported to
// `changed` and the keys in body() follow the same order. Moving or adding an entry means changing
// all of them together, as well as the loops that run to 4.
const std::array<CompanionProviderApplicationForm::Field, 4> &
CompanionProviderApplicationForm::fields()
{
    static const std::array<Field, 4> all{{
        {QStringLiteral("真实姓名"), 100, false},
        {QStringLiteral("已核验身份材料编号（不填写证件号码）"), 100, false},
        {QStringLiteral("服务介绍"), 1000, true},
        {QStringLiteral("可服务语言，以逗号分隔"), 100, false},
    }};
    return all;
}

// Each editor is filled before its signal is connected, so the starting texts are not reported
// back to the owner as edits.
CompanionProviderApplicationForm::CompanionProviderApplicationForm(
    const std::array<QString, 4> &texts, std::function<void(int, const QString &)> changed,
    std::function<void()> submit, QWidget *parent)
    : QWidget(parent)
    , m_submit(new QPushButton(QStringLiteral("提交申请")))
    , m_changed(std::move(changed))
{
    setObjectName(QStringLiteral("companion-provider-application"));
    auto *panel = new CompanionPanel;
    panel->addFullWidthChild(
        companionProviderText(QStringLiteral("申请成为工作人员"), OrvatTextStyles::titleMedium));
    for (int i = 0; i < 4; ++i) {
        const Field &f = fields()[size_t(i)];
        QWidget *editor = nullptr;
        if (f.multiLine) {
            auto *edit = new QPlainTextEdit;
            edit->setPlainText(texts[size_t(i)].left(f.maxLength));
            // Tab moves on to the next field, as in the single-line editors, instead of typing a
            // tab character.
            edit->setTabChangesFocus(true);
            edit->setMinimumHeight(96);
            connect(edit, &QPlainTextEdit::textChanged, this, [this, i, edit, f] {
                const QString text = edit->toPlainText();
                // This editor has no length limit of its own. Setting the shortened text emits
                // textChanged again, and that inner call updates the counter and reports the text,
                // so the outer one just returns. With 1050 characters pasted, the owner hears only
                // of the 1000 that were kept.
                if (text.size() > f.maxLength) {
                    // Pasting past the limit keeps what fits.
                    edit->setPlainText(text.left(f.maxLength));
                    // Setting the text puts the cursor at the start, which would make further
                    // typing land in front of the text.
                    edit->moveCursor(QTextCursor::End);
                    return;
                }
                updateCounter(i);
                if (m_changed)
                    m_changed(i, text);
            });
            editor = edit;
        } else {
            auto *edit = new QLineEdit;
            // The limit comes before the text, so a starting text that is too long is cut as well.
            edit->setMaxLength(f.maxLength);
            edit->setText(texts[size_t(i)]);
            connect(edit, &QLineEdit::textChanged, this, [this, i](const QString &text) {
                updateCounter(i);
                if (m_changed)
                    m_changed(i, text);
            });
            editor = edit;
        }
        // Must be stored before updateCounter runs, which reads the text through this array.
        m_editors[size_t(i)] = editor;
        auto *field = new OrvatInputField(editor, orvatInputDecoration(QString(), f.label));
        field->setObjectName(QStringLiteral("companion-provider-field-%1").arg(i));
        m_fields[size_t(i)] = field;
        auto *counter =
            companionProviderText(QString(), OrvatTextStyles::labelSmall,
                                  QStringLiteral("companion-provider-counter-%1").arg(i));
        counter->setAlignment(Qt::AlignRight);
        m_counters[size_t(i)] = counter;
        // Shows the count of the starting text, for which no signal reached the counter.
        updateCounter(i);
        panel->addFullWidthChild(field);
        panel->addFullWidthChild(counter);
    }
    panel->addFullWidthChild(companionProviderText(
        QStringLiteral("身份材料通过平台审核渠道提交，此处仅填材料引用编号。"),
        OrvatTextStyles::bodySmall));
    m_submit->setObjectName(QStringLiteral("companion-provider-submit"));
    m_submit->setAccessibleName(m_submit->text());
    styleCompanionButton(m_submit, CompanionButtonLook::Filled);
    // The click only passes the wish on. Calling validate() and building the body are left to the
    // owner of the form.
    connect(m_submit, &QPushButton::clicked, this, [submit = std::move(submit)] {
        if (submit)
            submit();
    });
    panel->addChild(m_submit);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);
}

// The constructor creates just two kinds of editor, so whatever is not a QLineEdit can be cast to
// QPlainTextEdit; a third kind would need its own branch. The index is not checked and must be
// from 0 to 3.
QString CompanionProviderApplicationForm::text(int field) const
{
    QWidget *editor = m_editors[size_t(field)];
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        return line->text();
    return static_cast<QPlainTextEdit *>(editor)->toPlainText();
}

// Goes through the editor, so a changed text updates the counter, respects the limit and reaches
// `changed` just as typing does.
void CompanionProviderApplicationForm::setText(int field, const QString &text)
{
    QWidget *editor = m_editors[size_t(field)];
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->setText(text);
    else
        static_cast<QPlainTextEdit *>(editor)->setPlainText(text);
}

void CompanionProviderApplicationForm::updateCounter(int index)
{
    // The field styles its editor before the counter exists.
    if (!m_counters[size_t(index)])
        return;
    // Counts the text as typed, blanks included, while validate() trims it first: three spaces
    // read "3/100" and still count as blank.
    const QString count =
        QStringLiteral("%1/%2").arg(text(index).size()).arg(fields()[size_t(index)].maxLength);
    m_counters[size_t(index)]->setText(count);
    m_counters[size_t(index)]->setAccessibleName(fields()[size_t(index)].label + QLatin1Char(' ') +
                                                 count);
}

// Runs through all the fields without stopping at the first blank one, so that each gets its mark
// at once. A filled field gets an empty error text, which clears a mark from an earlier attempt.
bool CompanionProviderApplicationForm::validate()
{
    bool valid = true;
    for (int i = 0; i < 4; ++i) {
        const bool blank = text(i).trimmed().isEmpty();
        m_fields[size_t(i)]->setErrorText(
            blank ? QStringLiteral("请填写") + fields()[size_t(i)].label : QString());
        valid = valid && !blank;
    }
    return valid;
}

// The keys stand in the order of fields(). Nothing is checked here: a blank field becomes an empty
// string, so validate() belongs before it. The languages go out as the one text that was typed,
// not split at the commas.
OrderedJson CompanionProviderApplicationForm::body() const
{
    OrderedJson body = OrderedJson::object();
    const char *keys[] = {"real_name", "identity_reference", "introduction", "languages"};
    for (int i = 0; i < 4; ++i)
        body[keys[i]] = toStdString(text(i).trimmed());
    return body;
}

// Blocks a second submit while the first one runs; the fields stay editable.
void CompanionProviderApplicationForm::setBusy(bool busy)
{
    m_submit->setEnabled(!busy);
}

// Any other status, including one this code does not know, gives false.
bool companionProviderMayApply(const QString &status)
{
    return status.isEmpty() || status == QLatin1String("none") ||
           status == QLatin1String("rejected");
}

// Builds a new panel from one profile and keeps no link to it, so a changed profile needs a new
// panel. It is returned without a parent, and the caller has to place it.
QWidget *companionProviderStatusPanel(const CompanionProvider &profile)
{
    auto *panel = new CompanionPanel;
    panel->setObjectName(QStringLiteral("companion-provider-status-panel"));
    panel->addChild(new PersonMark(64, OrvatColors::brand));
    const QString status = profile.status;
    auto add = [panel](const QString &text, const OrvatTextStyle &style, const char *name) {
        panel->addFullWidthChild(companionProviderText(text, style, QLatin1String(name)));
    };
    // No status at all reads as never applied.
    add(companionStatusLabel(status.isEmpty() ? QStringLiteral("none") : status),
        OrvatTextStyles::titleLarge, "companion-provider-status");
    add(QStringLiteral("成为工作人员，审核通过后可自主接单"), OrvatTextStyles::bodyMedium,
        "companion-provider-status-lead");
    // A status matches at most one of the two notes, which is why they can share an object name.
    if (status == QLatin1String("pending"))
        add(QStringLiteral("申请审核中，通过后可设置排期并开启接单。"), OrvatTextStyles::bodyMedium,
            "companion-provider-status-note");
    if (status == QLatin1String("rejected"))
        add(QStringLiteral("申请未通过，请根据审核原因修改资料后重新提交。"),
            OrvatTextStyles::bodyMedium.withColor(OrvatColors::error),
            "companion-provider-status-note");
    // The note of the reviewer does not depend on the status; it appears whenever there is one.
    if (!profile.reviewNote.isEmpty())
        add(profile.reviewNote, OrvatTextStyles::bodyMedium, "companion-provider-review-note");
    add(QStringLiteral("接单资格由平台单独审核，UP主认证不会自动获得接单权限。"),
        OrvatTextStyles::bodySmall, "companion-provider-status-rule");
    const QString qualification =
        qualificationLine(profile, QStringLiteral("资格期限：长期，接单以当前审核状态为准"));
    if (!qualification.isEmpty())
        add(qualification, OrvatTextStyles::bodySmall, "companion-provider-qualification");
    return panel;
}

} // namespace orvat
