#pragma once

#include "SheetReader.h"

namespace vorn {

// Comma- or semicolon-separated values as Excel and other systems write them: UTF-8 with or
// without a byte-order mark, or GBK/GB18030 as Excel on a Chinese Windows saves "CSV"; fields
// in double quotes may hold the separator, line breaks and doubled quotes. The separator is the
// one of the two that the first line uses outside quotes (a tab when it has neither).
class CsvReader : public SheetReader
{
public:
    explicit CsvReader(const QString &path);
    QStringList sheetNames() const override;
    bool readRows(int sheet, const RowHandler &handler) override;

    // The rows of a text, for the tests of the parsing itself.
    static QList<QStringList> parse(const QString &text);

private:
    QString m_path;
};

} // namespace vorn
