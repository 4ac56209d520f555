#pragma once

#include "Bindings.h"
#include "Connection.h"
#include "DataSet.h"
#include "FilterExpression.h"
#include "RowStore.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <optional>

namespace vorn {

// A query on a connection: SQL with named parameters (":Code"), open() fetches every row
// into memory, a cursor over the rows that pass the client-side filter, field access by
// name without regard to case. Rows can be appended or edited and posted back to the
// table the SELECT reads from (its primary key identifies the row).
class Query : public DataSet
{
    Q_OBJECT
public:
    explicit Query(Connection *connection = nullptr, QObject *parent = nullptr);
    ~Query() override;

    void setConnection(Connection *connection) { m_connection = connection; }
    Connection *connection() const { return m_connection; }

    // Statement text: set whole, or line by line as a list of lines joined by newlines.
    void setSql(const QString &sql);
    void addSql(const QString &line);
    void clearSql();
    QString sql() const { return m_sql; }
    void bindValue(const QString &name, const QVariant &value);
    QVariant boundValue(const QString &name) const;

    void open();    // runs the statement and fetches all rows; throws DbError
    void execSql(); // runs a statement that returns no rows; throws DbError
    void close();
    bool isOpen() const { return m_open; }
    int numRowsAffected() const { return m_rowsAffected; }

    // Client-side filter on the rows fetched last.
    void setFilter(const QString &expression);
    QString filter() const { return m_filter; }
    void setFiltered(bool on);
    bool filtered() const { return m_filtered; }

    // Columns computed on the client after each fetch (for instance pinyin initials).
    using Calculator = std::function<QVariant(const RowStore &, int row)>;
    void addCalculatedField(const QString &name, FieldType type, Calculator calc);

    // Called while a fetch from a server is still reading, each time a portion of rows has
    // arrived (the first when 200 rows are in, then every quarter of a second); the query is
    // then open on the rows so far, which the handler may show. A fetch that fails after a
    // portion closes the query. Not called for a query with calculated columns, nor for SQLite.
    using PortionHandler = std::function<void(int rows)>;
    void setPortionHandler(PortionHandler handler) { m_portionHandler = std::move(handler); }

    // Which table append/edit/post write to; taken from the first FROM when not set.
    void setUpdateTable(const QString &table) { m_updateTable = table; }

    // DataSet
    const FieldList &fields() const override;
    int recordCount() const override;
    QVariant value(int row, int col) const override;
    bool isNull(int row, int col) const override;
    QString text(int row, int col) const override;
    QStringView textView(int row, int col, QString &scratch) const override;
    qint64 dateTimeMSecs(int row, int col) const override;
    void setValue(int row, int col, const QVariant &value) override;
    void append() override;
    void edit() override;
    void post() override;
    void cancel() override;
    void deleteRow() override;

    // The fetched rows and the filter's selection of them, for copying without values.
    RowStorePtr store() const { return m_store; }
    int storeRow(int visibleRow) const;

private:
    FieldList fieldsWithCalculated(const FieldList &resultFields) const;
    bool openPostgres(Connection::PreparedStatement &statement);
    void finishOpen(RowStorePtr store, int cols);
    void showPortion(const RowStorePtr &store, int cols);
    void requireOpen() const;
    void applyFilter();
    void detachStore();
    QString updateTable() const;
    QStringList keyFields(const QString &table) const;

    Connection *m_connection = nullptr;
    QString m_sql;
    Bindings m_bindings;
    bool m_open = false;
    int m_rowsAffected = 0;
    RowStorePtr m_store;
    QString m_filter;
    bool m_filtered = false;
    std::optional<QVector<int>> m_visible;
    struct Calculated
    {
        QString name;
        FieldType type;
        Calculator calc;
    };
    QVector<Calculated> m_calculated;
    PortionHandler m_portionHandler;
    QString m_updateTable;
    // Row being edited or inserted
    int m_editRow = -1;
    QSet<int> m_assigned;
    RowStore m_original{};
};

} // namespace vorn
