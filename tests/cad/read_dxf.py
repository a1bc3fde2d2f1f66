"""Reads a DXF drawing with ezdxf and prints what the tests check, as JSON.

Usage: /usr/bin/python3 read_dxf.py drawing.dxf
"""
import json
import sys

import ezdxf


def entity_record(entity):
    dxf = entity.dxf
    record = {
        "type": entity.dxftype(),
        "handle": dxf.handle,
        "layer": dxf.layer,
        "linetype": dxf.get("linetype", "BYLAYER"),
        "ltscale": dxf.get("ltscale", 1.0),
        "color": dxf.get("color", 256),
    }
    kind = entity.dxftype()
    if kind in ("ARC", "CIRCLE"):
        record["center"] = list(dxf.center)[:2]
        record["radius"] = dxf.radius
    if kind == "ARC":
        record["start"] = dxf.start_angle
        record["end"] = dxf.end_angle
    if kind == "LINE":
        record["from"] = list(dxf.start)[:2]
        record["to"] = list(dxf.end)[:2]
    if kind == "LWPOLYLINE":
        record["points"] = [list(p)[:2] for p in entity.get_points("xy")]
        record["closed"] = entity.closed
    if kind == "TEXT":
        record["text"] = dxf.text
        # As a CAD program shows it, with \U+XXXX read as the character.
        record["shown"] = ezdxf.decode_dxf_unicode(dxf.text)
        record["style"] = dxf.style
        record["height"] = dxf.height
        record["rotation"] = dxf.rotation
        record["insert"] = list(dxf.insert)[:2]
        record["halign"] = dxf.halign
        record["valign"] = dxf.valign
    return record


def main(path):
    doc = ezdxf.readfile(path)
    handseed = doc.header["$HANDSEED"]
    auditor = doc.audit()
    objects = []
    for obj in doc.objects:
        record = {"type": obj.dxftype(), "handle": obj.dxf.handle}
        if obj.dxftype() == "DICTIONARY":
            record["entries"] = {key: value.dxf.handle if hasattr(value, "dxf") else value
                                 for key, value in obj.items()}
        objects.append(record)
    result = {
        "errors": [error.message for error in auditor.errors],
        "fixes": [fix.message for fix in auditor.fixes],
        "encoding": doc.encoding,
        "version": doc.dxfversion,
        "handseed": handseed,
        "linetypes": sorted(lt.dxf.name for lt in doc.linetypes),
        "layers": sorted(layer.dxf.name for layer in doc.layers),
        "styles": sorted(style.dxf.name for style in doc.styles),
        "dimstyle": doc.header["$DIMSTYLE"],
        "dimstyles": sorted(style.dxf.name for style in doc.dimstyles),
        "entities": [entity_record(e) for e in doc.modelspace()],
        "objects": objects,
    }
    json.dump(result, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main(sys.argv[1])
