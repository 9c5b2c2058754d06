"""The order of the layers, held by the build.

    platform/  our stand-ins for the platform: includes nothing of data/ or
               app/; each of its libraries links only the ones the table
               below gives it
    data/      the platform, nothing of app/
    app/       everything below it; the libraries of NO_WIDGETS (the
               workbook writer, the terminal modes) link nothing that links
               Qt Widgets, so that a terminal mode builds and runs without it
    tools/, bench/, fuzz/, tests/   only what they link

Two checks, both over the project's own targets:
  1. what each target links (CMake's graph, written by tests/layers) keeps
     to that order, and every target links amv_warnings;
  2. every #include "..." of a file names a header of the file's own target
     or of a target it links, directly or through them.

Usage: test_ordem_das_camadas.py <source dir> <target graph .tsv>
Prints each breach as file:line (or the target) and the rule, and exits 1.
"""

import os
import re
import sys

# The libraries of platform/ and all they may link. Anything
# not here is a new library: add it, with the reason for each link.
ALLOWED_LINKS = {
    "platform_sys": set(),
    "platform_ini": {"platform_sys"},
    "platform_automation": {"platform_sys"},
    "platform_automation_excel": {"platform_automation"},
    "platform_automation_office": {"platform_automation", "platform_sys"},
    "amv-office-uno": {"platform_automation", "platform_sys"},
    "platform_automation_providers": {"platform_automation_excel", "platform_automation_office"},
    "platform_db": {"platform_sys"},
    "platform_sqlite": {"platform_sys"},
    "platform_ui": {"platform_db", "platform_sys"},
}

# Libraries that must not reach Qt Widgets through any link.
NO_WIDGETS = {"app_planilha", "app_modos"}
WIDGETS = "Qt6::Widgets"

LAYERS = ["platform", "data", "app"]  # each may use those before it
TOP = {"tools", "bench", "fuzz", "tests"}          # only what they link
SOURCE_SUFFIXES = (".cpp", ".c", ".h", ".h.in")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def layer_of(path):
    return path.split("/", 1)[0]


def rule_of(layer):
    if layer == "platform":
        return "platform includes nothing of data or app"
    if layer == "data":
        return "data includes nothing of app"
    return "a target includes only what it links"


def read_graph(graph_path, root):
    """target -> (source dir, [sources relative to root], direct links, interface links)"""
    graph = {}
    with open(graph_path, encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            name, source_dir, sources, links, interface = (fields + [""] * 5)[:5]
            rel_dir = os.path.relpath(source_dir, root)
            files = []
            for s in sources.split(";"):
                if not s or s.endswith("-NOTFOUND") or "$<" in s:
                    continue
                full = os.path.normpath(s if os.path.isabs(s) else os.path.join(source_dir, s))
                rel = os.path.relpath(full, root)
                if not rel.startswith(".."):
                    files.append(rel)
            graph[name] = (rel_dir, files, split_links(links), split_links(interface))
    return graph


def split_links(text):
    out = []
    for item in text.split(";"):
        if not item or item.endswith("-NOTFOUND") or item.startswith("$<LINK_ONLY:"):
            continue  # a private link of a static library gives no headers
        out.append(item)
    return out


def reach(graph, target):
    """The project targets whose headers target may include: itself, what it
    links, and what those pass on."""
    seen = {target}
    todo = [t for t in graph[target][2] if t in graph]
    while todo:
        t = todo.pop()
        if t in seen:
            continue
        seen.add(t)
        todo.extend(x for x in graph[t][3] if x in graph)
    return seen


def check_links(graph):
    faults = []
    for name, (rel_dir, _, links, _) in sorted(graph.items()):
        layer = layer_of(rel_dir)
        if "amv_warnings" not in links:
            faults.append(f"{rel_dir}: target {name} does not link amv_warnings: every target the project "
                          f"compiles has its warnings as errors")
        own = [t for t in links if t in graph and t != "amv_warnings"]
        if layer not in LAYERS and layer not in TOP:
            faults.append(f"{rel_dir}: target {name} is in no layer: the program's code goes in "
                          f"{', '.join(LAYERS)} (docs/conventions.md says where)")
            continue
        if layer == "platform":
            if name not in ALLOWED_LINKS:
                faults.append(f"{rel_dir}: target {name}: a library of {layer}/ missing from ALLOWED_LINKS "
                              f"in tests/layers/test_ordem_das_camadas.py (say what it may link, and why)")
                continue
            for t in own:
                if t in ALLOWED_LINKS[name]:
                    continue
                other = layer_of(graph[t][0])
                why = rule_of(layer) if other != layer else f"a library of {layer}/ links only what the table gives it"
                faults.append(f"{rel_dir}: target {name} links {t}: {why}; {name} may link only "
                              f"{', '.join(sorted(ALLOWED_LINKS[name])) or 'nothing of the project'}")
        elif layer in LAYERS:
            for t in own:
                other = layer_of(graph[t][0])
                if other in LAYERS and LAYERS.index(other) > LAYERS.index(layer) or other in TOP:
                    faults.append(f"{rel_dir}: target {name} links {t}: {rule_of(layer)}")
    return faults


def widget_path(graph, target):
    """A chain of links from target to Qt Widgets, or None."""
    todo, seen = [[target]], {target}
    while todo:
        path = todo.pop()
        here = path[-1]
        links = graph[here][2] if here == target else graph[here][3]
        for t in links:
            if t == WIDGETS:
                return path + [t]
            if t in graph and t not in seen:
                seen.add(t)
                todo.append(path + [t])
    return None


def check_widgets(graph):
    faults = []
    for name in sorted(NO_WIDGETS):
        if name not in graph:
            faults.append(f"target {name} of NO_WIDGETS is gone: update tests/layers/test_ordem_das_camadas.py")
            continue
        path = widget_path(graph, name)
        if path:
            faults.append(f"{graph[name][0]}: target {name} reaches Qt Widgets ({' -> '.join(path)}): "
                          f"it must build without the widget layer")
    return faults


def project_files(root):
    for top in LAYERS + sorted(TOP):
        for dirpath, _, names in os.walk(os.path.join(root, top)):
            for n in sorted(names):
                if n.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(dirpath, n), root)


def stem(path):
    for suffix in (".h.in",) + SOURCE_SUFFIXES:
        if path.endswith(suffix):
            return path[: -len(suffix)]
    return path


def owners(path, graph, compiled_by):
    """The targets a file belongs to: those compiling it, or a source of the
    same name beside it (a header), or else any source of its folder."""
    if path in compiled_by:
        return compiled_by[path], True
    same = set()
    for suffix in (".cpp", ".c"):
        same |= compiled_by.get(stem(path) + suffix, set())
    if same:
        return same, True
    folder = os.path.dirname(path)
    return {t for f, ts in compiled_by.items() if os.path.dirname(f) == folder for t in ts}, False


def resolve(include, path, root):
    for base in (os.path.dirname(path), ""):
        candidate = os.path.normpath(os.path.join(base, include))
        for c in (candidate, candidate + ".in"):
            if os.path.isfile(os.path.join(root, c)):
                return c
    return None  # a generated file (moc, UNO types) or a system header


def check_includes(root, graph):
    compiled_by = {}
    for name, (_, files, _, _) in graph.items():
        for f in files:
            compiled_by.setdefault(f, set()).add(name)
    reaches = {name: reach(graph, name) for name in graph}
    faults = []
    for path in project_files(root):
        mine, exact = owners(path, graph, compiled_by)
        if not mine:
            continue  # built by no target of this configuration (fuzz/ without AMV_FUZZ)
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                header = resolve(m.group(1), path, root)
                if header is None:
                    continue
                fault = include_fault(path, header, mine, exact, reaches, graph, compiled_by)
                if fault:
                    faults.append(f"{path}:{number}: includes \"{m.group(1)}\": {fault}")
    return faults


def include_fault(path, header, mine, exact, reaches, graph, compiled_by):
    here, there = layer_of(path), layer_of(header)
    if here in LAYERS and there in LAYERS and LAYERS.index(there) > LAYERS.index(here) or \
            here in LAYERS and there in TOP:
        return rule_of(here)
    if there == "tests" and here in ("tests", "fuzz"):
        return None  # test helpers: compiled into the test programs that use them
    theirs, _ = owners(header, graph, compiled_by)
    if not theirs:
        return None
    targets = sorted(mine)
    ok = [bool(reaches[t] & theirs) for t in targets]
    if all(ok) if exact else any(ok):
        return None
    who = [t for t, good in zip(targets, ok) if not good]
    return f"a target includes only what it links: {', '.join(who)} does not link {' or '.join(sorted(theirs))}"


def main():
    root, graph_path = os.path.abspath(sys.argv[1]), sys.argv[2]
    graph = {k: v for k, v in read_graph(graph_path, root).items() if not v[0].startswith("..")}
    faults = check_links(graph) + check_widgets(graph) + check_includes(root, graph)
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} breach(es) of the layer order")
        return 1
    print(f"layer order kept: {len(graph)} targets")
    return 0


if __name__ == "__main__":
    sys.exit(main())
