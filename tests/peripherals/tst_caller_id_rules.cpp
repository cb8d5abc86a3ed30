// Caller ID's rules without a terminal: the number in a box datagram, the
// same number with or without a country code, who may send datagrams, and
// the texts of a call and of a missed-call entry.
#include "CallerIdCall.h"
#include "CallerIdService.h"
#include "MissedCall.h"

#include <QtTest>

namespace {
// The address is set before the prefix because Qt builds the netmask from the prefix length and
// the address family together, so the entry must already know whether it is IPv4 or IPv6.
QNetworkAddressEntry callerIdRulesNetwork(const char* ip, int prefix)
{
    QNetworkAddressEntry entry;
    entry.setIp(QHostAddress(QLatin1String(ip)));
    entry.setPrefixLength(prefix);
    return entry;
}
}

// Each test slot has a partner ending in _data. Qt Test runs the partner first and then the test
// once for each row, so a failing row is reported by its name and the other rows still run.
class TestCallerIdRules : public QObject {
    Q_OBJECT

private slots:
    void parseBoxPacket_data()
    {
        QTest::addColumn<QString>("datagram");
        QTest::addColumn<QString>("digits"); // empty: nothing
        QTest::newRow("tagged") << "NMBR=5550100123" << "5550100123";
        QTest::newRow("in the full datagram") << "DATE=0312\r\nTIME=0945\r\nNMBR=5550100123\r\nNAME=J SMITH\r\n"
                                              << "5550100123";
        // Blanks and the plus sign are dropped while the country code stays: 1, 555, 010 and 0123
        // join to eleven digits.
        QTest::newRow("<N> tag, country code") << "<N>+1 555 010 0123" << "15550100123";
        QTest::newRow("tag without a digit after it") << "caller: (555) 010-0123" << "5550100123";
        // The tagged number has 7 digits and the later run has 12. The tag decides, not the
        // length.
        QTest::newRow("tagged beats a longer run") << "NMBR=5550100 REF 123456789012" << "5550100";
        QTest::newRow("equal runs: the first") << "5550100 and 5550199" << "5550100";
        // The candidates are 2, 5550100 and 5550100123, and the ten-digit one wins.
        QTest::newRow("longest run without a tag") << "line 2 call 555 0100 or 5550100123" << "5550100123";
        // Joined over the hyphen this is 1234, and four digits are too few even behind a tag.
        QTest::newRow("too short") << "number=12-34" << "";
        // Sixteen digits are too many for a phone number, and the result is nothing rather than a
        // shortened number.
        QTest::newRow("lone tagged 16 digits") << "NMBR=1234567890123456" << "";
        QTest::newRow("tag case ignored") << "nmbr = 5550100123" << "5550100123";
        QTest::newRow("no number") << "RING" << "";
    }
    void parseBoxPacket()
    {
        QFETCH(QString, datagram);
        QFETCH(QString, digits);
        const std::optional<QString> found = CallerIdService::parseBoxPacket(datagram);
        QCOMPARE(found.value_or(QString()), digits);
        // Comparing value_or() alone can't tell "nothing found" from "found an empty text", so the
        // presence of a value is checked as well.
        QCOMPARE(found.has_value(), !digits.isEmpty());
    }

    void sameNumber_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("country code in front") << "15550100123" << "5550100123" << true;
        // Eight digits against seven: the shorter number equals the last seven digits of the
        // longer one.
        QTest::newRow("last 7 digits") << "15550100" << "5550100" << true;
        // Even identical texts don't match here, because six digits are below the shortest length
        // that is compared.
        QTest::newRow("6 digits match nothing") << "555010" << "555010" << false;
        QTest::newRow("different numbers") << "5550100123" << "5550100124" << false;
        // The prefixes 44 and 91 differ, but both numbers end in the same ten digits, 5550100123,
        // and that is enough.
        QTest::newRow("last 10 only") << "445550100123" << "915550100123" << true;
    }
    void sameNumber()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        QCOMPARE(CallerIdService::sameNumber(a, b), same);
        // The rule must not depend on which number comes first, so each row is also checked with
        // the arguments swapped.
        QCOMPARE(CallerIdService::sameNumber(b, a), same);
    }

    // Datagrams are read only from loopback and the networks this computer
    // is directly on.
    void localSender_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<bool>("read");
        QTest::newRow("loopback") << "127.0.0.1" << true;
        QTest::newRow("other loopback") << "127.4.5.6" << true;
        QTest::newRow("IPv6 loopback") << "::1" << true;
        QTest::newRow("shop network") << "192.168.1.77" << true;
        // An IPv4 sender can arrive written as an IPv6 address, and it must be judged by the IPv4
        // address inside.
        QTest::newRow("mapped shop address") << "::ffff:192.168.1.77" << true;
        QTest::newRow("second interface") << "10.20.0.9" << true;
        // With the /24 prefix the first three parts must agree, and 192.168.2 is not 192.168.1.
        QTest::newRow("next subnet") << "192.168.2.77" << false;
        QTest::newRow("internet") << "203.0.113.5" << false;
        // This address does lie within the fe80::2/64 entry that the test passes in, yet it is
        // refused. Of the IPv6 senders listed here, only loopback and the mapped IPv4 address are
        // read.
        QTest::newRow("IPv6 neighbour") << "fe80::1" << false;
    }
    void localSender()
    {
        QFETCH(QString, sender);
        QFETCH(bool, read);
        const QList<QNetworkAddressEntry> networks { callerIdRulesNetwork("192.168.1.10", 24),
            callerIdRulesNetwork("10.20.0.1", 16), callerIdRulesNetwork("fe80::2", 64) };
        QCOMPARE(CallerIdService::isLocalSender(QHostAddress(sender), networks), read);
    }

    void dateOnly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("day");
        QTest::newRow("date alone") << "2025-03-01" << "01/03/2025";
        QTest::newRow("local date and time") << "2025-03-01T20:00:00" << "01/03/2025";
        // This text has 8 characters, so it can't hold a full year-month-day date.
        QTest::newRow("shorter than 10") << "2025-3-1" << "";
        // Exactly 10 characters: it passes a check of the length and must fail as a date.
        QTest::newRow("not a date") << "yesterday!" << "";
    }
    void dateOnly()
    {
        QFETCH(QString, text);
        QFETCH(QString, day);
        QCOMPARE(CallerIdCall::dateOnly(text).value_or(QString()), day);
    }

    void callTexts_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("test");
        QTest::addColumn<QString>("name"); // "-": none
        QTest::addColumn<int>("orders");
        QTest::addColumn<QString>("lastOrder");
        QTest::addColumn<bool>("lookingUp");
        QTest::addColumn<QStringList>("shown"); // header, line, name, phone, status
        QTest::newRow("box call being looked up")
            << "5550100123" << "" << false << "-" << 0 << "" << true
            << QStringList { "Incoming call", "", "New caller", "+5550100123", "Looking up customer…" };
        QTest::newRow("unknown after the lookup")
            << "5550100123" << "" << false << "-" << 0 << "" << false
            << QStringList { "Incoming call", "", "New caller", "+5550100123", "Not in your customer list yet." };
        // The call is still marked as being looked up, but known orders take the status line ahead
        // of the "Looking up" text. The phone already has its plus sign and keeps its blanks.
        QTest::newRow("server history")
            << "+1 555 010 0123" << "Main line" << false << "Nora" << 3 << "2025-03-01" << true
            << QStringList { "Incoming call", "· Main line", "Nora", "+1 555 010 0123", "3 past orders · last on 01/03/2025" };
        // "2025" gives no day, so the status leaves out the date part, and a single order is
        // written without the plural.
        QTest::newRow("one order, short date")
            << "5550100123" << "" << false << "-" << 1 << "2025" << false
            << QStringList { "Incoming call", "", "New caller", "+5550100123", "1 past order" };
        // A caller with a name but no orders gets an empty status, not the "Not in your customer
        // list yet." text.
        QTest::newRow("named, no history")
            << "5550100123" << "" << false << "Nora" << 0 << "" << false
            << QStringList { "Incoming call", "", "Nora", "+5550100123", "" };
        QTest::newRow("test call")
            << "+15550100123" << "Support" << true << "-" << 0 << "" << false
            << QStringList { "Test call", "· Support", "New caller", "+15550100123", "Not in your customer list yet." };
    }
    void callTexts()
    {
        QFETCH(QString, phone);
        QFETCH(QString, line);
        QFETCH(bool, test);
        QFETCH(QString, name);
        QFETCH(int, orders);
        QFETCH(QString, lastOrder);
        QFETCH(bool, lookingUp);
        QFETCH(QStringList, shown);
        CallerIdCall call(phone, line, test);
        // The name is set only when the row has one, which leaves the call in its unnamed state
        // for "-".
        if (name != QLatin1String("-"))
            call.setName(name);
        call.setOrderCount(orders);
        if (!lastOrder.isEmpty())
            call.setLastOrder(lastOrder);
        call.setLookingUp(lookingUp);
        // The extra parentheses keep the preprocessor from splitting the braced list at its commas
        // into more macro arguments.
        QCOMPARE((QStringList { call.headerText(), call.lineText(), call.nameText(), call.phoneText(),
                     call.statusText() }),
            shown);
        // The spinner follows the shown status, not the lookingUp flag: in the "server history"
        // row the flag is true and no spinner is expected.
        QCOMPARE(call.showSpinner(), shown.last() == QStringLiteral("Looking up customer…"));
    }

    void missedCallRow_data()
    {
        QTest::addColumn<QString>("name"); // "-": none
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("named, 3 calls") << "Nora" << 3 << "Nora" << "+5550100123 · 14:05 · 3 calls";
        QTest::newRow("named, once") << "Nora" << 1 << "Nora" << "+5550100123 · 14:05";
        // Without a name the number moves up into the title, so the subtitle starts with the time
        // and does not show the number again.
        QTest::newRow("unknown, twice") << "-" << 2 << "+5550100123" << "14:05 · 2 calls";
    }
    void missedCallRow()
    {
        QFETCH(QString, name);
        QFETCH(int, count);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        // The 40 seconds are there to be dropped: 14:05:40 is expected as 14:05.
        MissedCall call { QStringLiteral("5550100123"),
            name == QLatin1String("-") ? std::nullopt : std::optional<QString>(name),
            QDateTime(QDate(2025, 3, 1), QTime(14, 5, 40)), count };
        // The texts are read from a copy that went through toMap() and fromMap(), so a name, time
        // or count lost on the way would show up in them.
        const MissedCall back = MissedCall::fromMap(call.toMap());
        QCOMPARE(back.title(), title);
        QCOMPARE(back.subtitle(), subtitle);
    }
};

QTEST_MAIN(TestCallerIdRules)
#include "tst_caller_id_rules.moc"
