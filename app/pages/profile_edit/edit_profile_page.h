/*
 * Declares the profile editing page, which is both a provider-driven widget and the UI that
 * EditProfileState calls for sheets, toasts and closing. That interface is inherited privately, so
 * only the page itself can hand it out, which it does when rebuild() makes the state. Data flows
 * from the provider into the state and from there into the widgets through refreshForm(); edits go
 * back through the state.
 */
#pragma once

#include "app/components/common/image/orvat_image_spinner.h"
#include "app/viewmodels/profile_edit/edit_profile_state.h"
#include "framework/widgets/consumer_widget.h"

#include <QPointer>

class QLabel;
class QPushButton;
class QScrollArea;

namespace orvat {

class MineDetailScaffold;
class MineSettingRow;
class OrvatAppBarTextAction;
class ProfileAvatarHeader;
class CreatorProfileInfoSection;

// "/mine/edit-profile": the own profile's avatar, nickname, Sorv number, bio,
// gender, birthday, region and occupation, edited in sheets and saved at once
// with "保存". Every sheet opens through the modal guard, so a second tap
// while one opens does nothing.
class EditProfilePage : public ConsumerWidget, private EditProfileUi
{
    Q_OBJECT
public:
    explicit EditProfilePage(QWidget *parent = nullptr);
    ~EditProfilePage() override;

    // Null until the page is in a provider scope.
    EditProfileState *state() const { return m_state; }
    MineDetailScaffold *scaffold() const { return m_scaffold; }
    OrvatAppBarTextAction *saveAction() const { return m_save; }
    ProfileAvatarHeader *avatarHeader() const { return m_avatar; }
    MineSettingRow *nicknameRow() const { return m_nickname; }
    MineSettingRow *sorvIdRow() const { return m_sorvId; }
    MineSettingRow *bioRow() const { return m_bio; }
    MineSettingRow *genderRow() const { return m_gender; }
    MineSettingRow *birthdayRow() const { return m_birthday; }
    MineSettingRow *regionRow() const { return m_region; }
    MineSettingRow *occupationRow() const { return m_occupation; }
    QWidget *loadingView() const { return m_loading; }
    QWidget *errorView() const { return m_error; }
    QScrollArea *form() const { return m_form; }
    // The creator card, made for an active creator only.
    CreatorProfileInfoSection *creatorCard() const { return m_creatorCard; }

protected:
    // Makes the state on its first run, so the tap handlers exist only from then on.
    void rebuild() override;

private:
    void toast(const QString &text, Tone tone) override;
    QCoro::Task<std::optional<QString>> editText(ProfileTextField field, QString current) override;
    QCoro::Task<std::optional<QString>> chooseGender(QString current) override;
    QCoro::Task<std::optional<QString>> chooseOccupation(QList<MineOccupationOption> options,
                                                         QString current) override;
    QCoro::Task<std::optional<MineRegion>>
    chooseRegion(std::shared_ptr<const ChinaRegionCatalog> catalog,
                 std::optional<MineRegion> current) override;
    // Like the other choosers, it yields nullopt both when the sheet gives no result and when the
    // guard refuses to open it.
    QCoro::Task<std::optional<QDate>> chooseBirthday(QDate initial, QDate today) override;
    QCoro::Task<std::optional<SorvIdSettings>>
    editSorvId(std::shared_ptr<SorvIdRepository> repository,
               std::function<bool()> stillCurrent) override;
    void close() override;

    // Takes over the task and lets it run detached; callers get neither its result nor its end.
    void run(QCoro::Task<> work);
    // Needs m_state and returns at once without it.
    void refreshForm();

    MineDetailScaffold *m_scaffold;
    OrvatAppBarTextAction *m_save;
    // Takes the place of m_save while a save runs.
    OrvatImageSpinner *m_saving;
    // Of m_loading, m_error and m_form exactly one is set visible at a time; rebuild() decides
    // which.
    OrvatImageSpinner *m_loading;
    QWidget *m_error;
    QScrollArea *m_form;
    ProfileAvatarHeader *m_avatar;
    MineSettingRow *m_nickname;
    MineSettingRow *m_sorvId;
    MineSettingRow *m_bio;
    MineSettingRow *m_gender;
    MineSettingRow *m_birthday;
    MineSettingRow *m_region;
    MineSettingRow *m_occupation;
    // Stays null until a profile with an active creator arrives, then lives on and is hidden when
    // not wanted, so check for null before use.
    CreatorProfileInfoSection *m_creatorCard = nullptr;
    // The widget inside m_form. Its layout has to be a QVBoxLayout ending in a stretch, as
    // refreshForm() casts it without a check and inserts before the last item.
    QWidget *m_formContent = nullptr;
    // Being non-null also marks that the signals and tap handlers are connected.
    EditProfileState *m_state = nullptr;
};

} // namespace orvat
