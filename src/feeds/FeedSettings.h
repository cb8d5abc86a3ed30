#pragma once

class Preferences;

// The device-local POS switches the live feeds read, through one interface
// the POS settings can fill later; by default straight from the preferences.
class FeedSettings {
public:
    virtual ~FeedSettings() = default;
    // "Primary Print Terminal": this terminal takes in the order feed.
    virtual bool autoPrintKot() const = 0;
    // The incoming-order alert may ring.
    virtual bool aggregatorSound() const = 0;
    // The hold button is offered on this device (caller ID holds through it).
    virtual bool showHoldButton() const { return true; }
};

// Automatic KOT printing (default off), the alert sound and the hold button
// (default on) as the POS settings page stores them.
class PreferenceFeedSettings : public FeedSettings {
public:
    explicit PreferenceFeedSettings(Preferences& preferences);
    bool autoPrintKot() const override;
    bool aggregatorSound() const override;
    bool showHoldButton() const override;

private:
    Preferences& m_preferences;
};
