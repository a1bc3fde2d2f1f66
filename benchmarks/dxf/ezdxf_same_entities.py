"""Times Debian's ezdxf building and saving the entities of one drawing.

Usage: /usr/bin/python3 ezdxf_same_entities.py sample.dxf [runs]

sample.dxf comes from `bench_dxf --write-sample=sample.dxf`. Its entities are
read once (not timed); each timed run creates a new AC1015 document with the
same layer, line types and text style, adds the same entities in the same
order and saves it. Start-up and import are not counted. Prints the median
wall and CPU time of one run in microseconds.
"""
import os
import statistics
import sys
import tempfile
import time

import ezdxf


def read_entities(path):
    entities = []
    for e in ezdxf.readfile(path).modelspace():
        common = {
            "layer": e.dxf.layer,
            "color": e.dxf.get("color", 256),
            "linetype": e.dxf.get("linetype", "BYLAYER"),
            "ltscale": e.dxf.get("ltscale", 1.0),
        }
        kind = e.dxftype()
        if kind == "ARC":
            entities.append((kind, (tuple(e.dxf.center), e.dxf.radius, e.dxf.start_angle,
                                    e.dxf.end_angle), common))
        elif kind == "CIRCLE":
            entities.append((kind, (tuple(e.dxf.center), e.dxf.radius), common))
        elif kind == "LINE":
            entities.append((kind, (tuple(e.dxf.start), tuple(e.dxf.end)), common))
        elif kind == "LWPOLYLINE":
            entities.append((kind, (list(e.get_points("xy")),), common))
        elif kind == "TEXT":
            common.update(style=e.dxf.style, height=e.dxf.height, rotation=e.dxf.rotation,
                          halign=e.dxf.halign, valign=e.dxf.valign,
                          insert=tuple(e.dxf.insert), align_point=tuple(e.dxf.insert))
            entities.append((kind, (e.dxf.text,), common))
    return entities


def build_and_save(entities, path):
    doc = ezdxf.new("R2000")
    doc.header["$DWGCODEPAGE"] = "ANSI_936"
    doc.layers.add("KSCPTY", color=7)
    doc.linetypes.add("ACAD_ISO02W100", pattern=[15.0, 12.0, -3.0],
                      description="ISO dash")
    doc.linetypes.add("CPTYBP", pattern=[2.0, 1.0, 0.0, 1.0], description="cpty line")
    doc.styles.add("CPTYZT", font="simsun.ttc")
    msp = doc.modelspace()
    for kind, args, attribs in entities:
        if kind == "ARC":
            msp.add_arc(args[0], args[1], args[2], args[3], dxfattribs=attribs)
        elif kind == "CIRCLE":
            msp.add_circle(args[0], args[1], dxfattribs=attribs)
        elif kind == "LINE":
            msp.add_line(args[0], args[1], dxfattribs=attribs)
        elif kind == "LWPOLYLINE":
            msp.add_lwpolyline(args[0], format="xy", dxfattribs=attribs)
        elif kind == "TEXT":
            msp.add_text(args[0], dxfattribs=attribs)
    doc.saveas(path)


def main(sample, runs):
    entities = read_entities(sample)
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "ezdxf.dxf")
        build_and_save(entities, path)  # warm-up
        wall, cpu = [], []
        for _ in range(runs):
            w0, c0 = time.perf_counter(), time.process_time()
            build_and_save(entities, path)
            wall.append(time.perf_counter() - w0)
            cpu.append(time.process_time() - c0)
        check = ezdxf.readfile(path)
        count = len(check.modelspace())
    print(f"entities {count}  runs {runs}")
    print(f"median wall {statistics.median(wall) * 1e6:.0f} us")
    print(f"median cpu  {statistics.median(cpu) * 1e6:.0f} us")


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 50)
