/*
 * Runs the customer form from filling to saving. onInit comes first: it stores the verification
 * setting, fills the fields and starts loading the consent settings. Edits go into plain members;
 * editPhone and chooseCountryCode also void an earlier OTP check. submit picks create or update,
 * and both validate, copy the form's data, await the back office and then branch on success,
 * refusal or no answer, the last of which keeps the data locally for a later sync. Coroutines that
 * await hold a QPointer to the form and test it afterwards, since the form may be destroyed
 * meanwhile.
 */
#include "CreateCustomerController.h"

#include "ApiService.h"
#include "AppConfig.h"
#include "AppSnackbar.h"
#include "ConnectivityService.h"
#include "ConsentPayload.h"
#include "DatabaseService.h"
#include "DotEnv.h"
#include "MarketingConsentService.h"
#include "NetworkConnectivityService.h"
#include "PendingCustomer.h"
#include "PendingCustomerUpdateQueue.h"
#include "ServiceRegistry.h"

#include <QDebug>
#include <QRegularExpression>

#include <exception>

namespace {
const QString kCustomerFormTag = QStringLiteral("[CreateCustomerController] ");
// Both the choices offered and the filter for a prefilled number's code. A new code also needs its
// digits in the prefix list of _applyPrefilledPhone to be recognised there.
const QStringList kFormCountryCodes { QStringLiteral("+91"), QStringLiteral("+1"), QStringLiteral("+44"),
    QStringLiteral("+86") };
// This order is the order of the consent rows on the form.
const QStringList kFormChannels { QStringLiteral("whatsapp"), QStringLiteral("sms"), QStringLiteral("email") };

// False for empty text, as the pattern wants at least one digit. Only 0 to 9 count, not the digits
// of other scripts.
bool formAllDigits(const QString& text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    return digits.match(text).hasMatch();
}

bool formEmailValid(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(([^<>()\[\]\\.,;:\s@"]+(\.[^<>()\[\]\\.,;:\s@"]+)*)|(".+"))@)"
        R"(((\[[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3}\])|(([a-zA-Z\-0-9]+\.)+[a-zA-Z]{2,}))$)"));
    return pattern.match(text).hasMatch();
}

// The fallback stands in for an absent or null value, not for an empty one: a stored country_code
// of "" stays "" and does not become "+91".
QString formText(const QVariantMap& map, const char* key, const QString& fallback = {})
{
    const QVariant value = map.value(QLatin1String(key));
    return value.isNull() || !value.isValid() ? fallback : value.toString();
}

// A missing or non-numeric status counts as active, so both the filled form and the comparison in
// _changedFields start from 5 in that case.
int formStatus(const QVariantMap& map)
{
    bool ok = false;
    const int status = map.value(QStringLiteral("status")).toInt(&ok);
    return ok ? status : CreateCustomerController::kActive;
}
}

// Stores what the form was opened with; the fields stay at their defaults until onInit reads these
// inputs.
CreateCustomerController::CreateCustomerController(ApiService* api, Inputs inputs, QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_existing(std::move(inputs.existingCustomer))
    , m_prefilledPhone(std::move(inputs.prefilledPhone))
{
}

QString CreateCustomerController::defaultProfileImage()
{
    return DotEnv::get(QStringLiteral("DEFAULT_PROFILE_IMAGE"));
}

QStringList CreateCustomerController::countryCodes() const
{
    return kFormCountryCodes;
}

void CreateCustomerController::onInit()
{
    // Read once here, so a later change of the setting does not alter the rules of a form already
    // open.
    m_verification = AppConfig::phoneVerification() == kActive;
    qInfo().noquote() << kCustomerFormTag
            + QStringLiteral("phone verification setting %1, verification %2")
                  .arg(AppConfig::phoneVerification())
                  .arg(m_verification ? "on" : "off");
    // An existing customer's own phone wins over a prefilled one.
    if (!m_existing && !m_prefilledPhone.isEmpty())
        _applyPrefilledPhone(m_prefilledPhone);
    if (m_existing) {
        const QVariantMap& c = *m_existing;
        m_name = formText(c, "name");
        m_email = formText(c, "email");
        m_phone = formText(c, "phone");
        m_countryCode = formText(c, "country_code", QStringLiteral("+91"));
        m_status = formStatus(c);
        m_profileImage = formText(c, "image", defaultProfileImage());
        m_gstin = formText(c, "gstin").toUpper();
        m_company = formText(c, "company_name");
        // The originals stay fixed from here on, and hasPhoneChanged compares against them.
        // Setting the current phone to the same text makes a freshly opened edit count as
        // unchanged, so it asks for no OTP.
        m_originalPhone = formText(c, "phone");
        m_originalCountryCode = formText(c, "country_code", QStringLiteral("+91"));
        m_currentPhone = m_originalPhone;
    }
    // The fields above were written directly, so one signal of each kind covers the whole filling.
    emit inputsChanged();
    emit stateChanged();
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    loadMarketingConfig();
}

// Empties the typed texts without signals; the flags, country code and ticked channels keep their
// values.
void CreateCustomerController::onClose()
{
    m_name.clear();
    m_email.clear();
    m_phone.clear();
    m_otp.clear();
    m_gstin.clear();
    m_company.clear();
}

// ---------------------------------------------------------------- inputs

void CreateCustomerController::setNameInput(const QString& text)
{
    if (text != m_name) {
        m_name = text;
        emit inputsChanged();
    }
}

void CreateCustomerController::setEmailInput(const QString& text)
{
    if (text != m_email) {
        m_email = text;
        emit inputsChanged();
    }
}

// Stores the text and nothing more. Restarting the verification is the job of onPhoneChanged,
// which editPhone calls right after this.
void CreateCustomerController::setPhoneInput(const QString& text)
{
    if (text != m_phone) {
        m_phone = text;
        emit inputsChanged();
    }
}

void CreateCustomerController::setOtpInput(const QString& text)
{
    if (text != m_otp) {
        m_otp = text;
        emit inputsChanged();
    }
}

void CreateCustomerController::setGstinInput(const QString& text)
{
    if (text != m_gstin) {
        m_gstin = text;
        emit inputsChanged();
    }
}

void CreateCustomerController::setCompanyNameInput(const QString& text)
{
    if (text != m_company) {
        m_company = text;
        emit inputsChanged();
    }
}

// An OTP is checked for code and number together, so a new code goes through the same reset as a
// new number. That reset also emits the stateChanged which countryCode relies on.
void CreateCustomerController::chooseCountryCode(const QString& code)
{
    m_countryCode = code;
    onPhoneChanged();
}

void CreateCustomerController::setStatus(int status)
{
    if (status != m_status) {
        m_status = status;
        emit stateChanged();
    }
}

void CreateCustomerController::setProfileImage(const QString& address)
{
    if (address != m_profileImage) {
        m_profileImage = address;
        emit stateChanged();
    }
}

// Logs on each call, unlike the plain phoneVerificationEnabled getter. The logged setting is read
// afresh, while the result is the one stored by onInit.
bool CreateCustomerController::isPhoneVerificationEnabled() const
{
    qInfo().noquote() << kCustomerFormTag
            + QStringLiteral("phone verification setting %1, enabled %2")
                  .arg(AppConfig::phoneVerification())
                  .arg(m_verification ? "true" : "false");
    return m_verification;
}

// False for a new customer, who has no original to differ from. In an edit a new country code
// alone is enough, and putting both original values back makes it false again.
bool CreateCustomerController::hasPhoneChanged() const
{
    if (!m_existing)
        return false;
    return m_currentPhone != m_originalPhone || m_countryCode != m_originalCountryCode;
}

// An edit shows the OTP part once its phone or code differs from the stored one; a passed check
// hides it until the next phone edit.
bool CreateCustomerController::otpSectionShown() const
{
    return m_verification && (!m_existing || hasPhoneChanged()) && !m_otpVerified;
}

// Builds a row for each channel, ticked or not, so consentChanged must follow a change of either
// the settings or the ticks.
QVariantList CreateCustomerController::consentRows() const
{
    QVariantList rows;
    for (const QString& channel : kFormChannels)
        rows.append(QVariantMap { { QStringLiteral("channel"), channel },
            { QStringLiteral("sentence"), m_consent.sentenceFor(channel) },
            { QStringLiteral("ticked"), m_channels.contains(channel) } });
    return rows;
}

// Drops everything tied to the previous number: the sent and verified flags, the typed OTP and the
// error. It reads m_phone, so the new text has to be stored before the call.
void CreateCustomerController::onPhoneChanged()
{
    m_currentPhone = m_phone.trimmed();
    m_otpSent = false;
    m_otpVerified = false;
    m_otpText.clear();
    if (!m_otp.isEmpty()) {
        m_otp.clear();
        emit inputsChanged();
    }
    m_error.clear();
    emit stateChanged();
    emit errorMessageChanged();
}

// Keeps a trimmed copy for the form to show; verifyOtp sends m_otp, not this text.
void CreateCustomerController::onOtpTextChanged(const QString& text)
{
    m_otpText = text.trimmed();
    emit stateChanged();
}

void CreateCustomerController::toggleConsentChannel(const QString& channel)
{
    // removeOne gives false when the channel was not ticked, and then it is added. A channel is
    // therefore listed at most once, in the order of ticking.
    if (!m_channels.removeOne(channel))
        m_channels.append(channel);
    emit consentChanged();
}

QString CreateCustomerController::editPhone(const QString& typed)
{
    QString digits;
    // Compared with '0' to '9' rather than isDigit, which would let in digits that
    // phoneRuleFailure refuses.
    for (const QChar c : typed)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    // Cut after the filtering, so separators take up no room. "+91 98765-43210" gives twelve
    // digits and keeps the first eleven, "91987654321".
    digits.truncate(kPhoneMaxDigits);
    // Stored first, because onPhoneChanged takes the current phone from m_phone.
    setPhoneInput(digits);
    onPhoneChanged();
    return digits;
}

// Filters before cutting, so "27-ab c" becomes "27ABC" and dropped characters do not count towards
// the 15. The field has to show the returned text, which can differ from what was typed.
QString CreateCustomerController::editGstin(const QString& typed)
{
    QString kept;
    for (const QChar c : typed)
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('z')))
            kept += c.toUpper();
    kept.truncate(kGstinMaxLength);
    setGstinInput(kept);
    return kept;
}

void CreateCustomerController::announceError(const QString& message)
{
    // Announced even when unchanged, so the same message shows anew.
    m_error = message;
    emit errorMessageChanged();
}

// The flag submit tests to ignore a second press while a save is running.
void CreateCustomerController::setSaving(bool saving)
{
    m_saving = saving;
    emit stateChanged();
}

// ---------------------------------------------------------------- rules

bool CreateCustomerController::looksOffline()
{
    // One registered service reporting no connection is enough. When neither is registered the
    // answer is online, and the request itself then shows whether the back office can be reached.
    if (auto* connectivity = registry().find<ConnectivityService>(); connectivity && !connectivity->hasInternet())
        return true;
    if (auto* network = registry().find<NetworkConnectivityService>(); network && !network->isConnected())
        return true;
    return false;
}

// Gives the first broken rule, or an empty string when the phone passes; 10 and 11 digits both
// pass. The caller supplies the text for an empty phone and trims beforehand, as a space would
// fail the digits rule.
QString CreateCustomerController::phoneRuleFailure(const QString& phone, const QString& missing)
{
    if (phone.isEmpty())
        return missing;
    if (!formAllDigits(phone))
        return QStringLiteral("Phone number should contain only digits");
    if (phone.size() < 10)
        return QStringLiteral("Phone number should be at least 10 digits");
    if (phone.size() > 11)
        return QStringLiteral("Phone number should not exceed 11 digits");
    return {};
}

// Reports one failure at a time, in the order name, email, phone, OTP. Email may be left empty and
// is checked only when given.
bool CreateCustomerController::validateForm(bool isUpdate)
{
    m_error.clear();
    QString failure;
    const QString email = m_email.trimmed();
    if (m_name.trimmed().isEmpty())
        failure = QStringLiteral("Full Name is required");
    else if (!email.isEmpty() && !formEmailValid(email))
        failure = QStringLiteral("Please enter a valid email address");
    else
        failure = phoneRuleFailure(m_phone.trimmed(), QStringLiteral("Phone Number is required"));
    // Offline no OTP can be asked for; the back office checks phones again.
    if (failure.isEmpty() && isPhoneVerificationEnabled() && !looksOffline()
        && !(isUpdate && !hasPhoneChanged()) && !m_otpVerified)
        failure = QStringLiteral("Please verify OTP before proceeding");
    qInfo().noquote() << kCustomerFormTag + QStringLiteral("validation ")
            + (failure.isEmpty() ? QStringLiteral("passed") : QStringLiteral("failed: ") + failure);
    m_error = failure;
    emit errorMessageChanged();
    return failure.isEmpty();
}

// Writes the fields without signals, as onInit emits them afterwards. Text without digits leaves
// the form as it was.
void CreateCustomerController::_applyPrefilledPhone(const QString& text)
{
    QString digits;
    for (const QChar c : text)
        if (c.isDigit())
            digits += c;
    if (digits.isEmpty())
        return;
    for (const char* prefix : { "91", "44", "86", "1" }) {
        const QString p = QString::fromLatin1(prefix);
        // A prefix counts as a country code only if exactly ten digits follow. "+91 98765 43210"
        // gives code +91 and phone 9876543210, while the ten-digit 9198765432 does not match and
        // stays whole.
        if (digits.startsWith(p) && digits.size() == p.size() + 10
            && kFormCountryCodes.contains(QLatin1Char('+') + p)) {
            m_countryCode = QLatin1Char('+') + p;
            m_phone = digits.mid(p.size());
            return;
        }
    }
    // No known code: a longer number keeps its last ten digits, a shorter one stays as it is, and
    // the country code keeps its default.
    m_phone = digits.size() > 10 ? digits.right(10) : digits;
}

// Sets the fields directly and then emits each signal once, so listeners see a fully emptied form
// and not a half-cleared one. Whatever is still needed must be copied before the call.
void CreateCustomerController::_clearForm()
{
    m_name.clear();
    m_email.clear();
    m_phone.clear();
    m_otp.clear();
    m_gstin.clear();
    m_company.clear();
    m_countryCode = QStringLiteral("+91");
    m_status = kActive;
    m_error.clear();
    m_otpSent = false;
    m_otpVerified = false;
    m_channels.clear();
    emit inputsChanged();
    emit stateChanged();
    emit errorMessageChanged();
    emit consentChanged();
}

// ---------------------------------------------------------------- one-time password

void CreateCustomerController::requestOtp()
{
    sendOtp();
}

void CreateCustomerController::confirmOtp()
{
    verifyOtp();
}

QCoro::Task<> CreateCustomerController::sendOtp()
{
    // Copied now, so the number validated here is the one sent, even if the field is edited during
    // the connection check below.
    const QString phone = m_phone.trimmed();
    if (const QString failure = phoneRuleFailure(phone, QStringLiteral("Phone number is required"));
        !failure.isEmpty()) {
        announceError(failure);
        co_return;
    }
    QPointer<CreateCustomerController> self(this);
    // The services may hold an outdated state, so each one registered is asked to check again
    // before giving up. If the form still looks offline afterwards, it returns without a message.
    if (looksOffline()) {
        if (auto* connectivity = registry().find<ConnectivityService>())
            co_await connectivity->checkInternetConnection();
        if (!self)
            co_return;
        if (auto* network = registry().find<NetworkConnectivityService>())
            co_await network->recheckNow();
        // The form is tested first, since it may have closed during either check.
        if (!self || looksOffline())
            co_return;
    }
    if (!m_api) {
        announceError(QStringLiteral("Failed to send OTP"));
        co_return;
    }
    // Raised before the wait so the form can show progress, and lowered at the end on every path
    // that finds the form still there.
    m_sendingOtp = true;
    m_error.clear();
    emit stateChanged();
    emit errorMessageChanged();
    QVariantMap answer;
    bool thrown = false;
    try {
        auto sending = m_api->sendOtp(m_countryCode, phone);
        answer = co_await std::move(sending);
    } catch (const std::exception& e) {
        qWarning().noquote() << kCustomerFormTag + QStringLiteral("OTP send failed: ")
                + QString::fromUtf8(e.what());
        // Only noted here. The members may not be touched until the check of self below has shown
        // that the form still exists.
        thrown = true;
    }
    if (!self)
        co_return;
    if (thrown) {
        announceError(QStringLiteral("An error occurred while sending OTP"));
    } else if (answer.value(QStringLiteral("success")).toBool()) {
        m_otpSent = true;
        // A newly sent code replaces any earlier check, so the customer has to pass this one.
        m_otpVerified = false;
        const QString message = answer.value(QStringLiteral("message")).toString();
        AppSnackbar::instance().showTitled(QStringLiteral("success"), QStringLiteral("Success"),
            message.isEmpty() ? QStringLiteral("OTP sent successfully") : message,
            AppSnackbar::displayMs);
    } else if (!answer.value(QStringLiteral("isConnectivityError")).toBool()) {
        // No answer at all stays silent; a refusal says why, whatever its words.
        const QString message = answer.value(QStringLiteral("message")).toString();
        announceError(message.isEmpty() ? QStringLiteral("Failed to send OTP") : message);
    }
    m_sendingOtp = false;
    emit stateChanged();
}

// Sets the flag that validateForm asks for. It sends the typed OTP with the country code and phone
// as they are at the moment of the call.
QCoro::Task<> CreateCustomerController::verifyOtp()
{
    const QString otp = m_otp.trimmed();
    if (otp.isEmpty()) {
        announceError(QStringLiteral("Please enter OTP"));
        co_return;
    }
    if (!m_api) {
        announceError(QStringLiteral("An error occurred while verifying OTP"));
        co_return;
    }
    QPointer<CreateCustomerController> self(this);
    m_verifyingOtp = true;
    m_error.clear();
    emit stateChanged();
    emit errorMessageChanged();
    // The same pattern as sendOtp: the outcome is kept in locals and applied to the form only
    // after self is tested.
    QVariantMap answer;
    bool thrown = false;
    try {
        auto verifying = m_api->verifyOtp(m_countryCode, otp, m_phone.trimmed());
        answer = co_await std::move(verifying);
    } catch (const std::exception& e) {
        qWarning().noquote() << kCustomerFormTag + QStringLiteral("OTP check failed: ")
                + QString::fromUtf8(e.what());
        thrown = true;
    }
    if (!self)
        co_return;
    if (thrown) {
        // A failed attempt also withdraws an earlier pass.
        m_otpVerified = false;
        announceError(QStringLiteral("An error occurred while verifying OTP"));
    } else if (answer.value(QStringLiteral("success")).toBool()) {
        m_otpVerified = true;
        AppSnackbar::instance().showTitled(QStringLiteral("success"), QStringLiteral("Success"),
            QStringLiteral("OTP verified successfully"), AppSnackbar::displayMs);
    } else {
        m_otpVerified = false;
        const QString message = answer.value(QStringLiteral("message")).toString();
        announceError(message.isEmpty() ? QStringLiteral("Invalid OTP") : message);
    }
    m_verifyingOtp = false;
    emit stateChanged();
}

// ---------------------------------------------------------------- consent

QCoro::Task<> CreateCustomerController::loadMarketingConfig()
{
    MarketingConsentService* service = _marketing();
    if (!service)
        co_return;
    // Shown at once, so the consent part does not wait for the network. If the refresh below
    // throws, these cached settings stay in use.
    m_consent = service->cachedConfig();
    emit consentChanged();
    QPointer<CreateCustomerController> self(this);
    try {
        auto refreshing = service->refreshConfig();
        // Held in a local until self is tested; assigning the awaited result straight to m_consent
        // could write into a destroyed form.
        const MarketingConsentConfig fresh = co_await std::move(refreshing);
        if (!self)
            co_return;
        m_consent = fresh;
        emit consentChanged();
    } catch (const std::exception& e) {
        qWarning().noquote() << kCustomerFormTag + QStringLiteral("consent settings: ")
                + QString::fromUtf8(e.what());
    }
}

// Looked up at each use and null when the service is not registered, which callers treat as having
// nothing to do.
MarketingConsentService* CreateCustomerController::_marketing()
{
    return registry().find<MarketingConsentService>();
}

// Empty when consent is switched off, no channel is ticked, or the contact details serve none of
// the ticked ones. The phone goes in with its code: +91 and 9876543210 give +919876543210.
std::optional<QJsonObject> CreateCustomerController::_consentPayload(std::optional<qint64> customerId) const
{
    if (!m_consent.enabled || m_channels.isEmpty())
        return std::nullopt;
    return ConsentPayload::consentPayload(customerId, m_email, m_name,
        ConsentPayload::internationalPhone(m_countryCode, m_phone), m_channels);
}

// Does nothing without a record or a service, so callers can pass an empty consent on unchecked.
void CreateCustomerController::_recordConsent(const std::optional<QJsonObject>& record) const
{
    MarketingConsentService* service = _marketing();
    if (!record || !service)
        return;
    // In the background: the form may be gone before the answer.
    service->record(*record);
}

// The counterpart of _recordConsent for when the back office gave no answer: the record joins the
// service's pending ones instead of being sent.
void CreateCustomerController::_queueConsent(const std::optional<QJsonObject>& record) const
{
    if (MarketingConsentService* service = _marketing(); record && service)
        service->pending().queue(*record);
}

// ---------------------------------------------------------------- saving

QVariantMap CreateCustomerController::createPayload() const
{
    return { { QStringLiteral("country_code"), m_countryCode },
        { QStringLiteral("email"), m_email.trimmed() }, { QStringLiteral("name"), m_name.trimmed() },
        { QStringLiteral("phone"), m_phone.trimmed() }, { QStringLiteral("status"), m_status },
        { QStringLiteral("gstin"), m_gstin.trimmed().toUpper() },
        { QStringLiteral("company_name"), m_company.trimmed() } };
}

// Compares the trimmed inputs with the stored customer and returns the fields that differ.
// Clearing a field counts as a change and sends an empty text; a map without entries means nothing
// was edited.
QVariantMap CreateCustomerController::_changedFields() const
{
    const QVariantMap stored = m_existing.value_or(QVariantMap {});
    QVariantMap changes;
    const auto differs = [&stored](const char* key, const QString& now) {
        return now != formText(stored, key);
    };
    if (differs("name", m_name.trimmed()))
        changes.insert(QStringLiteral("name"), m_name.trimmed());
    if (differs("email", m_email.trimmed()))
        changes.insert(QStringLiteral("email"), m_email.trimmed());
    // Phone and code travel as a pair: changing +91 to +44 on the same number sends both. The
    // "+91" fallback matches the one in onInit, so a customer stored without a code does not look
    // edited.
    if (differs("phone", m_phone.trimmed())
        || m_countryCode != formText(stored, "country_code", QStringLiteral("+91"))) {
        changes.insert(QStringLiteral("phone"), m_phone.trimmed());
        changes.insert(QStringLiteral("country_code"), m_countryCode);
    }
    if (m_status != formStatus(stored))
        changes.insert(QStringLiteral("status"), m_status);
    // Both sides are upper-cased, so a stored "27abc" shown as "27ABC" is no change.
    if (m_gstin.trimmed().toUpper() != formText(stored, "gstin").toUpper())
        changes.insert(QStringLiteral("gstin"), m_gstin.trimmed().toUpper());
    if (differs("company_name", m_company.trimmed()))
        changes.insert(QStringLiteral("company_name"), m_company.trimmed());
    return changes;
}

void CreateCustomerController::submit()
{
    // Holds off a second press: the tasks below start at once and set the flag before their first
    // wait.
    if (m_saving)
        return;
    if (m_existing)
        updateCustomer(m_existing->value(QStringLiteral("id")).toLongLong());
    else
        createCustomer();
}

QCoro::Task<bool> CreateCustomerController::createCustomer()
{
    if (!validateForm(false)) {
        announceError(m_error);
        co_return false;
    }
    // Payload and consent are taken before the wait, as the fields can be edited meanwhile and
    // _clearForm empties them later.
    const QVariantMap payload = createPayload();
    // Built without a customer id, which does not exist until the back office answers.
    const std::optional<QJsonObject> consent = _consentPayload(std::nullopt);
    QPointer<CreateCustomerController> self(this);
    setSaving(true);
    m_error.clear();
    emit errorMessageChanged();
    ApiResponse response;
    // With no API service the customer goes the same way as with no connection, into the offline
    // save.
    bool unanswered = !m_api;
    if (m_api) {
        try {
            auto creating = m_api->createCustomer(payload);
            response = co_await std::move(creating);
            unanswered = response.isConnectivityError;
        } catch (const std::exception& e) {
            qWarning().noquote() << kCustomerFormTag + QStringLiteral("create failed: ")
                    + QString::fromUtf8(e.what());
            // An exception carries no refusal from the back office, so it counts as unanswered and
            // the customer is kept for later.
            unanswered = true;
        }
    }
    if (!self)
        co_return false;
    if (response.success) {
        const QJsonValue data = response.data.value_or(QJsonValue());
        bool ok = false;
        // Goes through text so that an id sent as 42 or as "42" both give 42. A missing id leaves
        // ok false, and the consent is then recorded without customer_id.
        const qint64 newId = data.toObject().value(QLatin1String("id")).toVariant().toString().toLongLong(&ok);
        if (consent) {
            QJsonObject withId = *consent;
            if (ok && newId > 0)
                withId.insert(QStringLiteral("customer_id"), newId);
            _recordConsent(withId);
        }
        // Cleared before the signals, so listeners find an empty form; the new customer reaches
        // them from the answer, not from the fields.
        _clearForm();
        // An answer that is not an object holds no customer to pass on; customerSaved still tells
        // the opener of the success.
        if (data.isObject())
            emit customerCreated(data.toObject().toVariantMap());
        emit closeRequested();
        AppSnackbar::instance().showTitled(QStringLiteral("success"), QStringLiteral("Success"),
            QStringLiteral("Customer created successfully"), AppSnackbar::displayMs);
        emit customerSaved();
    } else if (!unanswered) {
        // A refusal, whatever its words: nothing is kept for later.
        announceError(response.message);
        setSaving(false);
        co_return false;
    } else {
        // Queued without a customer_id, as the back office has not assigned one yet.
        _queueConsent(consent);
        auto keeping = _queueCustomerForSync(payload);
        co_await std::move(keeping);
        if (!self)
            co_return true;
    }
    setSaving(false);
    co_return true;
}

// Takes the payload by value so that the coroutine owns its copy. It has no wait inside, so it is
// finished by the time the caller awaits it.
QCoro::Task<> CreateCustomerController::_queueCustomerForSync(QVariantMap payload)
{
    auto* database = registry().find<DatabaseService>();
    if (!database) {
        announceError(QStringLiteral("No internet. Please retry when online."));
        co_return;
    }
    const BoxResult<QString> saved = database->savePendingCustomer(payload);
    if (!saved.error.isEmpty()) {
        qWarning().noquote() << kCustomerFormTag + QStringLiteral("offline save failed: ") + saved.error;
        announceError(QStringLiteral("Failed to save customer. Please try again."));
        co_return;
    }
    // Cleared only after the save went through; the failures above return earlier and leave the
    // typed data in place for another try.
    _clearForm();
    QVariantMap local = payload;
    // The id is derived from the key of the saved entry, so the opener can use the customer before
    // the back office has given it a real one.
    local.insert(QStringLiteral("id"), PendingCustomer::idForKey(saved.value));
    emit customerCreated(local);
    emit closeRequested();
    AppSnackbar::instance().showTitled(QStringLiteral("orange"), QStringLiteral("Saved Offline"),
        QStringLiteral("Customer saved. Will sync automatically when internet is restored."),
        kOfflineNoticeMs);
    emit customerSaved();
}

// Follows createCustomer, but sends the changed fields alone, knows the id for the consent from
// the start, and leaves the form's fields filled.
QCoro::Task<> CreateCustomerController::updateCustomer(qint64 id)
{
    if (!validateForm(true)) {
        announceError(m_error);
        co_return;
    }
    const QVariantMap changes = _changedFields();
    const std::optional<QJsonObject> consent = _consentPayload(id);
    QPointer<CreateCustomerController> self(this);
    setSaving(true);
    m_error.clear();
    emit errorMessageChanged();
    ApiResponse response;
    bool unanswered = !m_api;
    if (m_api) {
        try {
            auto updating = m_api->updateCustomer(id, changes);
            response = co_await std::move(updating);
            unanswered = response.isConnectivityError;
        } catch (const std::exception& e) {
            qWarning().noquote() << kCustomerFormTag + QStringLiteral("update failed: ")
                    + QString::fromUtf8(e.what());
            unanswered = true;
        }
    }
    if (!self)
        co_return;
    if (response.success) {
        _recordConsent(consent);
        emit closeRequested();
        AppSnackbar::instance().showTitled(QStringLiteral("success"), QStringLiteral("Success"),
            QStringLiteral("Customer updated successfully"), AppSnackbar::displayMs);
        emit customerSaved();
    } else if (!unanswered) {
        // A refusal keeps the form open with its edits, and nothing is queued.
        announceError(response.message);
    } else {
        _queueConsent(consent);
        _queueCustomerUpdateForSync(id, changes);
    }
    setSaving(false);
}

// Queues the changed fields under the customer's id, then closes the form as a finished save
// would. The caller has already queued the consent.
void CreateCustomerController::_queueCustomerUpdateForSync(qint64 id, const QVariantMap& changes)
{
    PendingCustomerUpdateQueue().queue(id, changes);
    emit closeRequested();
    AppSnackbar::instance().showTitled(QStringLiteral("orange"), QStringLiteral("Saved Offline"),
        QStringLiteral("Customer changes saved. Will sync automatically when internet is restored."),
        kOfflineNoticeMs);
    emit customerSaved();
}
