#pragma once

#include "app/api/mine/mine_account_repository.h"
#include "app/api/mine/sorv_id_repository.h"
#include "app/models/mine/mine_profile.h"
#include "app/viewmodels/mine/mine_session_key.h"
#include "framework/state/provider_container.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

enum class ProfileTextField { nickname, bio };

// What the profile editor asks of its page: the sheets, toasts and closing.
// Every call comes while the state lives; a sheet resolves with nothing when
// it is dismissed.
class EditProfileUi
{
public:
    enum class Tone { error, success };

    virtual ~EditProfileUi() = default;
    virtual void toast(const QString &text, Tone tone) = 0;
    // "修改昵称" / "修改简介": the trimmed text.
    virtual QCoro::Task<std::optional<QString>> editText(ProfileTextField field,
                                                         QString current) = 0;
    // "选择性别": a gender code.
    virtual QCoro::Task<std::optional<QString>> chooseGender(QString current) = 0;
    // "选择职业": an option's code.
    virtual QCoro::Task<std::optional<QString>>
    chooseOccupation(QList<MineOccupationOption> options, QString current) = 0;
    // "选择地区".
    virtual QCoro::Task<std::optional<MineRegion>>
    chooseRegion(std::shared_ptr<const ChinaRegionCatalog> catalog,
                 std::optional<MineRegion> current) = 0;
    // "选择生日".
    virtual QCoro::Task<std::optional<QDate>> chooseBirthday(QDate initial, QDate today) = 0;
    // The Sorv number sheet: the saved settings after a change. `stillCurrent`
    // tells whether the page still stands for the account it was opened for.
    virtual QCoro::Task<std::optional<SorvIdSettings>>
    editSorvId(std::shared_ptr<SorvIdRepository> repository, std::function<bool()> stillCurrent) = 0;
    // The profile was saved.
    virtual void close() = 0;
};

// The profile editor without widgets: the form filled once from the first
// profile, the sheets' results kept locally, the avatar uploaded as soon as
// it is picked, and one save through the mine view model. Edits survive a
// failed save, and a retried save reuses the avatar already uploaded.
class EditProfileState : public QObject
{
    Q_OBJECT
public:
    EditProfileState(ProviderContainer &container, EditProfileUi &ui, QObject *parent = nullptr);
    ~EditProfileState() override;

    // The profile the page sees now; the first one fills the form.
    void setProfile(const MineProfile &profile);
    const std::optional<MineProfile> &profile() const { return m_profile; }
    bool initialized() const { return m_initialized; }

    QString nickname() const { return m_nickname; }
    QString bio() const { return m_bio; }
    QString gender() const { return m_gender; }
    std::optional<QDate> birthday() const { return m_birthday; }
    std::optional<QString> occupationCode() const { return m_occupationCode; }
    std::optional<QString> occupationName() const { return m_occupationName; }
    std::optional<MineRegion> region() const { return m_region; }
    std::optional<QString> avatarUrl() const { return m_avatarUrl; }
    std::optional<QString> avatarAssetId() const { return m_avatarAssetId; }
    // The picked image once it is uploaded; empty before.
    QByteArray avatarPreview() const { return m_avatarPreview; }

    bool saving() const { return m_saving; }
    bool uploadingAvatar() const { return m_uploading; }
    bool choosingAvatar() const { return m_choosing; }
    bool loadingOccupations() const { return m_loadingOccupations; }
    bool loadingRegions() const { return m_loadingRegions; }
    bool regionsLoaded() const { return m_catalog != nullptr; }

    // What the rows show.
    QString bioText() const;
    QString genderText() const;
    QString birthdayText() const;
    QString regionText() const;
    QString occupationText() const;

    bool canSave() const { return m_profile.has_value() && !m_saving; }
    bool canChangeAvatar() const { return !m_uploading && !m_choosing && !m_saving; }

    QCoro::Task<> editNickname();
    QCoro::Task<> editBio();
    QCoro::Task<> selectGender();
    QCoro::Task<> selectOccupation();
    QCoro::Task<> selectRegion();
    QCoro::Task<> selectBirthday();
    QCoro::Task<> pickAvatar();
    QCoro::Task<> editSorvId();
    QCoro::Task<> save();

signals:
    void changed();

private:
    using Self = QPointer<EditProfileState>;

    static QCoro::Task<> runEditText(Self self, ProfileTextField field);
    static QCoro::Task<> runSelectGender(Self self);
    static QCoro::Task<> runSelectOccupation(Self self);
    static QCoro::Task<> runSelectRegion(Self self);
    static QCoro::Task<> runSelectBirthday(Self self);
    static QCoro::Task<> runPickAvatar(Self self);
    static QCoro::Task<> runEditSorvId(Self self);
    static QCoro::Task<> runSave(Self self);

    QDate today() const;
    std::shared_ptr<MineAccountRepository> accountRepository() const;
    MineSessionKey sessionKey() const;

    ProviderContainer &m_container;
    EditProfileUi &m_ui;
    std::optional<MineProfile> m_profile;
    bool m_initialized = false;
    QString m_nickname;
    QString m_bio;
    QString m_gender = QStringLiteral("unknown");
    std::optional<QDate> m_birthday;
    std::optional<QString> m_occupationCode;
    std::optional<QString> m_occupationName;
    std::optional<MineRegion> m_region;
    std::optional<QString> m_avatarUrl;
    std::optional<QString> m_avatarAssetId;
    QByteArray m_avatarPreview;
    std::shared_ptr<const ChinaRegionCatalog> m_catalog;
    bool m_saving = false;
    bool m_uploading = false;
    bool m_choosing = false;
    bool m_loadingOccupations = false;
    bool m_loadingRegions = false;
};

} // namespace orvat
