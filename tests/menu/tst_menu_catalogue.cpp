#include <QtTest>
class TestMenuCatalogue : public QObject { Q_OBJECT };
QTEST_MAIN(TestMenuCatalogue)
#include "tst_menu_catalogue.moc"
