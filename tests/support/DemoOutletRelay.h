#pragma once

#include <QByteArray>
#include <QPair>
#include <QString>

class FakeBackOffice;

// The demo outlet's cloud-kitchen relay: pairing code "DEMO-KITCHEN" pairs
// the terminal with two brands (branch 1 itself and "Tandoor Tales", 2);
// three delivery orders of brand 2, one waiting, served only to the paired
// token; their details, accept and reject; the accepted one books its
// courier (rates by air and surface, no hyperlocal rider) and has a label.
namespace DemoOutletRelay {
inline constexpr auto kPairingCode = "DEMO-KITCHEN";
inline constexpr qint64 kOtherBrand = 2;

void seed(FakeBackOffice& backOffice);
// What the relay announces after a pairing, as (topic, payload): a new
// order on the other brand's topic, waiting for acceptance, which the
// relay lists from then on.
QPair<QString, QByteArray> announceNewOrder();
}
