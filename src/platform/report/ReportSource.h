#pragma once

#include <QString>
#include <QStringView>
#include <QVariant>

namespace vorn {

class DataSet;

// The rows a report is laid over: a band per row, fields by name without regard to case.
class ReportSource
{
public:
    virtual ~ReportSource() = default;
    virtual int rowCount() const = 0;
    // -1 when there is no such field.
    virtual int fieldIndex(QStringView name) const = 0;
    virtual QVariant value(int row, int field) const = 0;
};

// No rows at all (letter paper, a page of fixed text).
class EmptySource : public ReportSource
{
public:
    int rowCount() const override { return 0; }
    int fieldIndex(QStringView) const override { return -1; }
    QVariant value(int, int) const override { return {}; }
};

// A dataset as report rows: every visible row in order, or only the row under its cursor (a
// label of the focused product).
class DataSetSource : public ReportSource
{
public:
    enum class Rows { All, Current };
    DataSetSource(const DataSet &set, Rows rows);

    int rowCount() const override;
    int fieldIndex(QStringView name) const override;
    QVariant value(int row, int field) const override;

private:
    const DataSet &m_set;
    Rows m_rows;
};

} // namespace vorn
