#include "AddressPanelController.h"

#include "ApiService.h"
#include "AppSnackbar.h"
#include "DatabaseService.h"
#include "FlushedAddressIds.h"
#include "PendingAddressQueue.h"
#include "PostcodeFinder.h"
#include "ServiceRegistry.h"
#include "ServiceSelectionController.h"

#include <QCoro/QCoroSignal>
#include <QDebug>
#include <QRegularExpression>

namespace {
const QString kTag = QStringLiteral("[AddressPanel] ");

void notice(const QString& kind, const QString& title, const QString& message,
    qint64 ms = AppSnackbar::displayMs)
{
    AppSnackbar::instance().showTitled(kind, title, message, ms);
}

void errorNotice(const QString& message)
{
    notice(QStringLiteral("error"), QStringLiteral("Error"), message);
}

std::optional<QString> present(const QString& text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

const QStringList kFields = { QStringLiteral("recipientName"), QStringLiteral("phone"),
    QStringLiteral("label"), QStringLiteral("address"), QStringLiteral("apartment"),
    QStringLiteral("city"), QStringLiteral("state"), QStringLiteral("postCode"),
    QStringLiteral("latitude"), QStringLiteral("longitude") };
}

AddressPanelController::AddressPanelController(ApiService& api,
    ServiceSelectionController& selection, DeliveryCustomers& customers, QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_selection(selection)
    , m_customers(customers)
{
    connect(&m_customers, &DeliveryCustomers::selectedCustomerChanged, this,
        &AddressPanelController::changed);
}

AddressPanelController::~AddressPanelController() = default;

QString AddressPanelController::customerName() const
{
    const auto customer = m_customers.selectedCustomer();
    return customer ? customer->name : QString();
}

QString AddressPanelController::customerPhone() const
{
    const auto customer = m_customers.selectedCustomer();
    return customer ? customer->phone : QString();
}

QString AddressPanelController::iconForLabel(const QString& label)
{
    const QString lower = label.toLower();
    if (lower.contains(QLatin1String("home")))
        return QStringLiteral("home");
    if (lower.contains(QLatin1String("office")) || lower.contains(QLatin1String("work")))
        return QStringLiteral("work");
    return QStringLiteral("location");
}

QVariantList AddressPanelController::addressRows() const
{
    QVariantList rows;
    for (const CustomerAddress& a : m_addresses)
        rows.append(QVariantMap { { QStringLiteral("id"), a.id }, { QStringLiteral("label"), a.label },
            { QStringLiteral("fullAddress"), a.getFullAddress() },
            { QStringLiteral("icon"), iconForLabel(a.label) },
            { QStringLiteral("chosen"), m_chosenId == a.id }, { QStringLiteral("queued"), a.id < 0 } });
    return rows;
}

QString AddressPanelController::normalisePostcode(const QString& text)
{
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    return text.trimmed().toUpper().replace(spaces, QStringLiteral(" "));
}

bool AddressPanelController::isValidPostcode(const QString& normalised)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Z0-9][A-Z0-9 \\-]{1,8}[A-Z0-9]$"));
    return pattern.match(normalised).hasMatch();
}

bool AddressPanelController::needsCourierCheck(const QString& normalised)
{
    static const QRegularExpression digits(QStringLiteral("^\\d{5,10}$"));
    return digits.match(normalised).hasMatch();
}

void AddressPanelController::setLoading(bool loading)
{
    m_loading = loading;
    emit changed();
}

void AddressPanelController::open()
{
    m_chosenId.reset();
    m_addresses.clear();
    m_queue = std::make_unique<PendingAddressQueue>();
    closeForm();
    emit changed();
    load();
}

QCoro::Task<> AddressPanelController::load()
{
    const std::optional<DeliveryCustomer> customer = m_customers.selectedCustomer();
    if (!customer) {
        errorNotice(QStringLiteral("Please select a customer first"));
        emit closeRequested();
        co_return;
    }
    if (!m_queue)
        m_queue = std::make_unique<PendingAddressQueue>();
    QPointer<AddressPanelController> self(this);
    const qint64 customerId = customer->id;
    setLoading(true);

    auto flushing = m_queue->flush(m_api);
    const QMap<qint64, qint64> sent = co_await std::move(flushing);
    if (!self)
        co_return;
    adoptFlushedAddressIds(m_selection, sent);

    auto fetching = m_api.fetchCustomerAddresses(customerId);
    const CustomerAddressListResponse fetched = co_await std::move(fetching);
    if (!self)
        co_return;
    const QList<CustomerAddress> queued = m_queue->pendingFor(customerId);
    auto* database = ServiceRegistry::instance().find<DatabaseService>();
    QList<CustomerAddress> list;
    if (!fetched.error) {
        list = fetched.data;
        if (database) {
            QVariantList maps;
            for (const CustomerAddress& a : fetched.data)
                maps.append(a.toJson().toVariantMap());
            if (const BoxStatus saved = database->saveCustomerAddresses(customerId, maps); !saved)
                qDebug().noquote() << kTag + QStringLiteral("caching addresses failed: ") + saved.error;
        }
    } else {
        qDebug().noquote() << kTag + QStringLiteral("Error loading addresses: ") + *fetched.error;
        if (database) {
            const BoxResult<QVariantList> cached = database->getCachedCustomerAddresses(customerId);
            if (!cached.error.isEmpty())
                qDebug().noquote() << kTag + QStringLiteral("reading cached addresses failed: ")
                        + cached.error;
            for (const QVariant& map : cached.value)
                if (auto a = CustomerAddress::fromJson(QJsonObject::fromVariantMap(map.toMap())))
                    list.append(*a);
        }
        if (list.isEmpty() && queued.isEmpty())
            errorNotice(QStringLiteral("Failed to load addresses"));
    }
    m_addresses = list + queued;
    setLoading(false);
}

void AddressPanelController::selectAddress(int row)
{
    if (row < 0 || row >= m_addresses.size())
        return;
    const CustomerAddress chosen = m_addresses.at(row);
    m_chosenId = chosen.id;
    emit changed();
    m_selection.setDeliveryAddress(chosen.getFullAddress(), chosen.id, chosen.label);
    emit closeRequested();
    notice(QStringLiteral("success"), QStringLiteral("Address Selected"), chosen.label,
        kSelectedNoticeMs);
}

QString AddressPanelController::formTitle() const
{
    return m_editing ? QStringLiteral("Edit Address") : QStringLiteral("Add New Address");
}

QString AddressPanelController::formFor() const
{
    const auto customer = m_customers.selectedCustomer();
    return customer ? QStringLiteral("For: ") + customer->name : QString();
}

QString AddressPanelController::saveText() const
{
    return m_editing ? QStringLiteral("Save Changes") : QStringLiteral("Save Address");
}

void AddressPanelController::openForm(int row)
{
    m_editing.reset();
    if (row >= 0 && row < m_addresses.size())
        m_editing = m_addresses.at(row);
    const auto customer = m_customers.selectedCustomer();
    const QString name = customer ? customer->name : QString();
    const QString phone = customer ? customer->phone : QString();
    m_form.clear();
    for (const QString& key : kFields)
        m_form.insert(key, QString());
    if (m_editing) {
        const AddressDetails& d = m_editing->details;
        m_form[QStringLiteral("recipientName")] = present(d.recipientName.value_or(QString())).value_or(name);
        m_form[QStringLiteral("phone")] = present(d.phone.value_or(QString())).value_or(phone);
        m_form[QStringLiteral("label")] = m_editing->label;
        m_form[QStringLiteral("address")] = m_editing->address;
        m_form[QStringLiteral("apartment")] = d.apartment.value_or(QString());
        m_form[QStringLiteral("city")] = d.city.value_or(QString());
        m_form[QStringLiteral("state")] = d.state.value_or(QString());
        m_form[QStringLiteral("postCode")] = d.postCode.value_or(QString());
    } else {
        m_form[QStringLiteral("recipientName")] = name;
        m_form[QStringLiteral("phone")] = phone;
    }
    if (m_finder)
        m_finder->deleteLater();
    m_finder = nullptr;
    if (!m_editing) {
        m_finder = new PostcodeFinder(
            [this](QString postcode) { return m_api.lookupAddressesByPostcode(postcode); }, this);
        connect(m_finder, &PostcodeFinder::picked, this, &AddressPanelController::fillFromFinder);
    }
    m_formOpen = true;
    emit formChanged();
}

void AddressPanelController::closeForm()
{
    if (m_finder)
        m_finder->deleteLater();
    m_finder = nullptr;
    m_formOpen = false;
    m_editing.reset();
    emit formChanged();
}

QString AddressPanelController::field(const QString& name) const
{
    return m_form.value(name).toString();
}

void AddressPanelController::setField(const QString& name, const QString& value)
{
    QString kept = value;
    if (name == QLatin1String("postCode")) {
        kept.clear();
        for (const QChar c : value)
            if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')
                || c == u' ' || c == u'-')
                kept.append(c.toUpper());
        kept.truncate(kPostcodeMaxLength);
    }
    if (m_form.value(name).toString() == kept && m_form.contains(name))
        return;
    m_form[name] = kept;
    emit formChanged();
}

void AddressPanelController::fillFromFinder(const QVariantMap& entry)
{
    const auto text = [&](const char* key) { return entry.value(QLatin1String(key)).toString(); };
    m_form[QStringLiteral("address")] = entry.contains(QStringLiteral("line1")) ? text("line1")
        : text("label");
    m_form[QStringLiteral("apartment")] = text("line2");
    if (!text("city").isEmpty())
        m_form[QStringLiteral("city")] = text("city");
    m_form[QStringLiteral("state")] = text("county");
    m_form[QStringLiteral("postCode")] = text("postcode");
    m_form[QStringLiteral("latitude")] = text("latitude");
    m_form[QStringLiteral("longitude")] = text("longitude");
    emit formChanged();
}

void AddressPanelController::save()
{
    if (!m_saving)
        saveAddress();
}

void AddressPanelController::answerWarnings(bool saveAnyway)
{
    emit warningsAnswered(saveAnyway);
}

QCoro::Task<> AddressPanelController::saveAddress()
{
    const QString label = field(QStringLiteral("label")).trimmed();
    const QString street = field(QStringLiteral("address")).trimmed();
    const QString city = field(QStringLiteral("city")).trimmed();
    const QString state = field(QStringLiteral("state")).trimmed();
    if (label.isEmpty() || street.isEmpty() || city.isEmpty()
        || field(QStringLiteral("postCode")).trimmed().isEmpty()) {
        errorNotice(QStringLiteral("Label, Address, City and Postcode / Pin Code are required"));
        co_return;
    }
    const QString postcode = normalisePostcode(field(QStringLiteral("postCode")));
    if (!isValidPostcode(postcode)) {
        errorNotice(QStringLiteral("Enter a valid postcode or pin code"));
        co_return;
    }
    if (!m_queue)
        m_queue = std::make_unique<PendingAddressQueue>();
    QPointer<AddressPanelController> self(this);
    m_saving = true;
    emit formChanged();
    const auto done = [self] {
        if (self) {
            self->m_saving = false;
            emit self->formChanged();
        }
    };
    if (needsCourierCheck(postcode)) {
        auto checking = m_api.validateDeliveryAddress(street, city, postcode, state);
        const QStringList warnings = co_await std::move(checking);
        if (!self)
            co_return;
        if (!warnings.isEmpty()) {
            emit confirmRequested(warnings);
            auto answering = qCoro(this, &AddressPanelController::warningsAnswered);
            const bool saveAnyway = co_await std::move(answering);
            if (!self || !saveAnyway) {
                done();
                co_return;
            }
        }
    }

    CreateAddressRequest request;
    request.label = label;
    request.address = street;
    request.details.city = city;
    request.details.state = present(state);
    request.details.apartment = present(field(QStringLiteral("apartment")).trimmed());
    request.details.recipientName = present(field(QStringLiteral("recipientName")).trimmed());
    request.details.phone = present(field(QStringLiteral("phone")).trimmed());
    request.details.postCode = postcode;
    request.details.latitude = present(field(QStringLiteral("latitude")));
    request.details.longitude = present(field(QStringLiteral("longitude")));
    const auto customer = m_customers.selectedCustomer();
    const qint64 customerId = customer ? customer->id : 0;
    const std::optional<CustomerAddress> editing = m_editing;

    if (editing && editing->id < 0) {
        m_queue->replace(editing->id, customerId, request);
        auto reloading = closeAndReload(QStringLiteral("warning"), QStringLiteral("Saved Offline"),
            QStringLiteral("Address updated. Will sync automatically when internet is restored."),
            kOfflineNoticeMs);
        co_await std::move(reloading);
        done();
        co_return;
    }

    ApiResponse answer;
    if (editing) {
        auto updating = m_api.updateCustomerAddress(customerId, editing->id, request);
        answer = co_await std::move(updating);
    } else {
        auto creating = m_api.createCustomerAddress(customerId, request);
        answer = co_await std::move(creating);
    }
    if (!self)
        co_return;
    if (answer.success && answer.data) {
        auto reloading = closeAndReload(QStringLiteral("success"), QStringLiteral("Success"),
            editing ? QStringLiteral("Address updated successfully")
                    : QStringLiteral("Address added successfully"),
            AppSnackbar::displayMs);
        co_await std::move(reloading);
    } else if (!editing && answer.isConnectivityError) {
        auto queueing = queueOffline(customerId, request);
        co_await std::move(queueing);
    } else if (!editing) {
        // A refusal is the back office's answer, not a lost connection: the
        // cashier corrects the form rather than queueing an address it refused.
        errorNotice(answer.message.isEmpty() ? QStringLiteral("Failed to create address") : answer.message);
    } else if (answer.isConnectivityError) {
        errorNotice(QStringLiteral("Failed to update address. Please try again when online."));
    } else {
        errorNotice(answer.message);
    }
    done();
}

QCoro::Task<> AddressPanelController::queueOffline(qint64 customerId, CreateAddressRequest request)
{
    m_queue->queue(customerId, request);
    auto reloading = closeAndReload(QStringLiteral("warning"), QStringLiteral("Saved Offline"),
        QStringLiteral("Address saved. Will sync automatically when internet is restored."),
        kOfflineNoticeMs);
    co_await std::move(reloading);
}

QCoro::Task<> AddressPanelController::closeAndReload(
    QString kind, QString title, QString message, qint64 ms)
{
    closeForm();
    auto reloading = load();
    co_await std::move(reloading);
    notice(kind, title, message, ms);
}
