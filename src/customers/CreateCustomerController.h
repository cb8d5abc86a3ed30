#pragma once

#include "MarketingConsentConfig.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

class ApiService;
class MarketingConsentService;

// The customer form: its inputs and flags, validation, the optional phone
// check by one-time password, creating a customer or sending an edit's
// changed fields, and keeping either for later when the back office gave no
// answer. One per open form; the form's opener hears the outcome through
// customerCreated and customerSaved, and closes the form on closeRequested.
class CreateCustomerController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made for each form by CustomerForms")
    Q_PROPERTY(bool isEditing READ isEditing CONSTANT)
    Q_PROPERTY(QString nameInput READ nameInput WRITE setNameInput NOTIFY inputsChanged)
    Q_PROPERTY(QString emailInput READ emailInput WRITE setEmailInput NOTIFY inputsChanged)
    Q_PROPERTY(QString phoneInput READ phoneInput WRITE setPhoneInput NOTIFY inputsChanged)
    Q_PROPERTY(QString otpInput READ otpInput WRITE setOtpInput NOTIFY inputsChanged)
    Q_PROPERTY(QString gstinInput READ gstinInput WRITE setGstinInput NOTIFY inputsChanged)
    Q_PROPERTY(QString companyNameInput READ companyNameInput WRITE setCompanyNameInput NOTIFY inputsChanged)
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY stateChanged)
    Q_PROPERTY(QString countryCode READ countryCode WRITE chooseCountryCode NOTIFY stateChanged)
    Q_PROPERTY(QStringList countryCodes READ countryCodes CONSTANT)
    Q_PROPERTY(int status READ status WRITE setStatus NOTIFY stateChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(QString profileImage READ profileImage WRITE setProfileImage NOTIFY stateChanged)
    Q_PROPERTY(bool isOtpSent READ isOtpSent NOTIFY stateChanged)
    Q_PROPERTY(bool isOtpVerified READ isOtpVerified NOTIFY stateChanged)
    Q_PROPERTY(bool isSendingOtp READ isSendingOtp NOTIFY stateChanged)
    Q_PROPERTY(bool isVerifyingOtp READ isVerifyingOtp NOTIFY stateChanged)
    Q_PROPERTY(QString otpText READ otpText NOTIFY stateChanged)
    Q_PROPERTY(bool phoneVerificationEnabled READ phoneVerificationEnabled NOTIFY stateChanged)
    Q_PROPERTY(bool hasPhoneChanged READ hasPhoneChanged NOTIFY stateChanged)
    Q_PROPERTY(bool otpSectionShown READ otpSectionShown NOTIFY stateChanged)
    Q_PROPERTY(bool consentEnabled READ consentEnabled NOTIFY consentChanged)
    // {channel, sentence, ticked} for whatsapp, sms and email.
    Q_PROPERTY(QVariantList consentRows READ consentRows NOTIFY consentChanged)
    Q_PROPERTY(QStringList consentChannels READ consentChannels NOTIFY consentChanged)
public:
    static constexpr int kActive = 5;
    static constexpr int kInactive = 10;
    static constexpr qint64 kOfflineNoticeMs = 4000;
    static constexpr int kPhoneMaxDigits = 11;
    static constexpr int kGstinMaxLength = 15;

    struct Inputs {
        std::optional<QVariantMap> existingCustomer; // none: a new customer
        QString prefilledPhone;
    };

    CreateCustomerController(ApiService* api, Inputs inputs, QObject* parent = nullptr);

    // Registration: reads the verification setting, fills the form and
    // loads the consent settings in the background.
    void onInit();
    void onClose();

    bool isEditing() const { return m_existing.has_value(); }
    QString nameInput() const { return m_name; }
    QString emailInput() const { return m_email; }
    QString phoneInput() const { return m_phone; }
    QString otpInput() const { return m_otp; }
    QString gstinInput() const { return m_gstin; }
    QString companyNameInput() const { return m_company; }
    void setNameInput(const QString& text);
    void setEmailInput(const QString& text);
    void setPhoneInput(const QString& text);
    void setOtpInput(const QString& text);
    void setGstinInput(const QString& text);
    void setCompanyNameInput(const QString& text);

    bool isSaving() const { return m_saving; }
    QString countryCode() const { return m_countryCode; }
    // Sets the code and clears the phone's verification.
    void chooseCountryCode(const QString& code);
    QStringList countryCodes() const;
    int status() const { return m_status; }
    void setStatus(int status);
    QString errorMessage() const { return m_error; }
    QString profileImage() const { return m_profileImage; }
    void setProfileImage(const QString& address);
    bool isOtpSent() const { return m_otpSent; }
    bool isOtpVerified() const { return m_otpVerified; }
    bool isSendingOtp() const { return m_sendingOtp; }
    bool isVerifyingOtp() const { return m_verifyingOtp; }
    QString otpText() const { return m_otpText; }
    bool phoneVerificationEnabled() const { return m_verification; }
    bool isPhoneVerificationEnabled() const;
    bool hasPhoneChanged() const;
    bool otpSectionShown() const;
    MarketingConsentConfig consentConfig() const { return m_consent; }
    bool consentEnabled() const { return m_consent.enabled; }
    QVariantList consentRows() const;
    QStringList consentChannels() const { return m_channels; }

    Q_INVOKABLE bool validateForm(bool isUpdate);
    Q_INVOKABLE void onPhoneChanged();
    Q_INVOKABLE void onOtpTextChanged(const QString& text);
    Q_INVOKABLE void toggleConsentChannel(const QString& channel);
    // The phone field's edit: digits only, the first 11 kept; the phone's
    // verification starts again. Gives the text the field shows.
    Q_INVOKABLE QString editPhone(const QString& typed);
    // The GSTIN field's edit: letters and digits, upper-cased, 15 at most.
    Q_INVOKABLE QString editGstin(const QString& typed);
    // The picture failed to load: the installation's default instead.
    Q_INVOKABLE void useDefaultProfileImage() { setProfileImage(defaultProfileImage()); }
    // The submit button: a create, or the edited customer's update.
    Q_INVOKABLE void submit();
    Q_INVOKABLE void requestOtp();
    Q_INVOKABLE void confirmOtp();

    // False when the form stays open (invalid, or refused by the back office).
    QCoro::Task<bool> createCustomer();
    QCoro::Task<> updateCustomer(qint64 id);
    QCoro::Task<> sendOtp();
    QCoro::Task<> verifyOtp();
    // The consent settings shown; the service's cache first, then fresh.
    QCoro::Task<> loadMarketingConfig();

    // The default profile picture (installation setting DEFAULT_PROFILE_IMAGE).
    static QString defaultProfileImage();
    // Offline: a registered reachability service that reports no connection.
    static bool looksOffline();

signals:
    void inputsChanged();
    void stateChanged();
    void errorMessageChanged();
    void consentChanged();
    void customerCreated(const QVariantMap& customer);
    void customerSaved();
    void closeRequested();

private:
    QVariantMap createPayload() const;
    QVariantMap _changedFields() const;
    std::optional<QJsonObject> _consentPayload(std::optional<qint64> customerId) const;
    void _recordConsent(const std::optional<QJsonObject>& record) const;
    void _queueConsent(const std::optional<QJsonObject>& record) const;
    QCoro::Task<> _queueCustomerForSync(QVariantMap payload);
    void _queueCustomerUpdateForSync(qint64 id, const QVariantMap& changes);
    void _applyPrefilledPhone(const QString& text);
    void _clearForm();
    void announceError(const QString& message);
    void setSaving(bool saving);
    static MarketingConsentService* _marketing();
    static QString phoneRuleFailure(const QString& phone, const QString& missing);

    QPointer<ApiService> m_api;
    std::optional<QVariantMap> m_existing;
    QString m_prefilledPhone;
    QString m_name, m_email, m_phone, m_otp, m_gstin, m_company;
    bool m_saving = false;
    QString m_countryCode = QStringLiteral("+91");
    int m_status = kActive;
    QString m_error;
    QString m_profileImage;
    bool m_otpSent = false;
    bool m_otpVerified = false;
    bool m_sendingOtp = false;
    bool m_verifyingOtp = false;
    QString m_otpText;
    bool m_verification = false;
    QString m_originalPhone, m_originalCountryCode;
    QString m_currentPhone;
    MarketingConsentConfig m_consent;
    QStringList m_channels;
};
