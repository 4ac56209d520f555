#pragma once

#include <QMetaType>
#include <QString>
#include <QVector>

namespace vorn {

// The kinds of value a column of a fetched result or working dataset holds.
enum class FieldType : quint8 { String, Integer, Number, Boolean, Date, DateTime, Bytes };

struct FieldDef
{
    QString name;
    FieldType type = FieldType::String;
    int size = 0; // declared text width; 0 when the engine does not say
};

using FieldList = QVector<FieldDef>;

// Column names are compared without regard to case everywhere (PostgreSQL folds them).
int indexOfField(const FieldList &fields, QStringView name);

FieldType fieldTypeFromMetaType(int metaTypeId);
QMetaType metaTypeOf(FieldType type);

} // namespace vorn
