#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>

class ThemeController;

// One page the shell can show: its QML and the properties it is made with.
struct SettingsPage {
    QString url;
    std::function<QVariantMap()> properties;
};

// One sidebar entry.
struct SettingsEntry {
    QString title;
    QString icon;
    SettingsPage page;
};

// The settings shell: the sidebar's entries, the selected one and the page
// shown beside it. The entries are asked for afresh on every rebuild (a tap,
// a theme change), so they follow the outlet type of the moment. Pages are
// made anew each time they are selected; their controllers belong to the
// route that made the shell.
class SettingsShellController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the route table")
    Q_PROPERTY(QVariantList entries READ entryList NOTIFY entriesChanged)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectedIndexChanged)
    Q_PROPERTY(QString pageUrl READ pageUrl NOTIFY pageChanged)
    Q_PROPERTY(QVariantMap pageProperties READ pageProperties NOTIFY pageChanged)
public:
    using EntrySource = std::function<QList<SettingsEntry>()>;

    explicit SettingsShellController(
        EntrySource entries, ThemeController* theme = nullptr, QObject* parent = nullptr);

    QVariantList entryList() const;
    QStringList titles() const;
    int selectedIndex() const { return m_selected; }
    QString pageUrl() const { return m_page.url; }
    QVariantMap pageProperties() const { return m_properties; }
    // The title of the entry whose page is shown; empty while a sub-page is.
    QString shownTitle() const { return m_shownTitle; }

    // Pages reached from a page rather than the sidebar, by name.
    void setSubPages(QHash<QString, SettingsPage> pages) { m_subPages = std::move(pages); }

    Q_INVOKABLE void select(int index);
    // Reads the entries again; a selection past the end moves to the last entry.
    Q_INVOKABLE void rebuild();
    // The header's back button: the selling screen takes the route's place.
    Q_INVOKABLE void goBack();
    Q_INVOKABLE void openSubPage(const QString& name);
    // The sub-page is done: the selected entry's page comes back, made anew.
    Q_INVOKABLE void closeSubPage();

signals:
    void entriesChanged();
    void selectedIndexChanged();
    void pageChanged();
    // Replace the current route by this one.
    void navigationRequested(const QString& route);

private:
    void show(const SettingsPage& page, const QString& title);

    EntrySource m_source;
    QList<SettingsEntry> m_entries;
    QHash<QString, SettingsPage> m_subPages;
    QPointer<ThemeController> m_theme;
    quint64 m_scope = 0;
    int m_selected = 0;
    SettingsPage m_page;
    QVariantMap m_properties;
    QString m_shownTitle;
};
