"""The export as a clerk meets it on a desktop where no program opens .xlsx
files: the installed program's folder (the program and its LibreOffice
plug-in beside it), its settings for a private MariaDB with the sample store,
a display of its own (Xvfb) and a desktop whose data folders register no
spreadsheet program. The window is opened, "Exportar para Excel" clicked with
the mouse, and the list must come up in a LibreOffice Calc window, with no box
on the way and no workbook written. The Calc document is then read back
through the office itself (python3-uno), as the clerk reads it on screen.

    /usr/bin/python3 test_calc_no_balcao.py SOURCE_DIR PROGRAM PLUGIN PASSWORD_HELPER [SCREENSHOT.png]
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

import uno

SOURCE, PROGRAM, PLUGIN, HELPER = sys.argv[1:5]
SCREENSHOT = sys.argv[5] if len(sys.argv) > 5 else None
TITLES = ["Produto ID", "Código de Barras", "Descrição do Produto", "Msg. Venda Qel", "Msg. Venda Vexo"]
# The sample store's listed products, in the list's order (tests/fixtures/sample.sql).
IDS = [10, 20, 30, 30, 75, 70, 80, 90, 110, 130, 140, 150, 170, 180, 190]
# Where "Exportar para Excel" stands in the window (app/UPrincipal.cpp), its middle.
EXPORT_BUTTON = (354 + 75, 376 + 12)


def wait_for(what, probe, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = probe()
        if found:
            return found
        time.sleep(0.2)
    raise SystemExit(f"FAIL: {what} within {seconds} s")


def windows(env, name):
    run = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name], env=env,
                         capture_output=True, text=True)
    return run.stdout.split()


def children(pid):
    found = []
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/children") as f:
                found += [int(c) for c in f.read().split()]
        except OSError:
            pass
    return found + [g for c in found for g in children_quiet(c)]


def children_quiet(pid):
    try:
        return children(pid)
    except OSError:
        return []


def office_document(env, pipe):
    """The spreadsheet of the office the program started, reached on a pipe
    of our own: soffice with the same profile hands the acceptor over to the
    running office and exits."""
    subprocess.run(["soffice", "--norestore", "--nologo", "--nodefault", "--nolockcheck", "--headless",
                    f"--accept=pipe,name={pipe};urp;"], env=env, check=False, timeout=60)
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)

    def connect():
        try:
            return resolver.resolve(f"uno:pipe,name={pipe};urp;StarOffice.ComponentContext")
        except Exception:  # not accepting yet
            return None

    context = wait_for("the office accepting on the test's pipe", connect, 30)
    desktop = context.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", context)
    documents = desktop.getComponents().createEnumeration()
    sheets = []
    while documents.hasMoreElements():
        document = documents.nextElement()
        if document.supportsService("com.sun.star.sheet.SpreadsheetDocument"):
            sheets.append(document)
    return desktop, sheets


def main():
    failures = []
    scratch = tempfile.mkdtemp(prefix="amv-balcao-")
    processes = []
    try:
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x800x24"],
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        processes.append(xvfb)
        display = ":" + xvfb.stdout.readline().decode().strip()

        server = os.path.join(scratch, "db")
        env_file = subprocess.run([os.path.join(SOURCE, "scripts/mariadb"), "start", server, "--watch",
                                   str(os.getpid())], check=True, capture_output=True, text=True).stdout.strip()
        db = {}
        with open(env_file) as f:
            for line in f:
                key, _, value = line.strip().partition("=")
                db[key] = value
        for fixture in ("schema.sql", "sample.sql"):
            subprocess.run([os.path.join(SOURCE, "scripts/mariadb"), "load", server,
                            os.path.join(SOURCE, "tests/fixtures", fixture)], check=True)

        # The installed program's folder, its settings beside it.
        folder = os.path.join(scratch, "opt")
        os.makedirs(folder)
        shutil.copy(PROGRAM, folder)
        shutil.copy(PLUGIN, folder)
        senha = subprocess.run([HELPER], input=db["AMV_DB_PASSWORD"] + "\n", capture_output=True, text=True,
                               check=True).stdout.strip()
        with open(os.path.join(folder, "sistema_qel.ini"), "w", newline="") as f:
            f.write(f"[ip]\r\nlocal=127.0.0.1:{db['AMV_DB_PORT']}\r\ndatabase={db['AMV_DB_NAME']}\r\n"
                    f"usuario={db['AMV_DB_USER']}\r\nsenha={senha}\r\n[FilialMatriz]\r\nusa_fislogica=1\r\n"
                    "CodLogica=12\r\n")

        # The clerk's desktop: a home of its own, no spreadsheet program among
        # the desktop's entries (only the office itself, which the export
        # starts by its own name).
        home = os.path.join(scratch, "home")
        env = {k: v for k, v in os.environ.items()
               if k not in ("WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "QT_QPA_PLATFORM")}
        env.update(HOME=home, DISPLAY=display, XDG_DATA_HOME=os.path.join(home, ".local/share"),
                   XDG_CONFIG_HOME=os.path.join(home, ".config"), XDG_DATA_DIRS=os.path.join(scratch, "nada"),
                   XDG_CONFIG_DIRS=os.path.join(scratch, "nada"), TMPDIR=os.path.join(scratch, "tmp"),
                   LANG="pt_BR.UTF-8", LC_ALL="pt_BR.UTF-8")
        for d in (env["XDG_DATA_HOME"], env["XDG_CONFIG_HOME"], env["XDG_DATA_DIRS"], env["TMPDIR"]):
            os.makedirs(d, exist_ok=True)
        query = subprocess.run(["xdg-mime", "query", "default",
                                "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"],
                               env=env, capture_output=True, text=True)
        if query.stdout.strip():
            failures.append(f"the sandbox's desktop opens .xlsx with {query.stdout.strip()}")

        program = subprocess.Popen([os.path.join(folder, "apagar-mensagem-venda")], env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        processes.append(program)
        window = wait_for("the window", lambda: windows(env, "^Apagar Mensagem na Venda$"), 30)[0]

        # Clicked once the list is there: a box saying there is nothing to
        # export means it was still loading; it is closed and the click given
        # again.
        for _ in range(20):
            time.sleep(1)
            subprocess.run(["xdotool", "mousemove", "--window", window, str(EXPORT_BUTTON[0]),
                            str(EXPORT_BUTTON[1]), "click", "1"], env=env, check=True)
            time.sleep(1)
            box = windows(env, "^Informação\\.\\.\\.$")
            if not box:
                break
            subprocess.run(["xdotool", "key", "--window", box[0], "Return"], env=env)

        calc = wait_for("a LibreOffice Calc window", lambda: windows(env, "LibreOffice Calc"), 120)
        for caption in ("^Erro\\.\\.\\.$", "^Confirmação\\.\\.\\.$", "^Informação\\.\\.\\.$", "^Aviso\\.\\.\\.$"):
            if windows(env, caption):
                failures.append(f"a box {caption} is open beside Calc")
        if SCREENSHOT:
            time.sleep(2)
            subprocess.run(["import", "-window", "root", SCREENSHOT], env=env, check=False)

        workbooks = [os.path.join(d, f) for d, _, fs in os.walk(home) for f in fs if f.endswith(".xlsx")]
        if workbooks:
            failures.append(f"a workbook was written: {workbooks}")

        desktop, sheets = office_document(env, f"amv-balcao-{os.getpid()}")
        if len(sheets) != 1:
            failures.append(f"{len(sheets)} spreadsheet documents in the office, {len(calc)} Calc windows")
        else:
            sheet = sheets[0].Sheets.getByIndex(0)
            cursor = sheet.createCursor()
            cursor.gotoEndOfUsedArea(False)
            end = cursor.getRangeAddress()
            rows = sheet.getCellRangeByPosition(0, 0, end.EndColumn, end.EndRow).getDataArray()
            if list(rows[0]) != TITLES:
                failures.append(f"titles {list(rows[0])}")
            ids = [int(r[0]) if isinstance(r[0], float) else r[0] for r in rows[1:]]
            if ids != IDS:
                failures.append(f"product ids {ids}")
            barras = {int(r[0]): r[1] for r in rows[1:] if isinstance(r[0], float)}
            if barras.get(20) != "0007896422501":
                failures.append(f"bar code of product 20: {barras.get(20)!r} (text with its leading zeros)")
        try:
            for document in sheets:  # closed unsaved, as the clerk may leave it, without the office asking
                document.setModified(False)
            desktop.terminate()
        except Exception:  # the bridge goes down with the office
            pass
    finally:
        for p in reversed(processes):
            for child in children_quiet(p.pid):
                try:
                    os.kill(child, 15)
                except OSError:
                    pass
            p.terminate()
            try:
                p.wait(10)
            except subprocess.TimeoutExpired:
                p.kill()
        subprocess.run([os.path.join(SOURCE, "scripts/mariadb"), "stop", os.path.join(scratch, "db"), "--clean"],
                       capture_output=True)
        shutil.rmtree(scratch, ignore_errors=True)
    for f in failures:
        print("FAIL:", f)
    if not failures:
        print("the export went to LibreOffice Calc: 15 rows, the titles, bar codes as text")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
