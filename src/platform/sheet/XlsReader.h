/*
 * Declares the FreeXL-backed .xls reader; isOpen() stays true while the constructor's FreeXL
 * handle is held, and the destructor releases that handle.
 */
#pragma once

#include "SheetReader.h"

namespace vorn {

// Excel 97-2003 workbooks (.xls) through FreeXL.
class XlsReader : public SheetReader
{
public:
    explicit XlsReader(const QString &path);
    ~XlsReader() override;
    bool isOpen() const { return m_handle != nullptr; }
    QStringList sheetNames() const override;
    bool readRows(int sheet, const RowHandler &handler) override;

private:
    const void *m_handle = nullptr;
    QStringList m_names;
};

} // namespace vorn
