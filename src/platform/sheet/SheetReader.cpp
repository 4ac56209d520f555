/*
 * Turns the numbers and date serials that every reader meets into text, and picks the reader for a
 * file. open() looks at the file's first eight bytes. One signature gives an XlsxReader and the
 * other an XlsReader, each returned only when its constructor opened the workbook. Failing both, a
 * .csv or .txt name gives a CsvReader. Each refusal returns null and, when the caller passes a
 * place for it, writes the reason there.
 */
#include "SheetReader.h"

#include "CsvReader.h"
#include "XlsReader.h"
#include "XlsxReader.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <cmath>

namespace vorn {

QString sheetNumberText(double value)
{
    if (!std::isfinite(value))
        return QString::number(value);
    if (value == 0)
        return QStringLiteral("0"); // never "-0"
    // Example: 1e14 comes out of 'g' as "1e+14" and is rewritten here as "100000000000000", while
    // 0.1 + 0.2 comes out as "0.3" because 15 digits round away the binary error.
    QString text = QString::number(value, 'g', 15);
    // Whole numbers up to 15 digits are written out, not in the exponent form 'g' picks.
    if (text.contains(QLatin1Char('e')) && std::fabs(value) < 1e15 && value == std::trunc(value))
        text = QString::number(value, 'f', 0);
    return text;
}

QString sheetDateText(double serial, bool from1904)
{
    double days = std::floor(serial);
    // The fraction of a day becomes milliseconds; a fraction that rounds up to a whole day moves
    // the result to the next midnight, which is then shown as a date alone.
    const qint64 msecs = qint64(std::llround((serial - days) * 86400000.0));
    QDate date;
    if (from1904) {
        date = QDate(1904, 1, 1).addDays(qint64(days));
    } else {
        // Excel counts a 29 February 1900 that never was: serials before it are one day ahead.
        if (days < 61)
            days += 1;
        date = QDate(1899, 12, 30).addDays(qint64(days));
    }
    QDateTime at(date, QTime(0, 0));
    at = at.addMSecs(msecs);
    if (at.time() == QTime(0, 0))
        return at.date().toString(QStringLiteral("yyyy-MM-dd"));
    return at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

std::unique_ptr<SheetReader> SheetReader::open(const QString &path, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return nullptr;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("文件打不开：") + file.errorString());
    const QByteArray head = file.read(8);
    file.close();
    if (head.isEmpty())
        return fail(QStringLiteral("文件是空的"));
    if (head.startsWith("PK\x03\x04")) {
        auto reader = std::make_unique<XlsxReader>(path);
        if (!reader->isOpen())
            return fail(reader->error());
        return reader;
    }
    if (head.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
        auto reader = std::make_unique<XlsReader>(path);
        if (!reader->isOpen())
            return fail(reader->error());
        return reader;
    }
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"csv" || suffix == u"txt") {
        // Text has no zero bytes; a file that holds them is something else named .csv.
        if (!file.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("文件打不开：") + file.errorString());
        const QByteArray start = file.read(65536);
        if (start.contains('\0'))
            return fail(QStringLiteral("文件不是表格（.xlsx、.xls 或 .csv）"));
        return std::make_unique<CsvReader>(path);
    }
    return fail(QStringLiteral("文件不是表格（.xlsx、.xls 或 .csv）"));
}

} // namespace vorn
