/*
 * Connects the one settings controller to the parts of the terminal that read or change its
 * values. registerController makes it and gives it a port list, a category reader and a test
 * display; controller() does this on demand, so callers need not care whether start-up has
 * registered it. The classes at the end offer narrow views of it, forwarding calls and turning its
 * signals into changed. They use it without a null check, which relies on its being registered
 * permanently.
 */
#include "PosSettingsWiring.h"

#include "CatalogueStore.h"
#include "DatabaseService.h"
#include "CustomerDisplay.h"
#include "CustomerDisplayService.h"
#include "PosSettingsController.h"
#include "PosSettingsKeys.h"
#include "Preferences.h"
#include "QrDisplaySerialSink.h"
#include "ServiceRegistry.h"

namespace {
// "Show test screen" drives the terminal's customer display service.
class ServiceTestDisplay : public CustomerDisplay {
public:
    void holdForPayment() override { CustomerDisplayService::instance().holdForPayment(); }
    QCoro::Task<> showPayment(const QString& amount, const QString& hint, const QString& orderNumber,
        const QString& qrData) override
    {
        return CustomerDisplayService::instance().showPayment(amount, hint, orderNumber, qrData);
    }
    void releasePayment() override { CustomerDisplayService::instance().releasePayment(); }
    QCoro::Task<> clear() override { return CustomerDisplayService::instance().clear(); }
};

// The feeds, the relay and caller ID read the saved switches at each use.
class PosFeedSettings : public FeedSettings {
public:
    // Going through controller() makes the settings controller when it is not there yet, so a feed
    // may ask before anyone has registered it.
    bool autoPrintKot() const override { return PosSettingsWiring::controller()->savedAutoPrintKot(); }
    bool aggregatorSound() const override { return PosSettingsWiring::controller()->savedAggregatorSound(); }
    bool showHoldButton() const override { return PosSettingsWiring::controller()->showHoldButton(); }
};

// A coroutine only in form, to fit the category reader: it waits for nothing and runs straight
// through. A missing database and a failed read both give an empty list, so the caller cannot tell
// them from a terminal without categories; only the failed read is logged.
QCoro::Task<QList<PosSettingsController::CategoryRow>> storedCategoryRows()
{
    QList<PosSettingsController::CategoryRow> rows;
    auto* db = registry().find<DatabaseService>();
    if (!db)
        co_return rows;
    auto* catalogue = registry().find<CatalogueStore>();
    // Declared outside the if because catalogue points into it until the rows are copied. This
    // stand-by store is not registered and goes when the function ends.
    std::unique_ptr<CatalogueStore> own;
    if (!catalogue) {
        own = std::make_unique<CatalogueStore>(db);
        catalogue = own.get();
    }
    const auto read = catalogue->getCategories();
    if (!read) {
        qWarning().noquote() << QStringLiteral("[PosSettings] could not read categories: ") + read.error;
        co_return rows;
    }
    for (const StoredCategory& c : *read)
        rows.append({ int(c.id), c.name, c.sortOrder });
    co_return rows;
}
}

namespace PosSettingsWiring {

void registerController(Preferences& preferences)
{
    // A second call changes nothing: the first controller stays, even if other preferences are
    // passed.
    if (registry().find<PosSettingsController>())
        return;
    auto* settings = new PosSettingsController(preferences);
    settings->setPortLister([] {
        // Ports a test rig or the demo adds (a pty pair), as the scale lists them.
        QStringList ports = QrDisplaySerialSink::availablePorts();
        // The variable is split at colons, empty parts are dropped and a port already listed is
        // not added again. With "/dev/pts/3::/dev/pts/4" and /dev/pts/3 already in the list, only
        // /dev/pts/4 is appended.
        for (const QString& extra : qEnvironmentVariable("BRELVO_SERIAL_PORTS").split(QLatin1Char(':'), Qt::SkipEmptyParts))
            if (!ports.contains(extra))
                ports << extra;
        return ports;
    });
    settings->setCategoryReader([] { return storedCategoryRows(); });
    settings->setCustomerDisplay(std::make_shared<ServiceTestDisplay>());
    // Registered last, so whoever finds the controller gets it with the lister, the reader and the
    // display in place.
    registry().put(settings, { .permanent = true, .qmlName = QStringLiteral("posSettings") });
}

PosSettingsController* controller()
{
    // registerController puts one in when the lookup fails, which is why the callers in this file
    // use the result without a null check.
    if (!registry().find<PosSettingsController>())
        registerController(Preferences::instance());
    return registry().find<PosSettingsController>();
}

std::shared_ptr<FeedSettings> feedSettings()
{
    // Makes a new object at each call; it has no state, so all of them answer from the same
    // controller.
    return std::make_shared<PosFeedSettings>();
}

std::optional<bool> cartButton(const QString& key)
{
    const PosSettingsController* settings = controller();
    if (key == PosSettingsKeys::kDue)
        return settings->showDueButton();
    if (key == PosSettingsKeys::kPlaceOrder)
        return settings->showPlaceOrderButton();
    // No value means that the key is neither of the two above, which a caller can tell apart from
    // a button that is switched off.
    return std::nullopt;
}
}

PosCategoryLayoutSettings::PosCategoryLayoutSettings(PosSettingsController* settings, QObject* parent)
    : CategoryLayoutSettings(parent)
    , m_settings(settings)
{
    // This interface offers both the category layout and the hold button, so changes of either
    // group must reach its listeners.
    connect(settings, &PosSettingsController::categoriesChanged, this, &CategoryLayoutSettings::changed);
    connect(settings, &PosSettingsController::buttonsChanged, this, &CategoryLayoutSettings::changed);
}

QString PosCategoryLayoutSettings::layout() const
{
    return m_settings->categoryLayout();
}

void PosCategoryLayoutSettings::setCategoryLayout(const QString& value)
{
    m_settings->setCategoryLayout(value);
}

bool PosCategoryLayoutSettings::showHoldButton() const
{
    return m_settings->showHoldButton();
}

PosMenuCategorySettings::PosMenuCategorySettings(PosSettingsController* settings, QObject* parent)
    : MenuCategorySettings(parent)
    , m_settings(settings)
{
    // Hidden categories and their order are all this interface offers, so the buttons' signal is
    // not linked here.
    connect(settings, &PosSettingsController::categoriesChanged, this, &MenuCategorySettings::changed);
}

QSet<QString> PosMenuCategorySettings::hiddenCategoryIds() const
{
    // Kept in a named list because both iterators must come from one object; calling the getter
    // twice could pair iterators of two copies. The set drops the order and any duplicates.
    const QStringList hidden = m_settings->hiddenCategoryIds();
    return QSet<QString>(hidden.begin(), hidden.end());
}

QStringList PosMenuCategorySettings::categoryOrder() const
{
    return m_settings->categoryOrder();
}

void PosMenuCategorySettings::saveCategoryOrder(const QStringList& keys)
{
    m_settings->saveCategoryOrder(keys);
}

PosProductsAreaSettings::PosProductsAreaSettings(PosSettingsController* settings, QObject* parent)
    : ProductsAreaSettings(parent)
    , m_settings(settings)
{
    connect(settings, &PosSettingsController::updated, this, &ProductsAreaSettings::changed);
    // Needed besides updated because showMenuCards reads a temporary value, which can change
    // before anything is saved.
    connect(settings, &PosSettingsController::stagedChanged, this, &ProductsAreaSettings::changed);
}

bool PosProductsAreaSettings::showImages() const
{
    return m_settings->shouldShowImages();
}

int PosProductsAreaSettings::savedGridColumns() const
{
    return m_settings->savedGridColumns();
}

bool PosProductsAreaSettings::showMenuCards() const
{
    // The same temporary value that setTempShowMenuCards sets, whereas the grid columns above come
    // from the saved one.
    return m_settings->tempShowMenuCards();
}

void PosProductsAreaSettings::setTempShowMenuCards(bool on)
{
    m_settings->setTempShowMenuCards(on);
}
