#!/usr/bin/python3
"""The product list of ProductListGenerator, written with xlwt: the peer for run.sh.

usage: xlwt_export.py ROWS COLS OUT.xls
"""
import datetime
import sys

import xlwt

NAMES = ["全棉府绸", "涤棉弹力布", "长绒棉", "真丝双绉", "亚麻平纹", "天丝斜纹",
         "雪纺", "牛仔布", "灯芯绒", "摇粒绒"]
FIRST_DAY = datetime.date(2020, 1, 1)
FIRST_STAMP = datetime.datetime(2020, 1, 1, 8, 0)


def row(i, columns):
    values = []
    for c in range(columns):
        k = c % 8
        if k == 0:
            values.append("YP%06d" % i if c == 0 else "品类%d-%d" % (c, i * 7 % 200))
        elif k == 1:
            values.append(NAMES[(i + c) % 10] + str(i % 1000))
        elif k == 2:
            values.append((i * 13 + c) % 100000)
        elif k == 3:
            values.append(((i * 37 + c) % 100000) / 100.0)
        elif k == 4:
            values.append(FIRST_DAY + datetime.timedelta(days=(i + c) % 2000))
        elif k == 5:
            values.append(i * 0.37 + c)
        elif k == 6:
            values.append('备注 %d, "q"' % (i % 5000))
        else:
            values.append(FIRST_STAMP + datetime.timedelta(seconds=i * 60 + c))
    return values


def main():
    rows, columns, out = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Sheet1")
    date_style = xlwt.easyxf(num_format_str="yyyy-mm-dd")
    stamp_style = xlwt.easyxf(num_format_str="yyyy-mm-dd hh:mm:ss")
    for c in range(columns):
        sheet.write(0, c, "字段%d" % (c + 1))
    for i in range(rows):
        r = i + 1
        for c, v in enumerate(row(i, columns)):
            if isinstance(v, datetime.datetime):
                sheet.write(r, c, v, stamp_style)
            elif isinstance(v, datetime.date):
                sheet.write(r, c, v, date_style)
            else:
                sheet.write(r, c, v)
        if r % 1000 == 0:
            sheet.flush_row_data()
    book.save(out)


main()
