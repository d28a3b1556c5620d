/*
 * Builds the page for editing one's own profile and ties its rows, avatar and save action to
 * EditProfileState. The constructor lays out the spinner, the error view and the form; the first
 * rebuild() makes the state and connects the taps, and each rebuild picks the view to show. A tap
 * on a row starts a coroutine of the state through run(); the page's overrides of the state's UI
 * interface open sheets through guardedSheet and hand back the result. The state's changed signal
 * leads to refreshForm(), which writes the state into the widgets.
 */
#include "edit_profile_page.h"

#include "app/components/common/bars/orvat_app_bar_text_action.h"
#include "app/components/common/bars/orvat_secondary_app_bar.h"
#include "app/components/common/image/orvat_image_spinner.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/text/orvat_label.h"
#include "app/components/mine/mine_detail_scaffold.h"
#include "app/components/mine/mine_section_card.h"
#include "app/components/mine/mine_setting_row.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/components/profile_edit/creator_profile_info_section.h"
#include "app/components/profile_edit/profile_avatar_header.h"
#include "app/components/profile_edit/profile_choice_sheet.h"
#include "app/components/profile_edit/profile_text_sheet.h"
#include "app/components/profile_edit/profile_wheel_sheet.h"
#include "app/components/profile_edit/sorv_id_sheet.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "app/viewmodels/mine/mine_view_model.h"
#include "app/viewmodels/profile_edit/profile_edit_form.h"
#include "framework/async/spawn.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <any>
#include <functional>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("mine.edit_profile");
constexpr int kPadding = 16;

// Erases the sheet's result type so that one kind of guarded action can carry them all. A sheet
// closed without a result becomes an empty any, which guardedSheet turns back into nullopt.
template <typename T> QCoro::Task<std::any> asAny(QCoro::Task<std::optional<T>> showing)
{
    const std::optional<T> value = co_await std::move(showing);
    if (!value)
        co_return std::any();
    co_return std::any(*value);
}

// Shows a sheet through the modal guard: nothing when another is open.
template <typename T>
QCoro::Task<std::optional<T>> guardedSheet(QPointer<QWidget> context,
                                           std::function<QCoro::Task<std::optional<T>>()> show)
{
    // The action holds its own copy of show and calls it only when the guard runs the action, so a
    // refused sheet is never created.
    GuardedNavigation::Action action = [show] { return asAny<T>(show()); };
    auto running = GuardedNavigation::runGuardedModal(context, std::move(action));
    const std::optional<std::any> result = co_await std::move(running);
    // The outer optional is the guard's answer and the any inside it is the sheet's; both kinds of
    // nothing end as nullopt, so callers can't tell a refused sheet from a dismissed one.
    if (!result)
        co_return std::nullopt;
    // The pointer form of any_cast gives null for an empty any instead of throwing. T has to be
    // exactly the type asAny stored, since any_cast does no conversion.
    if (const T *value = std::any_cast<T>(&*result))
        co_return *value;
    co_return std::nullopt;
}

// The container is used only before the co_await, so the raw pointer isn't touched after the
// coroutine resumes.
QCoro::Task<> refreshMine(ProviderContainer *container)
{
    auto refreshing = container->read(mineViewModelProvider.notifier()).refresh(false);
    co_await std::move(refreshing);
}

// Returns the view without a parent; the caller has to give it one. The click is connected with
// the view as context, so the retry callback goes away with it.
QWidget *failedView(const std::function<void()> &retry)
{
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("edit-profile-error"));
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    // Stretch 1 above and 2 below place the message over the middle: 300 spare pixels split into
    // 100 above and 200 below.
    column->addStretch(1);
    auto *message = new OrvatLabel(QStringLiteral("数据加载失败"), view);
    message->setAlignment(Qt::AlignCenter);
    message->setFont(OrvatTextStyles::bodyLarge.font());
    column->addWidget(message);
    auto *again = new QPushButton(QStringLiteral("重新加载"), view);
    again->setObjectName(QStringLiteral("edit-profile-reload"));
    OrvatTheme::applyButtonVariant(again, OrvatButtonVariant::Outlined);
    QObject::connect(again, &QPushButton::clicked, view, retry);
    column->addWidget(again, 0, Qt::AlignHCenter);
    column->addStretch(2);
    return view;
}

} // namespace

// Builds every widget but the creator card, and makes no state: the state needs the provider
// container, which rebuild() uses first. Taps on the rows therefore do nothing until that first
// rebuild.
EditProfilePage::EditProfilePage(QWidget *parent)
    : ConsumerWidget(parent)
{
    setObjectName(QStringLiteral("edit-profile-page"));

    auto *body = new QWidget;
    auto *stack = new QVBoxLayout(body);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    m_loading = new OrvatImageSpinner(OrvatColors::brand, 28, body);
    m_loading->setObjectName(QStringLiteral("edit-profile-loading"));
    m_loading->setAccessibleName(QStringLiteral("加载中"));
    stack->addWidget(m_loading, 1, Qt::AlignCenter);

    // container() is called at the click, not here, because the page may not be in a provider
    // scope while it is being constructed.
    m_error = failedView([this] { run(refreshMine(&container())); });
    m_error->setParent(body);
    stack->addWidget(m_error, 1);

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("edit-profile-form"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(kPadding, 0, kPadding, kPadding);
    column->setSpacing(12);
    m_avatar = new ProfileAvatarHeader(content);
    column->addWidget(m_avatar);

    // The titles are Chinese and need UTF-8 decoding; the object names are plain ASCII, for which
    // Latin-1 is enough.
    const auto row = [](const char *title, const char *key) {
        auto *made = new MineSettingRow(QString::fromUtf8(title));
        made->setObjectName(QString::fromLatin1(key));
        return made;
    };
    m_nickname = row("昵称", "edit-profile-nickname");
    m_sorvId = row("Sorv 号", "edit-profile-sorv-id");
    m_bio = row("简介", "edit-profile-bio");
    m_gender = row("性别", "edit-profile-gender");
    m_birthday = row("生日", "edit-profile-birthday");
    m_region = row("地区", "edit-profile-region");
    m_occupation = row("职业", "edit-profile-occupation");
    MineSectionCardStyle cardStyle;
    cardStyle.padding = QMargins(0, 4, 0, 4);
    auto *card = new MineSectionCard(
        {m_nickname, m_sorvId, m_bio, m_gender, m_birthday, m_region, m_occupation}, cardStyle,
        content);
    column->addWidget(card);
    // This stretch must stay the last item of the column, because refreshForm() finds the creator
    // card's place by counting back from the end.
    column->addStretch(1);
    m_formContent = content;

    m_form = new QScrollArea(body);
    m_form->setObjectName(QStringLiteral("edit-profile-scroll"));
    m_form->setFrameShape(QFrame::NoFrame);
    m_form->setWidgetResizable(true);
    m_form->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_form->setWidget(content);
    // Neither the viewport nor the content fills its background, so what lies behind the scroll
    // area shows through.
    m_form->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    stack->addWidget(m_form, 1);

    m_scaffold = new MineDetailScaffold(QStringLiteral("编辑个人资料"), body);
    m_save = new OrvatAppBarTextAction(QStringLiteral("保存"));
    m_save->setObjectName(QStringLiteral("edit-profile-save"));
    m_save->setAccessibleName(QStringLiteral("保存"));
    m_saving = new OrvatImageSpinner(OrvatColors::brand, 18);
    m_saving->setObjectName(QStringLiteral("edit-profile-saving"));
    m_saving->setAccessibleName(QStringLiteral("正在保存"));
    m_saving->hide();
    m_scaffold->appBar()->addTrailingWidget(m_save);
    m_scaffold->appBar()->addTrailingWidget(m_saving);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);

    // Until the first rebuild() the page shows the spinner, with saving disabled.
    m_loading->show();
    m_error->hide();
    m_form->hide();
    m_save->setEnabled(false);
}

EditProfilePage::~EditProfilePage() = default;

// Starts the work without waiting for it, so a slot or tap callback returns at once. The page's
// taps pass through here and share one tag.
void EditProfilePage::run(QCoro::Task<> work)
{
    spawn(std::move(work), kTag);
}

// Brings the page in line with the profile provider, then refreshes the form. It may run many
// times, so it must stay repeatable.
void EditProfilePage::rebuild()
{
    // The state and its connections are made once. Without this check each rebuild would connect
    // the buttons again, and one click on save would then start several saves.
    if (!m_state) {
        m_state = new EditProfileState(container(), *this, this);
        connect(m_state, &EditProfileState::changed, this, [this] { refreshForm(); });
        connect(m_save, &OrvatAppBarTextAction::clicked, this, [this] { run(m_state->save()); });
        connect(m_avatar, &QAbstractButton::clicked, this, [this] { run(m_state->pickAvatar()); });
        m_nickname->setOnTap([this] { run(m_state->editNickname()); });
        m_sorvId->setOnTap([this] { run(m_state->editSorvId()); });
        m_bio->setOnTap([this] { run(m_state->editBio()); });
        m_gender->setOnTap([this] { run(m_state->selectGender()); });
        m_birthday->setOnTap([this] { run(m_state->selectBirthday()); });
        m_region->setOnTap([this] { run(m_state->selectRegion()); });
        m_occupation->setOnTap([this] { run(m_state->selectOccupation()); });
    }
    const AsyncValue<MineProfile> async = watch(mineViewModelProvider);
    // Without a value the state keeps the profile it already has, so a reload or a later error
    // doesn't take the form away.
    if (const MineProfile *profile = async.valueOrNull())
        m_state->setProfile(*profile);
    const bool hasProfile = m_state->profile().has_value();
    // An error shows only when there is no profile and no load is running. After a tap on reload,
    // an error that is still held while loading gives the spinner; a failed refresh behind a
    // loaded form changes neither view.
    const bool failed = !hasProfile && async.hasError() && !async.isLoading();
    m_loading->setVisible(!hasProfile && !failed);
    m_error->setVisible(failed);
    m_form->setVisible(hasProfile);
    // Called directly so the widgets are also written when there is no profile to set.
    refreshForm();
}

// Writes the whole state into the widgets on each change rather than tracking what changed. It
// runs from rebuild() and from the state's changed signal.
void EditProfilePage::refreshForm()
{
    if (!m_state)
        return;
    const EditProfileState &state = *m_state;
    const bool saving = state.saving();
    // The save action and the saving spinner swap places in the app bar, so exactly one of them is
    // unhidden.
    m_save->setVisible(!saving);
    m_save->setEnabled(state.canSave());
    m_saving->setVisible(saving);

    // The picture address and Sorv number come from the loaded profile, while the nickname comes
    // from the state, as do the values of the other rows below.
    if (const std::optional<MineProfile> &profile = state.profile()) {
        m_avatar->setAvatar(profile->avatarUrl.value_or(QString()), state.nickname());
        m_sorvId->setValue(profile->sorvId);
        const bool activeCreator = profile->creatorStatus == QStringLiteral("active");
        // Made only for an active creator: it reads the creator settings.
        if (activeCreator && !m_creatorCard) {
            m_creatorCard = new CreatorProfileInfoSection(container(), m_formContent);
            auto *column = static_cast<QVBoxLayout *>(m_formContent->layout());
            // Goes in before the trailing stretch. With avatar, card and stretch the count is 3,
            // so the creator card lands at index 2, right under the rows.
            column->insertWidget(column->count() - 1, m_creatorCard);
        }
        // Once made, the card is kept and only hidden when the creator is no longer active, so a
        // return to active reuses it.
        if (m_creatorCard) {
            m_creatorCard->setVisible(activeCreator);
            m_creatorCard->setLevel(profile->creatorLevel);
        }
    }
    m_avatar->setPreview(state.avatarPreview());
    m_avatar->setUploading(state.uploadingAvatar());
    m_avatar->setEnabled(state.canChangeAvatar());

    m_nickname->setValue(state.nickname());
    m_bio->setValue(state.bioText());
    m_gender->setValue(state.genderText());
    m_birthday->setValue(state.birthdayText());
    m_region->setValue(state.regionText());
    m_occupation->setValue(state.occupationText());
    // All rows are locked while a save runs, so no sheet can be opened from them to change values
    // halfway through.
    for (MineSettingRow *row :
         {m_nickname, m_sorvId, m_bio, m_gender, m_birthday, m_region, m_occupation})
        row->setRowEnabled(!saving);
}

void EditProfilePage::toast(const QString &text, Tone tone)
{
    OrvatToast::show(this, text,
                     tone == Tone::success ? OrvatToastType::Success : OrvatToastType::Error);
}

QCoro::Task<std::optional<QString>> EditProfilePage::editText(ProfileTextField field,
                                                              QString current)
{
    // The sheet is opened from a stored callback, so the page is held by a QPointer: it reads as
    // null after the page is deleted, where a captured this would dangle. The other sheet methods
    // below do the same.
    QPointer<QWidget> self(this);
    std::function<QCoro::Task<std::optional<QString>>()> show = [self, field, current] {
        return showProfileTextSheet(self, field, current);
    };
    return guardedSheet<QString>(self, std::move(show));
}

// Copies the options into the sheet's own choice type; the callback then holds the list by value
// and needs nothing from this call's stack.
QCoro::Task<std::optional<QString>> EditProfilePage::chooseGender(QString current)
{
    QList<ProfileChoice> options;
    for (const ProfileGenderOption &option : profileGenderOptions())
        options.append({option.code, option.label});
    QPointer<QWidget> self(this);
    std::function<QCoro::Task<std::optional<QString>>()> show = [self, options, current] {
        return showProfileChoiceSheet(self, QStringLiteral("选择性别"), options, current);
    };
    return guardedSheet<QString>(self, std::move(show));
}

// Same path as chooseGender, but the options are passed in by the caller instead of coming from a
// fixed function. An empty list still opens the sheet.
QCoro::Task<std::optional<QString>>
EditProfilePage::chooseOccupation(QList<MineOccupationOption> occupations, QString current)
{
    QList<ProfileChoice> options;
    for (const MineOccupationOption &option : occupations)
        options.append({option.code, option.name});
    QPointer<QWidget> self(this);
    std::function<QCoro::Task<std::optional<QString>>()> show = [self, options, current] {
        return showProfileChoiceSheet(self, QStringLiteral("选择职业"), options, current);
    };
    return guardedSheet<QString>(self, std::move(show));
}

QCoro::Task<std::optional<MineRegion>>
EditProfilePage::chooseRegion(std::shared_ptr<const ChinaRegionCatalog> catalog,
                              std::optional<MineRegion> current)
{
    QPointer<QWidget> self(this);
    // Capturing the shared pointer keeps the catalog alive for as long as the callback exists,
    // even if the caller lets go of it.
    std::function<QCoro::Task<std::optional<MineRegion>>()> show = [self, catalog, current] {
        return showRegionPickerSheet(self, catalog, current);
    };
    return guardedSheet<MineRegion>(self, std::move(show));
}

// Both dates are passed in, so the page never reads the clock itself.
QCoro::Task<std::optional<QDate>> EditProfilePage::chooseBirthday(QDate initial, QDate today)
{
    QPointer<QWidget> self(this);
    std::function<QCoro::Task<std::optional<QDate>>()> show = [self, initial, today] {
        return showBirthdayPickerSheet(self, initial, today);
    };
    return guardedSheet<QDate>(self, std::move(show));
}

// Unlike the other sheets, this one gets a repository and a check it can call while open, and
// returns the settings rather than a single picked value.
QCoro::Task<std::optional<SorvIdSettings>>
EditProfilePage::editSorvId(std::shared_ptr<SorvIdRepository> repository,
                            std::function<bool()> stillCurrent)
{
    QPointer<QWidget> self(this);
    // The sheet applies nothing once the page has gone, whatever the session.
    std::function<bool()> current = [self, stillCurrent] {
        // An empty stillCurrent counts as still current. The page is tested first, so stillCurrent
        // isn't called once the page is gone.
        return self && (!stillCurrent || stillCurrent());
    };
    std::function<QCoro::Task<std::optional<SorvIdSettings>>()> show = [self, repository, current] {
        return showSorvIdSheet(self, repository, current);
    };
    return guardedSheet<SorvIdSettings>(self, std::move(show));
}

// Leaving goes through the scaffold, so a close asked for by the state takes the scaffold's own
// route.
void EditProfilePage::close()
{
    m_scaffold->closePage();
}

} // namespace orvat
