"""The same document as the program's Office export, made by the shortest
python3-uno script on the office the program started: a hidden Calc
document, "@" (key 100) on the text columns (all but the first, title cell
included), the values in one setDataArray (the first column as numbers),
optimal column widths, the cursor on A1, then the window shown.

    /usr/bin/python3 uno_minimal.py PIPE CELLS

Then one request a line on standard input: "run" makes a document and
answers "ok SECONDS"; "close" closes every document of the office and
answers "ok"; "save PREFIX" stores every open document as PREFIX-K.xlsx
(K from 0) and answers "ok COUNT"; "quit" ends.
"""
import sys
import time

import uno
from com.sun.star.beans import PropertyValue

TEXT_FORMAT = 100  # "@" among the built-in number formats


def load_rows(path):
    with open(path, encoding="utf-8", newline="") as f:
        text = f.read()
    rows = [row.split("\x1f")[:-1] for row in text.split("\x1e")[:-1]]
    return tuple(rows[0]), tuple((int(row[0]),) + tuple(row[1:]) for row in rows[1:])


def connect(pipe):
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
    context = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
    return context.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", context)


def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


def make_document(desktop, data):
    properties = (prop("Hidden", True), prop("Overwrite", True), prop("OptimalWidth", True))
    document = desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0, properties)
    sheet = document.Sheets.getByIndex(0)
    last_row = len(data) - 1
    for column in range(1, len(data[0])):
        sheet.getCellRangeByPosition(column, 0, column, last_row).NumberFormat = TEXT_FORMAT
    controller = document.CurrentController
    controller.select(sheet.getCellRangeByName("A1"))
    sheet.getCellRangeByPosition(0, 0, len(data[0]) - 1, last_row).setDataArray(data)
    sheet.Columns.OptimalWidth = True
    controller.Frame.ContainerWindow.setVisible(True)


def close_documents(desktop):
    documents = desktop.Components.createEnumeration()
    while documents.hasMoreElements():
        documents.nextElement().close(True)


def save_documents(desktop, prefix):
    documents = desktop.Components.createEnumeration()
    count = 0
    while documents.hasMoreElements():
        url = uno.systemPathToFileUrl("%s-%d.xlsx" % (prefix, count))
        documents.nextElement().storeToURL(url, (prop("FilterName", "Calc MS Excel 2007 XML"),))
        count += 1
    return count


def main():
    desktop = connect(sys.argv[1])
    titles, records = load_rows(sys.argv[2])
    data = (titles,) + records
    for line in sys.stdin:
        request = line.rstrip("\n")
        if request == "quit":
            break
        try:
            if request == "run":
                start = time.perf_counter()
                make_document(desktop, data)
                print("ok %.6f" % (time.perf_counter() - start), flush=True)
            elif request.startswith("save "):
                print("ok %d" % save_documents(desktop, request[5:]), flush=True)
            elif request == "close":
                close_documents(desktop)
                print("ok", flush=True)
            else:
                print("error unknown request " + request, flush=True)
        except Exception as error:  # the bench reports it and stops
            print("error %s" % " ".join(str(error).split()), flush=True)


if __name__ == "__main__":
    main()
