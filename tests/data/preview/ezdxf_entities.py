# Reads a DXF with ezdxf, audits it and prints the audit counts, the layer table and every
# entity of model space, one per line, for the preview tests to compare.
import sys

import ezdxf

doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
print("AUDIT", len(auditor.errors), len(auditor.fixes))
print("VERSION", doc.dxfversion)
for layer in doc.layers:
    print("LAYER", layer.dxf.name, layer.dxf.color)


def numbers(*values):
    return " ".join(repr(float(v)) for v in values)


for e in doc.modelspace():
    kind = e.dxftype()
    head = "%s %s %d" % (kind, e.dxf.layer, e.dxf.color)
    if kind == "LINE":
        print(head, numbers(*e.dxf.start, *e.dxf.end))
    elif kind == "POLYLINE":
        points = [c for v in e.vertices for c in v.dxf.location]
        print(head, len(e.vertices), numbers(*points))
    elif kind == "ARC":
        print(head, numbers(*e.dxf.center, e.dxf.radius, e.dxf.start_angle, e.dxf.end_angle))
    else:
        print(head)
