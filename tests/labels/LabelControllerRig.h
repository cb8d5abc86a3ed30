#pragma once

// What the label printing controller stands on in tests: a print manager
// with loopback printers on the manual clock, the stores in a temporary
// folder, the real menu controller over a seeded catalogue, the fake back
// office, the fake print service and a recording file opener.

#include "AppSnackbar.h"
#include "CatalogueMenuStore.h"
#include "CatalogueStore.h"
#include "DotEnv.h"
#include "FakeBackOffice.h"
#include "FakeLabelPrintService.h"
#include "LabelDriverPrinter.h"
#include "LabelFileOpener.h"
#include "LabelPrintingController.h"
#include "MenuCatalogueIndex.h"
#include "MenuViewModel.h"
#include "Preferences.h"
#include "PrintingRig.h"
#include "PrintingTestSupport.h"
#include "ServiceRegistry.h"
#include "SessionToken.h"

#include <QJsonArray>
#include <QTest>

// A catalogue row of the local store.
inline QVariantMap labelCatalogueRow(qint64 id, const QString& name, QVariantMap extra = {})
{
    QVariantMap row { { QStringLiteral("id"), id }, { QStringLiteral("category_id"), 1 },
        { QStringLiteral("name"), name }, { QStringLiteral("base_price"), 120.0 },
        { QStringLiteral("is_available"), 1 }, { QStringLiteral("is_veg"), 1 },
        { QStringLiteral("unit_type"), 1 }, { QStringLiteral("sort_order"), 0 },
        { QStringLiteral("created_at"), QStringLiteral("2026-03-01T09:00:00.000") } };
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        row.insert(it.key(), it.value());
    return row;
}

// Records every file the viewer is asked to open; fails when told to.
class RecordingFileOpener : public labelprint::LabelFileOpener {
public:
    QStringList opened;
    QString failure;
    bool open(const QString& path, QString* error) override
    {
        opened << path;
        if (failure.isEmpty())
            return true;
        *error = failure;
        return false;
    }
};

// Every notice shown, as "title|message|duration".
class NoticeRecorder {
public:
    NoticeRecorder()
    {
        AppSnackbar::instance().reset();
        m_link = QObject::connect(&AppSnackbar::instance(), &AppSnackbar::noticeChanged, [this] {
            const AppSnackbar& bar = AppSnackbar::instance();
            if (!bar.showing() || bar.serial() == m_serial)
                return;
            m_serial = bar.serial();
            notices << bar.title() + QLatin1Char('|') + bar.message() + QLatin1Char('|')
                    + QString::number(bar.durationMs());
        });
    }
    ~NoticeRecorder() { QObject::disconnect(m_link); }
    QStringList notices;

private:
    QMetaObject::Connection m_link;
    int m_serial = -1;
};

struct LabelControllerRig {
    std::unique_ptr<PrintingRig> printing;
    std::unique_ptr<FakeBackOffice> fake;
    std::unique_ptr<LoopbackPrinter> device;
    std::unique_ptr<CatalogueStore> catalogue;
    std::unique_ptr<labelprint::LabelPrintingController> controller;
    FakeLabelPrintService printService;
    RecordingFileOpener opener;

    bool start()
    {
        printing = std::make_unique<PrintingRig>(true, DbFixture::Boxes::OnFirstUse);
        // Before the manager starts: its storage keeps the store it finds.
        Preferences::resetShared();
        printing->start();
        fake = std::make_unique<FakeBackOffice>();
        if (!fake->listen())
            return false;
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(fake->apiBase()));
        setSessionBearerToken(QStringLiteral("tok-1"));
        fake->on("POST", QStringLiteral("/admin/labels/print-batch"),
            FakeResponse::json(QJsonObject { { "status", true } }));
        device = std::make_unique<LoopbackPrinter>();
        if (!device->start())
            return false;
        // The rig outlives each test: the fakes start afresh.
        printService = FakeLabelPrintService {};
        opener.opened.clear();
        opener.failure.clear();
        printService.installed = { { QStringLiteral("Zebra"), QStringLiteral("zebra-1") } };
        labelprint::LabelDriverPrinter::setPrintService(&printService);
        labelprint::LabelFileOpener::setInstance(&opener);
        catalogue = std::make_unique<CatalogueStore>(&printing->db.db);
        return true;
    }
    void stop()
    {
        controller.reset();
        ServiceRegistry::instance().reset();
        labelprint::LabelFileOpener::setInstance(nullptr);
        labelprint::LabelDriverPrinter::setPrintService(nullptr);
        setSessionBearerToken(QString());
        catalogue.reset();
        device.reset();
        fake.reset();
        printing.reset();
        Preferences::resetShared();
        AppSnackbar::instance().reset();
    }

    ManualClock& clock() { return printing->time.clock; }

    void seed(const QList<QVariantMap>& rows)
    {
        Box::EntryList entries;
        for (const QVariantMap& r : rows)
            entries.append({ r.value(QStringLiteral("id")).toLongLong(), r });
        QVERIFY(printing->db.box(QStringLiteral("products"))->replaceAll(entries).ok());
    }
    // The menu controller over the seeded catalogue, in the registry.
    void registerMenu()
    {
        auto& registry = ServiceRegistry::instance();
        auto* store = new CatalogueMenuStore(catalogue.get());
        registry.put<MenuLocalStore>(store);
        // The first read of the menu waits for the catalogue's index: built
        // before the test goes on, no menu read is left waiting at its end.
        QTRY_VERIFY_WITH_TIMEOUT(store->index()->hasBuilt(), 30000);
        registry.put<MenuViewModel>(new MenuViewModel(&Preferences::instance()));
    }
    // The label printer on the loopback device.
    ThermalPrinter labelPrinter() const
    {
        return loopbackPrinter(QStringLiteral("labels"), *device, PrinterPurpose::label);
    }

    // Starts the controller as its screen would and waits for its loads.
    labelprint::LabelPrintingController* open(bool withPrinters = true)
    {
        controller = std::make_unique<labelprint::LabelPrintingController>(
            withPrinters ? printing->manager.get() : nullptr);
        controller->onInit();
        auto* c = controller.get();
        if (!QTest::qWaitFor([c] { return !c->isLoading() && !c->isLoadingProducts(); }, 20000))
            qWarning("the label controller's loads did not end");
        return c;
    }
    // Lets running steps reach their next wait without moving the clock.
    static void settle()
    {
        for (int i = 0; i < 30; ++i)
            QCoreApplication::processEvents();
    }
};
