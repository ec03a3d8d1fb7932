# Reads each DXF named with ezdxf, audits it and prints, after a "FILE name" line, the audit
# counts, the layer table and every entity of model space, one per line, for the preview tests to
# compare: each fix the audit made as "FIX code entity-type". An INSERT is followed by the
# entities it places, each line starting with "IN ".
import sys

import ezdxf


def numbers(*values):
    return " ".join(repr(float(v)) for v in values)


def describe(e):
    kind = e.dxftype()
    head = "%s %s %d" % (kind, e.dxf.layer, e.dxf.color)
    if kind == "LINE":
        return "%s %s" % (head, numbers(*e.dxf.start, *e.dxf.end))
    if kind == "POLYLINE":
        points = [c for v in e.vertices for c in v.dxf.location]
        return "%s %d %s" % (head, len(e.vertices), numbers(*points))
    if kind == "ARC":
        return "%s %s" % (head, numbers(*e.dxf.center, e.dxf.radius, e.dxf.start_angle, e.dxf.end_angle))
    if kind == "TEXT":
        return "%s %s %s" % (head, numbers(*e.dxf.insert, e.dxf.height), e.dxf.text)
    if kind == "INSERT":
        return "%s %s %s" % (head, e.dxf.name, numbers(*e.dxf.insert))
    return head


for name in sys.argv[1:]:
    doc = ezdxf.readfile(name)
    auditor = doc.audit()
    print("FILE", name)
    print("AUDIT", len(auditor.errors), len(auditor.fixes))
    for fix in auditor.fixes:
        print("FIX", int(fix.code), fix.message.split("(")[0].split()[-1])
    print("VERSION", doc.dxfversion)
    for layer in doc.layers:
        print("LAYER", layer.dxf.name, layer.dxf.color)
    for e in doc.modelspace():
        print(describe(e))
        if e.dxftype() == "INSERT":
            for placed in e.virtual_entities():
                print("IN", describe(placed))
