"""The same workbook as the program's Excel export, written by openpyxl in
its write-only mode: titles on the first row, the ids of the first column as
numbers and every other cell as text, "@" on the data cells of the text
columns (all but the first), each column as wide as its longest text plus two
(at most 255).

    /usr/bin/python3 openpyxl_writer.py CELLS

Then one request a line on standard input: "run PATH" writes the workbook
and answers "ok SECONDS"; "quit" ends.
"""
import sys
import time

from openpyxl import Workbook
from openpyxl.cell import WriteOnlyCell
from openpyxl.utils import get_column_letter


def load_rows(path):
    with open(path, encoding="utf-8", newline="") as f:
        text = f.read()
    return [row.split("\x1f")[:-1] for row in text.split("\x1e")[:-1]]


def file_width(characters):
    """The width the file holds for a width in characters, as libxlsxwriter
    computes it (7-pixel digits, 5 pixels of padding, 1/256 steps)."""
    return int((int(characters * 7 + 0.5) + 5) / 7 * 256) / 256


def write_workbook(rows, path):
    workbook = Workbook(write_only=True)
    sheet = workbook.create_sheet("Planilha1")
    for column in range(len(rows[0])):
        widest = max(len(row[column]) for row in rows)
        sheet.column_dimensions[get_column_letter(column + 1)].width = file_width(min(255.0, widest + 2.0))

    def text_cell(value):
        cell = WriteOnlyCell(sheet, value if value else None)
        cell.number_format = "@"
        return cell

    sheet.append(rows[0])
    for row in rows[1:]:
        sheet.append([int(row[0])] + [text_cell(value) for value in row[1:]])
    workbook.save(path)


def main():
    rows = load_rows(sys.argv[1])
    for line in sys.stdin:
        request = line.rstrip("\n")
        if request == "quit":
            break
        if not request.startswith("run "):
            print("error unknown request " + request, flush=True)
            continue
        try:
            start = time.perf_counter()
            write_workbook(rows, request[4:])
            print("ok %.6f" % (time.perf_counter() - start), flush=True)
        except Exception as error:  # the bench reports it and stops
            print("error %s" % " ".join(str(error).split()), flush=True)


if __name__ == "__main__":
    main()
