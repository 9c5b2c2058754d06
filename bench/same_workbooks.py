"""Checks that workbooks hold the same cells: values, number formats and
column widths, read back by openpyxl. Prints what differs; exit status 1
when something does.

    /usr/bin/python3 same_workbooks.py REFERENCE.xlsx OTHER.xlsx...
"""
import sys

from openpyxl import load_workbook


def content(path):
    sheet = load_workbook(path).worksheets[0]
    cells = [[(cell.value if cell.value != "" else None, cell.number_format) for cell in row]
             for row in sheet.iter_rows()]
    widths = {letter: round(dimension.width, 2) for letter, dimension in sheet.column_dimensions.items()
              if dimension.width}
    return sheet.title, cells, widths


def main():
    reference = content(sys.argv[1])
    differ = False
    for path in sys.argv[2:]:
        other = content(path)
        for what, a, b in zip(("sheet name", "cells", "column widths"), reference, other):
            if a != b:
                differ = True
                print("%s: %s differ from %s" % (path, what, sys.argv[1]))
    sys.exit(1 if differ else 0)


if __name__ == "__main__":
    main()
