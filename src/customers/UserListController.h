#pragma once

#include "NetworkCheckMixin.h"
#include "UserList.h"

#include <QJsonArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

class ApiService;
class CustomerTagsController;

// The People table: every customer at once (the back office's, or the
// cache's when offline, then those created offline), searched and paged in
// memory, with the rows' delete, edit and tag changes. Scoped to its route.
class UserListController : public QObject, private NetworkCheckMixin {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the customers route")
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(QString searchQuery READ searchQuery NOTIFY searchQueryChanged)
    Q_PROPERTY(int currentPage READ currentPage NOTIFY pageChanged)
    Q_PROPERTY(int rowsPerPage READ rowsPerPage NOTIFY pageChanged)
    Q_PROPERTY(int totalItems READ totalItems NOTIFY pageChanged)
    Q_PROPERTY(int totalPages READ totalPages NOTIFY pageChanged)
    Q_PROPERTY(int startIndex READ getStartIndex NOTIFY pageChanged)
    Q_PROPERTY(int endIndex READ getEndIndex NOTIFY pageChanged)
    Q_PROPERTY(QVariantList pageRows READ pageRows NOTIFY pageChanged)
    Q_PROPERTY(QVariantList pageButtons READ pageButtons NOTIFY pageChanged)
public:
    static constexpr qint64 kSnackbarMs = 3000;

    explicit UserListController(ApiService* api, QObject* parent = nullptr);
    ~UserListController() override;

    QCoro::Task<> fetchUsersList();
    QCoro::Task<> deleteCustomer(qint64 id);
    QCoro::Task<> fetchAndEditCustomer(qint64 id);
    void updateTags(qint64 id, const QList<CustomerTag>& tags);

    // For QML: the same operations, not waited for.
    Q_INVOKABLE void reload() { fetchUsersList(); }
    Q_INVOKABLE void requestDelete(qint64 id) { deleteCustomer(id); }
    Q_INVOKABLE void requestEdit(qint64 id) { fetchAndEditCustomer(id); }
    // The tags dialog's controller for a row, held by the table until
    // closeTags (or the caller deletes it); its saved list goes into the row.
    Q_INVOKABLE CustomerTagsController* openTags(qint64 id);
    // The dialog went: later answers are dropped and the controller goes.
    Q_INVOKABLE void closeTags(CustomerTagsController* dialog);

    Q_INVOKABLE void filterUsers(const QString& text);
    Q_INVOKABLE void goToNextPage();
    Q_INVOKABLE void goToPreviousPage();
    Q_INVOKABLE void goToPage(int page);
    Q_INVOKABLE void updateRowsPerPage(int rows);

    QList<UserList> allUsers() const { return m_all; }
    QList<UserList> filteredUsers() const { return m_filtered; }
    QList<UserList> getPaginatedUsers() const;
    int getStartIndex() const;
    int getEndIndex() const;
    // The numbers of the page buttons: at most five around the current page.
    QList<int> pageNumbers() const;

    bool isLoading() const { return m_loading; }
    QString errorMessage() const { return m_error; }
    QString searchQuery() const { return m_query; }
    int currentPage() const { return m_page; }
    int rowsPerPage() const { return m_rowsPerPage; }
    int totalItems() const { return int(m_filtered.size()); }
    int totalPages() const { return m_totalPages; }
    QVariantList pageRows() const;
    QVariantList pageButtons() const;

signals:
    void isLoadingChanged();
    void errorMessageChanged();
    void searchQueryChanged();
    void pageChanged();
    // The edit form opens with these values.
    void editRequested(const QVariantMap& customer);

private:
    void setLoading(bool loading);
    void setError(const QString& error);
    void setRows(QList<UserList> rows);
    void applyFilter();
    void updatePagination();
    static QList<UserList> rowsOfCache();
    static QList<UserList> rowsOfPending();
    static void saveToCache(const QJsonArray& raw);
    static void dropFromCache(qint64 id);
    void openEditWithCachedCustomerOrError(qint64 id);
    static void showError(const QString& message);

    QPointer<ApiService> m_api;
    QList<UserList> m_all;
    QList<UserList> m_filtered;
    // The search's own reading of m_all: names and e-mails in lower case,
    // and the rows the last search matched, which a longer search narrows.
    struct SearchKey {
        QString name;
        QString email;
    };
    QList<SearchKey> m_keys;
    QList<qsizetype> m_matches;
    QString m_matchedQuery; // in lower case
    void indexRows();
    void matchAllRows();
    bool m_loading = false;
    QString m_error;
    QString m_query;
    int m_page = 1;
    int m_rowsPerPage = 10;
    int m_totalPages = 1;
};
