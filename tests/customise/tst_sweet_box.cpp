// The sweet-box composer: loading and category order, adding by weight
// and pieces, unit changes, pricing modes, confirming and editing a box.

#include "AppSnackbar.h"
#include "QmlScreenHarness.h"
#include "SweetBoxComposerController.h"

#include <QDir>
#include <QJsonArray>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

namespace {
// Answers the controller from plain fields and records what it is asked, so a test sets the fields
// first and reads the records afterwards. The coroutines return without waiting for anything,
// which lets QCoro::waitFor(box.load()) finish without a store or a server.
class FakeSource : public SweetBoxSource {
public:
    // A confirmed box goes to the cart under this id, so the tests look for "900" on the line.
    // Resetting it before load() gives a terminal with no open item.
    std::optional<qint64> openItem = 900;
    QList<SweetBoxCategory> categories;
    QList<std::pair<QString, QString>> menu;
    QList<SweetBoxProduct> catalogue;
    // The elements are optional so that a read made without a category would be recorded too, as
    // an empty entry.
    QList<std::optional<qint64>> productReads;
    QList<std::pair<QString, QJsonObject>> removed;
    QList<CartItem> boxes;

    QCoro::Task<std::optional<qint64>> openItemId() override { co_return openItem; }
    // The outer optional is filled even when the list is empty, so the tests meet a store without
    // categories, not a read that gave no answer.
    QCoro::Task<std::optional<QList<SweetBoxCategory>>> storedCategories() override { co_return categories; }
    QList<std::pair<QString, QString>> menuCategories() const override { return menu; }
    QCoro::Task<std::optional<QList<SweetBoxProduct>>> products(std::optional<qint64> id) override
    {
        // The same catalogue is returned for whatever category is asked, so this record is the one
        // way to tell which category was loaded.
        productReads.append(id);
        co_return catalogue;
    }
    void removeFromCart(const QString& id, const QJsonObject& map) override { removed.append({ id, map }); }
    void addSweetBoxToCart(const CartItem& line) override { boxes.append(line); }
};

// Builds an ordinary sweet: the last field is false here and true on the open item in
// categoriesSweetFirst. A weighed sweet given "kg" is priced per kilogram, and one given no unit
// is priced per gram.
SweetBoxProduct sweet(qint64 id, const QString& name, double price, bool weighed,
    std::optional<QString> unit = std::nullopt)
{
    return { id, name, price, weighed, unit, false };
}

// The composer dialog over the controller, offscreen.
QQuickItem* loadComposer(QmlScreenHarness& harness, SweetBoxComposerController& box)
{
    // The dialog gets a pointer to the controller, so the controller has to outlive the harness.
    // The callers declare the box before the harness, and locals are destroyed in reverse order.
    return harness.loadInline(R"(
import QtQuick
import Brelvo.Customise
SweetBoxComposerDialog {
}
)", { { "controller", QVariant::fromValue(&box) } }, { 1100, 820 });
}
} // namespace

class TestSweetBox : public QObject {
    Q_OBJECT
private slots:
    // The snackbar is one shared instance, so without this a title left by an earlier test could
    // satisfy a later check.
    void init() { AppSnackbar::instance().reset(); }

    void categoriesSweetFirst()
    {
        FakeSource source;
        // Served unsorted and with spaces around "All Items", so the test fails if the rows keep
        // the stored order or if that entry is matched without trimming.
        source.categories = { { 1, "Snacks" }, { 2, "Kaju Sweets" }, { 3, "Bakery Items" }, { 4, " All Items " } };
        source.catalogue = { sweet(10, "Barfi", 600, true, "kg"), { 900, "Open", 0, false, {}, true } };
        SweetBoxComposerController box(&source);
        QCoro::waitFor(box.load());
        QStringList names;
        for (const QVariant& row : box.categoryRows())
            names << row.toMap().value("name").toString();
        QCOMPARE(names, (QStringList { "Bakery Items", "Kaju Sweets", "Snacks" }));
        // The selection is not simply the first row: Bakery Items (3) sorts first, yet Kaju Sweets
        // (2) is the one opened.
        QCOMPARE(box.selectedCategoryId(), std::optional<qint64>(2));
        // A single entry shows that load() reads products once, for the selected category, and not
        // once per category.
        QCOMPARE(source.productReads, (QList<std::optional<qint64>> { 2 }));
        // The open item is never a component.
        QCOMPARE(box.productRows().size(), 1);
        QCOMPARE(box.productRows().first().toMap().value("priceText").toString(), QStringLiteral("₹600 / kg"));
        QCOMPARE(box.name(), QStringLiteral("Assorted Box"));
        QVERIFY(!box.isFixedPrice());
    }

    void menuCategoriesWhenTheStoreHasNone()
    {
        FakeSource source;
        // The stored list is empty, so these are used instead. "All Items" is dropped and "x" is
        // not a numeric id, which leaves only Mithai with id 7.
        source.menu = { { "0", "All Items" }, { "7", "Mithai" }, { "x", "Broken" } };
        SweetBoxComposerController box(&source);
        QCoro::waitFor(box.load());
        QCOMPARE(box.categoryRows().size(), 1);
        QCOMPARE(box.selectedCategoryId(), std::optional<qint64>(7));
    }

    void addingAndUnits()
    {
        FakeSource source;
        SweetBoxComposerController box(&source);
        QCoro::waitFor(box.load());
        const SweetBoxProduct kaju = sweet(10, "Kaju Katli", 500, true, "kg");
        const SweetBoxProduct ladoo = sweet(11, "Ladoo", 40, false);
        // Adding the same sweet again raises its line instead of making a second one. A weighed
        // sweet goes up by 100 g and a counted one by 1, so two adds of each give 200 g and 2 pcs
        // on two lines.
        box.addProduct(kaju);
        box.addProduct(kaju);
        box.addProduct(ladoo);
        box.addProduct(ladoo);
        QCOMPARE(box.items().size(), 2);
        QCOMPARE(box.items().at(0).qty, 200.0);
        QCOMPARE(box.items().at(0).unit, QStringLiteral("g"));
        QCOMPARE(box.items().at(1).qty, 2.0);
        QCOMPARE(box.items().at(1).unit, QStringLiteral("pcs"));
        // Minus never reaches 0.
        box.decrease(1);
        // The first call takes 2 down to 1; this one would give 0 and is held at 1, so a line does
        // not leave the box by way of the minus button.
        box.decrease(1);
        QCOMPARE(box.items().at(1).qty, 1.0);

        // 250 g at 0.5 per gram becomes 0.25 kg at 500; the line stays 125.
        box.setQuantityText(0, "250");
        box.setUnit(0, "kg");
        QCOMPARE(box.items().at(0).qty, 0.25);
        QCOMPARE(box.items().at(0).unitPrice, 500.0);
        QCOMPARE(box.boxRows().first().toMap().value("amountText").toString(), QStringLiteral("₹125"));
        box.increase(0);
        QCOMPARE(box.quantityTextOf(0), QStringLiteral("0.3"));
        // A lone point is something a user passes through while typing but is not a number, so the
        // line keeps its last quantity instead of falling to 0.
        box.setQuantityText(0, ".");
        QCOMPARE(box.quantityTextOf(0), QStringLiteral("0.3"));
        // A sweet whose price is per kilogram enters at its gram price.
        box.addProduct(sweet(12, "Soan Papdi", 300, true, "kg"));
        // 300 per kilogram divided by 1000 is 0.3 per gram. The sweet is the third different one
        // added, hence index 2. QCOMPARE allows for rounding when it compares doubles.
        QCOMPARE(box.items().at(2).unitPrice, 0.3);
    }

    void pricingAndConfirm()
    {
        FakeSource source;
        SweetBoxComposerController box(&source);
        QCoro::waitFor(box.load());
        QVERIFY(!box.canConfirm());
        // Calling confirm() on an empty box anyway must refuse and say why, since canConfirm()
        // only reports the state and does not guard the call.
        QVERIFY(!box.confirm());
        QCOMPARE(AppSnackbar::instance().title(), QStringLiteral("Empty Box"));
        // No unit is given, so 0.5 is taken as the price of a gram and the first 100 g come to 50.
        box.addProduct(sweet(10, "Kaju Katli", 0.5, true));
        box.addProduct(sweet(11, "Ladoo", 40, false));
        box.setPackagingText("20");
        // A new box is priced from its contents.
        QCOMPARE(box.boxTotal(), 50.0 + 40 + 20);
        // A name of spaces counts as no name, and the cart line below falls back to "Assorted
        // Box".
        box.setName("  ");
        // The spy has to exist before confirm(), because it only counts signals sent after it was
        // made.
        QSignalSpy closed(&box, &SweetBoxComposerController::closeRequested);
        QVERIFY(box.confirm());
        QCOMPARE(closed.size(), 1);
        // This refers into the recorded list, so nothing may be added to source.boxes while it is
        // in use.
        const CartItem& line = source.boxes.first();
        QCOMPARE(line.id, QStringLiteral("900"));
        QCOMPARE(line.name, QStringLiteral("Assorted Box"));
        // The contents at 50 and 40 and the packaging at 20 travel as one flat price, written as
        // text with two decimals.
        QCOMPARE(line.flatPrice, QStringLiteral("110.00"));
        QCOMPARE(line.customizations.keys().contains("sweet_box_items"), true);
        QCOMPARE(line.customizations.value("sweet_box_pricing_mode").toString(), QStringLiteral("calculated"));
        const QJsonObject component = line.customizations.value("sweet_box_items").toArray().first().toObject();
        // QJsonObject returns its keys sorted, so the expected list is alphabetical. Comparing the
        // whole list makes a key that is added, renamed or lost fail the test.
        QCOMPARE(QStringList(component.keys()),
            (QStringList { "item_id", "line_total", "name", "qty", "unit", "unit_price" }));
        QCOMPARE(component.value("line_total").toDouble(), 50.0);
        // The product id is a number in the catalogue but is written as text inside the box.
        QCOMPARE(component.value("item_id").toString(), QStringLiteral("10"));
    }

    void notConfiguredWithoutOpenItem()
    {
        FakeSource source;
        // Has to come before load(), which is awaited before the box is confirmed.
        source.openItem.reset();
        SweetBoxComposerController box(&source);
        QCoro::waitFor(box.load());
        box.addProduct(sweet(11, "Ladoo", 40, false));
        QVERIFY(!box.confirm());
        QCOMPARE(AppSnackbar::instance().title(), QStringLiteral("Not Configured"));
        QCOMPARE(AppSnackbar::instance().message(),
            QStringLiteral("Open item is not configured. Please sync your menu and try again."));
        QVERIFY(source.boxes.isEmpty());
        // A refused confirm keeps the contents, so the same box can be confirmed once the menu has
        // been synced.
        QCOMPARE(box.items().size(), 1);
    }

    void editingKeepsThePrice()
    {
        SweetBoxItem ladoo;
        ladoo.itemId = QStringLiteral("11");
        ladoo.name = QStringLiteral("Ladoo");
        ladoo.qty = 10;
        ladoo.unitPrice = 40;
        // Ten pieces at 40 make 400, but the box was sold at 549.5 with 49.5 of packaging, so its
        // fixed price is 500. The gap between 400 and 500 is what shows that editing does not
        // price the box again from its contents.
        const CartItem existing = CartItem::fromSweetBox("Diwali Box", true, { ladoo }, "900", 49.5, 549.5);
        FakeSource source;
        // Handing over an existing cart line is what turns the composer into an editor, with its
        // own title and button text.
        SweetBoxComposerController box(&source, existing);
        QCoro::waitFor(box.load());
        QCOMPARE(box.title(), QStringLiteral("Edit Assorted Sweet Box"));
        QCOMPARE(box.confirmText(), QStringLiteral("Update Box"));
        QVERIFY(box.isFixedPrice());
        QCOMPARE(box.fixedPriceText(), QStringLiteral("500.00"));
        QCOMPARE(box.packagingText(), QStringLiteral("49.50"));
        QVERIFY(box.confirm());
        // Updating means taking the old line out by its id and adding a new one, so both records
        // are checked. Without the removal the cart would hold the box twice.
        QCOMPARE(source.removed.size(), 1);
        QCOMPARE(source.removed.first().first, QStringLiteral("900"));
        // The untouched price fields are added up again: 500.00 and 49.50 give 549.50.
        QCOMPARE(source.boxes.first().flatPrice, QStringLiteral("549.50"));
        QCOMPARE(source.boxes.first().name, QStringLiteral("Diwali Box"));
    }

    void composerScreen_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::newRow("new box") << false;
        QTest::newRow("editing a fixed-price box") << true;
    }
    void composerScreen()
    {
        QFETCH(bool, editing);
        FakeSource source;
        source.categories = { { 1, "Snacks" }, { 2, "Kaju Sweets" }, { 3, "Bakery Items" } };
        source.catalogue = { sweet(10, "Kaju Katli", 900, true, "kg"), sweet(11, "Motichoor Ladoo", 25, false),
            sweet(12, "Rasgulla", 30, false) };
        SweetBoxItem ladoo;
        ladoo.itemId = QStringLiteral("11");
        ladoo.name = QStringLiteral("Motichoor Ladoo");
        ladoo.qty = 6;
        ladoo.unitPrice = 25;
        // Six pieces at 25 and 20 of packaging make the 170 that the edited box must show.
        SweetBoxComposerController box(&source,
            editing ? std::optional<CartItem>(CartItem::fromSweetBox("Diwali Box", true, { ladoo }, "900", 20, 170))
                    : std::nullopt);
        QmlScreenHarness harness;
        QVERIFY2(loadComposer(harness, box), qPrintable(harness.warningReport()));
        // Nothing here calls load(), so the test waits for the loading state to end. The adds
        // below go by row index and need the products to be there.
        QTRY_VERIFY(!box.isLoading());
        if (!editing) {
            // Two adds give 200 g at 900 per kilogram, which is 180. One Motichoor Ladoo at 25
            // brings the new box to the expected 205.
            box.addProduct(0);
            box.addProduct(0);
            box.addProduct(1);
        }
        harness.settle();
        QCOMPARE(harness.find("sweetBoxTitle")->property("text").toString(),
            editing ? QStringLiteral("Edit Assorted Sweet Box") : QStringLiteral("Create Assorted Sweet Box"));
        QCOMPARE(harness.find("sweetBoxConfirm")->property("text").toString(),
            editing ? QStringLiteral("Update Box") : QStringLiteral("Add Box to Cart"));
        QCOMPARE(harness.find("sweetBoxTotal")->property("text").toString(),
            editing ? QStringLiteral("₹170") : QStringLiteral("₹205"));
        // A QML warning fails the test even when the texts above are right, which catches broken
        // bindings they do not cover.
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
        const QString dir = qEnvironmentVariable("BRELVO_BINARY_DIR", QDir::tempPath()) + "/screens/customise";
        // Saving an image does not create missing folders, so the path is made first.
        QDir().mkpath(dir);
        QVERIFY(harness.grab().save(dir + (editing ? "/sweet-box-edit.png" : "/sweet-box-new.png")));
    }

    // Both lists are kept by item: an item added, or another row's quantity
    // changed, makes no row again, so the lists keep their scroll and a
    // unit list open on a row stays open.
    void rowsStayThroughChanges_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("a product added") << "add";
        QTest::newRow("another row's quantity raised") << "raise";
    }
    void rowsStayThroughChanges()
    {
        QFETCH(QString, change);
        FakeSource source;
        source.categories = { { 1, "Snacks" }, { 2, "Kaju Sweets" } };
        source.catalogue = { sweet(10, "Kaju Katli", 900, true, "kg"), sweet(11, "Motichoor Ladoo", 25, false),
            sweet(12, "Rasgulla", 30, false) };
        SweetBoxComposerController box(&source, std::nullopt);
        QmlScreenHarness harness;
        QVERIFY2(loadComposer(harness, box), qPrintable(harness.warningReport()));
        QTRY_VERIFY(!box.isLoading());
        box.addProduct(0);
        box.addProduct(1);
        harness.settle();
        // A QPointer turns null when its object is destroyed, so a null found here after the
        // change means that a row was made again.
        QList<QPointer<QQuickItem>> rows;
        for (const char* name : { "sweetBoxProduct:Kaju Katli", "sweetBoxProduct:Motichoor Ladoo",
                 "sweetBoxProduct:Rasgulla", "sweetBoxRow:Kaju Katli", "sweetBoxRow:Motichoor Ladoo" })
            rows << QPointer<QQuickItem>(harness.findInWindow(QLatin1String(name)));
        QPointer<QQuickItem> unit = harness.findInWindow(QStringLiteral("sweetBoxUnit:Kaju Katli"));
        QVERIFY(unit && !rows.contains(nullptr));
        // The mouse click takes window coordinates, while the item knows only its own, so its
        // centre is mapped first.
        const QPointF centre = unit->mapToScene(QPointF(unit->width() / 2, unit->height() / 2));
        QTest::mouseClick(harness.window(), Qt::LeftButton, {}, centre.toPoint());
        harness.settle();
        QPointer<QObject> list = qvariant_cast<QObject*>(unit->property("popup"));
        QVERIFY(list && list->property("visible").toBool());

        // The unit list is open on row 0, and both changes touch something else: a new third line,
        // or the quantity of row 1.
        if (change == QLatin1String("add"))
            box.addProduct(2);
        else
            box.increase(1);
        harness.settle();

        QVERIFY(!rows.contains(nullptr));
        QVERIFY(unit && list && list->property("visible").toBool());
        QCOMPARE(box.boxRows().size(), change == QLatin1String("add") ? 3 : 2);
        // Index 2 is the Rasgulla product row. Surviving is not enough: the kept row must also
        // take in its new data, so "added" turns true in place once that sweet is in the box.
        QCOMPARE(rows.at(2)->property("row").toMap().value("added").toBool(), change == QLatin1String("add"));
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
        // Closed before the screen goes: a combo box torn down with its list
        // open runs its exit transition over objects already gone.
        QMetaObject::invokeMethod(list, "close");
        // Closing may run a transition, so the test waits for the list to be hidden before the
        // harness is destroyed.
        QTRY_VERIFY(!list->property("visible").toBool());
    }

    void formats_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("qty");
        QTest::newRow("whole") << 12.0 << "12" << "12";
        QTest::newRow("one decimal") << 12.5 << "12.5" << "12.5";
        // The two formats part here: a price keeps up to two decimals, while a quantity that is
        // not whole is shown with exactly one, so 12.05 reads 12.1.
        QTest::newRow("two decimals") << 12.05 << "12.05" << "12.1";
        // The price rounds to 10.00 and loses its zeros. The quantity is not a whole number before
        // rounding, so it keeps its decimal and reads 10.0.
        QTest::newRow("rounds up") << 9.999 << "10" << "10.0";
    }
    void formats()
    {
        QFETCH(double, value);
        QTEST(SweetBoxComposerController::formatPrice(value), "price");
        QTEST(SweetBoxComposerController::formatQty(value), "qty");
    }
};

// The test class is declared in this source file, so the moc output has to be included after it or
// its slots would have no generated code.
QTEST_MAIN(TestSweetBox)
#include "tst_sweet_box.moc"
