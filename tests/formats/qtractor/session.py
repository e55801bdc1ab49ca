"""Qtractor session files and exported audio, for qtractor-session-check.sh.

  session.py write SESSION.qtr clap|lv2 PLUGIN STATE  a 48 kHz session: one
      audio track playing in.wav (beside the session) through the plug-in (a
      CLAP file, or an LV2 URI), which holds STATE (CLAP: the state itself;
      LV2: its values in the control ports); latency compensation on
  session.py write-earlier SESSION.qtr URI STATE.ttl  the same session with
      the LV2 plug-in holding STATE (Turtle, as lilv writes a state; Qtractor
      keeps it compressed under its own key) and no port values: as the
      earlier release's sessions hold it
  session.py check SESSION.qtr                  the plug-in is active and HQ on,
      in its control and in its saved state
  session.py ports SESSION.qtr                  the plug-in's port values as
      the session holds them, in port order, one "name value" a line
  session.py compare EXPORTED.wav REFERENCE.wav [SETTLE]  equal, sample for
      sample, between the fades Qtractor puts at an export's ends (and SETTLE
      frames after the first, where filters still ring with it)
"""

import base64
import re
import struct
import sys
import xml.etree.ElementTree as ElementTree
import zlib

# Qtractor fades an export in over its first engine period and out over its
# last; the rest is the plug-in's own output.
PERIOD = 1024


def frames_of(path):
    with open(path, "rb") as f:
        data = f.read()
    return read_float_wav(data)[2]


def read_float_wav(data):
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError("not a WAV file")
    at, fmt, samples = 12, None, None
    while at + 8 <= len(data):
        chunk, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        body = data[at + 8:at + 8 + size]
        if chunk == b"fmt ":
            fmt = struct.unpack("<HHIIHH", body[:16])
        elif chunk == b"data":
            samples = body
        at += 8 + size + (size & 1)
    tag, channels, rate, _, _, bits = fmt
    if bits != 32:
        raise ValueError("not 32-bit float audio")
    values = struct.unpack("<%df" % (len(samples) // 4), samples)
    return channels, rate, [values[c::channels] for c in range(channels)]


def qcompressed(data):
    """As Qtractor keeps a plug-in's state: qCompress'd bytes (the length,
    big-endian, then zlib), in base64."""
    return base64.b64encode(struct.pack(">I", len(data)) + zlib.compress(data)).decode()


def write_session(session, element):
    folder = session.rsplit("/", 1)[0]
    length = len(frames_of(folder + "/in.wav")[0])
    with open(session, "w") as f:
        f.write(TEMPLATE.format(folder=folder, plugin=element, length=length))


def write(session, plugin_format, plugin, state_file):
    with open(state_file, "rb") as f:
        state = f.read()
    if plugin_format == "clap":
        element = CLAP_PLUGIN.format(clap=plugin, state=qcompressed(state))
    else:
        # An LV2 plug-in by its URI, its controls as the ports' values.
        values = {pid: value for pid, value in re.findall(rb'<PARAM id="(\w+)" value="([^"]+)"', state)}
        params = "".join('      <param index="%d" name="%s">%s</param>\n'
                         % (4 + i, name, values[pid.encode()].decode())
                         for i, (pid, name) in enumerate(PARAMETERS))
        element = LV2_PLUGIN.format(uri=plugin, held=LV2_PARAMS.format(params=params))
    write_session(session, element)


def write_earlier(session, uri, state_file):
    with open(state_file, "rb") as f:
        state = f.read()
    write_session(session, LV2_PLUGIN.format(uri=uri, held=LV2_STATE.format(state=qcompressed(state))))


def ports(session):
    plugin = ElementTree.parse(session).getroot().find("./tracks/track/plugins/plugin")
    for param in sorted(plugin.iter("param"), key=lambda param: int(param.get("index"))):
        print(param.get("name"), param.text)
    return True


def check(session):
    root = ElementTree.parse(session).getroot()
    plugin = root.find("./tracks/track/plugins/plugin")
    if plugin is None:
        print("no plug-in in the session")
        return False
    activated = plugin.findtext("activated")
    quality = [p.text for p in plugin.iter("param") if p.get("name") == "Quality"]
    # Qtractor keeps the state qCompress'd: a CLAP plug-in's bytes, or an LV2
    # plug-in's state as Turtle, the processor's blob in base64 inside it.
    packed = base64.b64decode("".join(plugin.find("./configs/config").text.split()))
    state = zlib.decompress(packed[4:])
    if plugin.get("type") == "LV2":
        blob = re.search(rb'quorvel#state> """([^"]+)"""', state)
        state = base64.b64decode(b"".join(blob.group(1).split())) if blob else b""
    state_holds_hq = b'id="quality" value="1.0"' in state
    print("activated", activated, "Quality param", quality, "state holds HQ on", state_holds_hq)
    return activated == "1" and quality in (["1"], ["1.0"]) and state_holds_hq


def compare(exported, reference, settle="0"):
    a, b = frames_of(exported), frames_of(reference)
    start = PERIOD + int(settle)
    if len(a) != len(b) or len(a[0]) != len(b[0]):
        print("channels or length differ:", len(a), len(a[0]), len(b), len(b[0]))
        return False
    end = len(a[0]) - PERIOD
    differing = [(c, i) for c in range(len(a)) for i in range(start, end) if a[c][i] != b[c][i]]
    if differing:
        c, i = differing[0]
        print("%d samples differ; the first: channel %d frame %d, %r against %r"
              % (len(differing), c, i, a[c][i], b[c][i]))
        return False
    return True


TEMPLATE = """<!DOCTYPE qtractorSession>
<session name="check" version="Qtractor 0.9.31">
 <properties>
  <directory>{folder}</directory>
  <description></description>
  <sample-rate>48000</sample-rate>
  <tempo>120</tempo>
  <ticks-per-beat>960</ticks-per-beat>
  <beats-per-bar>4</beats-per-bar>
  <beat-divisor>2</beat-divisor>
 </properties>
 <devices>
  <audio-engine>
   <audio-bus name="Master" mode="duplex">
    <monitor>0</monitor>
    <channels>2</channels>
    <auto-connect>1</auto-connect>
    <input-gain>1</input-gain>
    <input-panning>0</input-panning>
    <output-gain>1</output-gain>
    <output-panning>0</output-panning>
   </audio-bus>
  </audio-engine>
 </devices>
 <tracks>
  <track name="Track 1" type="audio">
   <properties>
    <input-bus>Master</input-bus>
    <output-bus>Master</output-bus>
    <plugin-list-latency>1</plugin-list-latency>
   </properties>
   <state>
    <mute>0</mute>
    <solo>0</solo>
    <record>0</record>
    <monitor>0</monitor>
    <gain>1</gain>
    <panning>0</panning>
   </state>
   <clips>
    <clip name="in">
     <properties>
      <name>in</name>
      <start>0</start>
      <offset>0</offset>
      <length>{length}</length>
      <gain>1</gain>
      <panning>0</panning>
      <fade-in type="InQuad">0</fade-in>
      <fade-out type="OutQuad">0</fade-out>
     </properties>
     <audio-clip>
      <filename>in.wav</filename>
     </audio-clip>
    </clip>
   </clips>
   <plugins>
{plugin}   </plugins>
  </track>
 </tracks>
</session>
"""

CLAP_PLUGIN = """    <plugin type="CLAP">
     <filename>{clap}</filename>
     <index>0</index>
     <label>BRASK_Quorvel</label>
     <activated>1</activated>
     <configs>
      <config key="state">{state}</config>
     </configs>
     <editor-pos>700,0</editor-pos>
    </plugin>
"""

# An LV2 plug-in with its port values (params) or its state (configs).
LV2_PLUGIN = """    <plugin type="LV2">
     <filename>{uri}</filename>
     <index>0</index>
     <label>BRASK_Quorvel</label>
     <activated>1</activated>
{held}     <editor-pos>700,0</editor-pos>
    </plugin>
"""
LV2_PARAMS = """     <params>
{params}     </params>
"""
LV2_STATE = """     <configs>
      <config key="urn:qtractor:state#key" type="urn:qtractor:state#type">{state}</config>
     </configs>
"""

# The parameters in the order of their ports, from the fifth port on.
PARAMETERS = [("quality", "Quality"), ("input", "Input Gain"), ("output", "Output Gain"),
              ("clip", "Clip"), ("clipCurve", "Clip Curve"), ("clipBypass", "Clip Bypass")]

if __name__ == "__main__":
    command, arguments = sys.argv[1], sys.argv[2:]
    if command == "write":
        write(*arguments)
    elif command == "write-earlier":
        write_earlier(*arguments)
    elif command == "ports":
        ports(*arguments)
    elif command == "check":
        sys.exit(0 if check(*arguments) else 1)
    elif command == "compare":
        sys.exit(0 if compare(*arguments) else 1)
    else:
        sys.exit("usage: session.py write|write-earlier|ports|check|compare ...")
