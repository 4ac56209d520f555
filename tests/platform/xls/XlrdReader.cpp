/*
 * Runs an embedded Python script with /usr/bin/python3 and xlrd on a workbook, passing the path
 * and the wanted rows as arguments. It parses the JSON object the script prints on standard
 * output. available() checks that the interpreter exists and can import xlrd, so callers can skip
 * before read() is used.
 */
#include "XlrdReader.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>

namespace vorn {

namespace {

// A fixed interpreter path; PATH is not searched.
const QString Python = QStringLiteral("/usr/bin/python3");

// xlrd opens the book with formatting info, so each cell's format string and font boldness can be
// looked up through its XF index, and warnings go to a StringIO returned as "log". Wanted rows are
// taken modulo nrows: with 10 rows, "0,-1" reads rows 0 and 9, and duplicates collapse. Column
// sums use math.fsum over numeric cells only. The script then walks the raw Workbook stream,
// records the longest record body, and follows the string table through its continuation records,
// noting where each string header starts. It compares every per-th start with the index record
// after the chain, and it also requires per to be at least 8.
const char *const Script = R"PY(
import io, json, math, struct, sys
import xlrd
from xlrd import compdoc

path, wanted = sys.argv[1], sys.argv[2]
log = io.StringIO()
book = xlrd.open_workbook(path, logfile=log, formatting_info=True)
result = {"datemode": book.datemode, "sheets": []}
for sh in book.sheets():
    if wanted == "all":
        rows = range(sh.nrows)
    else:
        rows = sorted({int(r) % sh.nrows for r in wanted.split(",")}) if sh.nrows else []
    cells = {}
    for r in rows:
        out = []
        for c in range(sh.ncols):
            cell = sh.cell(r, c)
            item = {"t": cell.ctype, "v": cell.value}
            xf = book.xf_list[cell.xf_index]
            item["f"] = book.format_map[xf.format_key].format_str
            item["b"] = bool(book.font_list[xf.font_index].bold)
            if cell.ctype == xlrd.XL_CELL_DATE:
                try:
                    item["d"] = list(xlrd.xldate_as_tuple(cell.value, book.datemode))
                except xlrd.xldate.XLDateError:
                    item["d"] = None
            out.append(item)
        cells[str(r)] = out
    sums = [math.fsum(v for v, t in zip(sh.col_values(c), sh.col_types(c))
                      if t == xlrd.XL_CELL_NUMBER) for c in range(sh.ncols)]
    result["sheets"].append({"name": sh.name, "nrows": sh.nrows, "ncols": sh.ncols,
                             "rows": cells, "sums": sums,
                             "widths": [sh.colinfo_map[c].width if c in sh.colinfo_map else None
                                        for c in range(sh.ncols)]})

# The raw stream: record sizes, and EXTSST against the real string positions.
doc = compdoc.CompDoc(open(path, "rb").read(), logfile=log)
mem, base, size = doc.locate_named_stream("Workbook")
stream = mem[base:base + size]
records = []
pos = 0
while pos + 4 <= len(stream):
    rtype, rlen = struct.unpack_from("<HH", stream, pos)
    records.append((pos, rtype, stream[pos + 4:pos + 4 + rlen]))
    pos += 4 + rlen
result["maxRecord"] = max(len(r[2]) for r in records)

ext = {"ok": False, "detail": "no SST"}
for i, (pos, rtype, data) in enumerate(records):
    if rtype != 0xFC:
        continue
    chain = [(pos, data)]
    j = i + 1
    while records[j][1] == 0x3C:
        chain.append((records[j][0], records[j][2]))
        j += 1
    total, unique = struct.unpack_from("<II", data, 0)
    starts = []
    ri, oi = 0, 8
    detail = ""
    for s in range(unique):
        if oi >= len(chain[ri][1]):
            ri, oi = ri + 1, 0
        rpos, rdata = chain[ri]
        if oi + 3 > len(rdata):
            detail = "string %d header split" % s
            break
        starts.append((rpos + 4 + oi, 4 + oi))
        nchars, flags = struct.unpack_from("<HB", rdata, oi)
        oi += 3
        while True:
            width = 2 if flags & 1 else 1
            take = min(nchars, (len(rdata) - oi) // width)
            oi += take * width
            nchars -= take
            if nchars == 0:
                break
            ri += 1
            rpos, rdata = chain[ri]
            flags, oi = rdata[0], 1
    ext_pos, ext_type, ext_data = records[j]
    if detail:
        ext = {"ok": False, "detail": detail}
    elif ext_type != 0xFF:
        ext = {"ok": False, "detail": "no EXTSST after SST"}
    else:
        per = struct.unpack_from("<H", ext_data, 0)[0]
        entries = [struct.unpack_from("<IH", ext_data, 2 + 8 * k) for k in range((len(ext_data) - 2) // 8)]
        expected = [starts[k] for k in range(0, unique, per)]
        ok = per >= 8 and entries == expected
        ext = {"ok": ok, "detail": "per %d, %d entries, %d expected; first %s vs %s" %
               (per, len(entries), len(expected), entries[:2], expected[:2])}
    break
result["extsst"] = ext
result["log"] = log.getvalue()
json.dump(result, sys.stdout, ensure_ascii=False)
)PY";

} // namespace

// Each check is bounded by one minute. A nonzero exit means xlrd could not be imported.
bool XlrdReader::available()
{
    if (!QFileInfo::exists(Python))
        return false;
    QProcess p;
    p.start(Python, {QStringLiteral("-c"), QStringLiteral("import xlrd")});
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QJsonObject XlrdReader::read(const QString &path, const QList<int> &rows, QString *error)
{
    // Rows go to the script as one comma-joined argument, or "all" when none are asked for.
    // Negative indexes are passed as they are, for the script's modulo to wrap.
    QStringList wanted;
    for (int r : rows)
        wanted << QString::number(r);
    QProcess p;
    p.start(Python, {QStringLiteral("-c"), QString::fromUtf8(Script), path,
                     rows.isEmpty() ? QStringLiteral("all") : wanted.join(u',')});
    // Ten-minute limit, since every sheet is read in full for the column sums. On failure,
    // standard error, where Python writes its traceback, becomes the error.
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = QStringLiteral("xlrd failed: ") + QString::fromUtf8(p.readAllStandardError());
        return {};
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(p.readAllStandardOutput(), &parseError);
    // Anything other than a JSON object, including truncated output, is reported with the parser's
    // message.
    if (!doc.isObject()) {
        *error = QStringLiteral("unreadable xlrd output: ") + parseError.errorString();
        return {};
    }
    return doc.object();
}

} // namespace vorn
