#!/usr/bin/python3
"""The bundle's MOD pedal as MOD's host shows it, for the tests.

    modgui-page.py BUNDLE SCREENSHOT [--bypassed] [SYMBOL=VALUE ...]

Reads the pedal's description (modgui.ttl) and the plug-in's ports
(dsp.ttl) as RDF, fills the page and its stylesheet with Mustache as MOD's
host fills them, checks that every control port is bound by exactly one
element and every element names a port that exists, serves the page and the
pedal's resources over HTTP as MOD's host does (/resources/NAME?uri=...),
lets mod-host.js set each control to its value and run the pedal's script,
and has headless Chromium take the screenshot (PNG, the pedal's top left at
PEDAL_ORIGIN). Prints what it found as JSON; exits 1 with the reason when a
check fails.
"""

import http.server
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import urllib.parse
from html.parser import HTMLParser

import pystache

LV2 = "http://lv2plug.in/ns/lv2core#"
RDF_TYPE = "http://www.w3.org/1999/02/22-rdf-syntax-ns#type"
MODGUI = "http://moddevices.com/ns/modgui#"
NOT_ON_GUI = "http://lv2plug.in/ns/ext/port-props#notOnGUI"
# Ports MOD's host shows no control for.
HIDDEN_DESIGNATIONS = {LV2 + "freeWheeling", LV2 + "latency",
                       "http://lv2plug.in/ns/ext/parameters#sampleRate"}
PEDAL_ORIGIN = (20, 0)
HERE = os.path.dirname(os.path.abspath(__file__))


def fail(message):
    print(f"modgui page: {message}", file=sys.stderr)
    sys.exit(1)


TRIPLE = re.compile(r'^(\S+) <([^>]*)> (<[^>]*>|_:\S+|"(?:[^"\\]|\\.)*"(?:\^\^<[^>]*>|@\S+)?) \.$')


def read_graph(path):
    """subject -> predicate -> [object], from the Turtle file at path."""
    base = "file://" + urllib.parse.quote(os.path.dirname(os.path.abspath(path))) + "/"
    text = subprocess.run(["sordi", "-i", "turtle", "-o", "ntriples", path, base],
                          check=True, capture_output=True, text=True).stdout
    graph = {}
    for line in text.splitlines():
        found = TRIPLE.match(line)
        if not found:
            fail(f"cannot read a line of {path}'s triples: {line}")
        subject, predicate, value = found.groups()
        graph.setdefault(subject, {}).setdefault(predicate, []).append(value)
    return graph


def literal(node):
    found = re.match(r'^"((?:[^"\\]|\\.)*)"', node or "")
    return json.loads('"' + found.group(1) + '"') if found else None


def one(graph, subject, predicate):
    values = graph.get(subject, {}).get(predicate, [])
    return values[0] if len(values) == 1 else None


def ports_of(graph, plugin):
    ports = []
    for node in graph.get(plugin, {}).get(LV2 + "port", []):
        types = set(graph[node].get(RDF_TYPE, []))
        number = lambda name: float(literal(one(graph, node, LV2 + name)) or "nan")
        ports.append({
            "index": int(literal(one(graph, node, LV2 + "index"))),
            "symbol": literal(one(graph, node, LV2 + "symbol")),
            "name": literal(one(graph, node, LV2 + "name")),
            "audio": f"<{LV2}AudioPort>" in types,
            "control": f"<{LV2}ControlPort>" in types,
            "input": f"<{LV2}InputPort>" in types,
            "minimum": number("minimum"), "maximum": number("maximum"),
            "default": number("default"),
            "properties": [p.strip("<>") for p in graph[node].get(LV2 + "portProperty", [])],
            "designation": (one(graph, node, LV2 + "designation") or "").strip("<>"),
        })
    return sorted(ports, key=lambda port: port["index"])


def shown_by_mod(port):
    return NOT_ON_GUI not in port["properties"] and port["designation"] not in HIDDEN_DESIGNATIONS


class Elements(HTMLParser):
    """The elements of a page that carry a mod-role, as (role, attributes)."""

    def __init__(self):
        super().__init__()
        self.found = []

    def handle_starttag(self, tag, attrs):
        attributes = dict(attrs)
        if "mod-role" in attributes:
            self.found.append((attributes["mod-role"], attributes))


def check_bindings(page, ports):
    parser = Elements()
    parser.feed(page)
    symbols = {port["symbol"] for port in ports}
    bound = {}
    for role, attributes in parser.found:
        symbol = attributes.get("mod-port-symbol")
        if role.endswith("-port"):
            if symbol not in symbols:
                fail(f"an element ({role}) names the port '{symbol}', which the plug-in lacks")
            bound.setdefault(symbol, []).append(role)
    for port in ports:
        wanted = ("input-control-port" if port["control"] and port["input"] and shown_by_mod(port)
                  else "input-audio-port" if port["audio"] and port["input"]
                  else "output-audio-port" if port["audio"] else None)
        roles = bound.get(port["symbol"], [])
        if wanted and roles != [wanted]:
            fail(f"port '{port['symbol']}' is bound by {roles or 'nothing'}, not one {wanted}")
        if not wanted and roles:
            fail(f"port '{port['symbol']}' is bound by {roles}, which MOD's host never shows")
    # The host bypass, which MOD's host hides, is the pedal's footswitch.
    footswitches = sum(role == "bypass" for role, _ in parser.found)
    enabled = [port for port in ports if port["designation"] == LV2 + "enabled"]
    if footswitches != 1 or len(enabled) != 1:
        fail(f"{footswitches} footswitches for {len(enabled)} host bypass ports")
    return {symbol: roles[0] for symbol, roles in sorted(bound.items())}


def serve(folder, page):
    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            path = urllib.parse.urlsplit(self.path).path
            if path == "/":
                body, kind = page.encode(), "text/html"
            elif path == "/mod-host.js":
                with open(os.path.join(HERE, "mod-host.js"), "rb") as file:
                    body, kind = file.read(), "text/javascript"
            elif path.startswith("/resources/") and "/" not in path[len("/resources/"):]:
                name = os.path.join(folder, urllib.parse.unquote(path[len("/resources/"):]))
                if not os.path.isfile(name):
                    self.send_error(404)
                    return
                with open(name, "rb") as file:
                    body, kind = file.read(), "image/png"
            else:
                self.send_error(404)
                return
            self.send_response(200)
            self.send_header("Content-Type", kind)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *arguments):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def chromium(arguments, profile):
    browser = shutil.which("chromium")
    if not browser:
        fail("no chromium (tools/setup-debian.sh installs it)")
    width, height = 218 + 2 * PEDAL_ORIGIN[0], 523 + 44
    command = [browser, "--headless=new", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
               "--no-first-run", "--force-device-scale-factor=1", "--virtual-time-budget=10000",
               f"--window-size={width},{height}", f"--user-data-dir={profile}"] + arguments
    done = subprocess.run(command, capture_output=True, text=True, timeout=120)
    if done.returncode != 0:
        fail(f"chromium failed ({done.returncode}): {done.stderr[-2000:]}")
    return done.stdout


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    bundle, screenshot = sys.argv[1], os.path.abspath(sys.argv[2])
    bypassed, values = False, {}
    for argument in sys.argv[3:]:
        if argument == "--bypassed":
            bypassed = True
        elif "=" in argument:
            symbol, value = argument.split("=", 1)
            values[symbol] = float(value)
        else:
            fail(f"what is '{argument}'?")

    description = read_graph(os.path.join(bundle, "modgui.ttl"))
    plugins = [s for s, p in description.items() if MODGUI + "gui" in p]
    if len(plugins) != 1:
        fail(f"modgui.ttl describes {len(plugins)} pedals")
    plugin = plugins[0]
    gui = one(description, plugin, MODGUI + "gui")
    path = lambda name: urllib.parse.unquote(one(description, gui, MODGUI + name)
                                             .strip("<>")[len("file://"):])
    folder = path("resourcesDirectory")
    with open(path("iconTemplate")) as file:
        template = file.read()
    with open(path("stylesheet")) as file:
        stylesheet = file.read()
    with open(path("javascript")) as file:
        script = file.read()

    ports = ports_of(read_graph(os.path.join(bundle, "dsp.ttl")), plugin)
    for symbol in values:
        if symbol not in {port["symbol"] for port in ports}:
            fail(f"no port '{symbol}'")
    listed = {literal(one(description, node, LV2 + "symbol")):
              literal(one(description, node, LV2 + "name"))
              for node in description[gui].get(MODGUI + "port", [])}
    shown = {port["symbol"]: port["name"] for port in ports
             if port["control"] and port["input"] and shown_by_mod(port)}
    if listed != shown:
        fail(f"modgui.ttl lists the controls {listed}, the plug-in has {shown}")

    # What MOD's host gives a page's Mustache tags.
    uri = plugin.strip("<>")
    escaped = urllib.parse.quote(uri, safe="@*_+-./")
    audio = lambda inputs: [{"symbol": p["symbol"], "name": p["name"], "index": p["index"]}
                            for p in ports if p["audio"] and p["input"] == inputs]
    data = {
        "ns": "?uri=" + escaped,
        "cns": "_" + escaped.replace("/", "_").replace("%", "_").replace(".", "_"),
        "effect": {"uri": uri, "ports": {
            "audio": {"input": audio(True), "output": audio(False)},
            "control": {"input": [p for p in ports
                                  if p["control"] and p["input"] and shown_by_mod(p)]}}},
    }
    icon = pystache.render(template, data)
    bindings = check_bindings(icon, ports)
    for resource in re.findall(r"url\(/resources/([^?){]*)", stylesheet):
        if not os.path.isfile(os.path.join(folder, resource)):
            fail(f"the stylesheet names {resource}, which the bundle lacks")

    setup = {"values": values, "bypassed": bypassed, "script": script,
             "ports": {p["symbol"]: {"minimum": p["minimum"], "maximum": p["maximum"],
                                     "default": p["default"],
                                     "toggled": LV2 + "toggled" in p["properties"]}
                       for p in ports if p["control"] and p["input"]}}
    page = ("<!DOCTYPE html><html><head><title>loading</title><style>"
            "html, body { margin: 0; background: #000; }\n"
            f".mod-pedal {{ position: absolute; left: {PEDAL_ORIGIN[0]}px; top: {PEDAL_ORIGIN[1]}px; }}\n"
            + pystache.render(stylesheet, data) + "</style></head><body>"
            f'<div class="mod-pedal">{icon}</div>'
            f'<script type="application/json" id="setup">{json.dumps(setup)}</script>'
            '<script src="/mod-host.js"></script></body></html>')

    server = serve(folder, page)
    try:
        with tempfile.TemporaryDirectory() as profile:
            address = f"http://127.0.0.1:{server.server_address[1]}/"
            title = re.search(r"<title>(.*?)</title>", chromium(["--dump-dom", address], profile))
            if not title or title.group(1) != "ready":
                fail(f"the page did not come up: {title.group(1) if title else 'no title'}")
            chromium([f"--screenshot={screenshot}", address], profile)
    finally:
        server.shutdown()
    if not os.path.isfile(screenshot):
        fail("chromium wrote no screenshot")
    print(json.dumps({"bindings": bindings, "origin": PEDAL_ORIGIN}))


main()
