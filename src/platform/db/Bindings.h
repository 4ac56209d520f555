#pragma once

#include <QPair>
#include <QString>
#include <QVariant>
#include <QVector>

namespace vorn {

// The values bound to a statement's named parameters (":Code"), in the order they were bound.
using Bindings = QVector<QPair<QString, QVariant>>;

// The value bound to a parameter, its name compared without regard to case; null when none is.
const QVariant *boundValueOf(const Bindings &bindings, const QString &name);

// A value as it is written to a statement. A NUL character never reaches one: PostgreSQL
// refuses it in text and SQLite would keep a text that ends early for every reader. It cannot
// be typed on purpose.
QVariant boundForm(const QVariant &value);

} // namespace vorn
