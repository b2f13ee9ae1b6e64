#!/usr/bin/env python3
"""Checks the SVG art against what the app's rasteriser (SDL2_image's nanosvg) draws correctly.

Usage: check_art.py [ART_DIR]   (defaults to the folder above this script)
Exit status 0 when every agreed file exists and every file passes, 1 otherwise.

The checks are the ways a picture silently renders wrong or not at all in the app:
- an element or attribute nanosvg ignores (filters, masks, clip paths, text, use, images,
  patterns, style sheets), so the picture loses a part without any error;
- gradient end points written as bare numbers in bounding-box units: nanosvg reads "1" as one
  user unit instead of the full box, so the whole gradient collapses to its last stop;
- a fill or stroke url(#id) that names no gradient of the same file;
- a missing viewBox, width or height (the app stretches by them), a non-square icon;
- files grown beyond a few KB.
"""

import os
import re
import sys
import xml.etree.ElementTree as ET

SVG_NS = "{http://www.w3.org/2000/svg}"
ALLOWED = {"svg", "defs", "g", "path", "rect", "circle", "ellipse", "line", "polyline", "polygon",
           "linearGradient", "radialGradient", "stop"}
FORBIDDEN_ATTRS = {"filter", "mask", "clip-path", "href", "{http://www.w3.org/1999/xlink}href",
                   "class"}
MAX_BYTES = 8 * 1024
GRADIENT_COORDS = {"linearGradient": ("x1", "y1", "x2", "y2"),
                   "radialGradient": ("cx", "cy", "r", "fx", "fy")}

AGREED = (
    "bar_wood bar_metal bar_tube frame_rail frame_end tap_glow mallet "
    "support_rect song_rect roll_marker note_marker ring roll_indicator sub_rect particle "
    "mini_bar mini_highlight scroll_track scroll_handle "
    "background panel button button_round toggle_on toggle_off slider_track slider_fill "
    "slider_handle input_field progress_backdrop "
    "icon_play icon_stop icon_record icon_pause icon_menu icon_settings icon_export "
    "icon_instrument icon_zoom_in icon_zoom_out icon_gap_wider icon_gap_narrower icon_label "
    "icon_roll icon_mallet icon_speed icon_play_mode icon_close icon_share icon_delete "
    "icon_search icon_sort icon_reverb icon_world icon_star icon_more_apps icon_check"
).split()


def local(tag):
    return tag[len(SVG_NS):] if tag.startswith(SVG_NS) else tag


def check_file(path):
    """Returns a list of problems found in one SVG file."""
    problems = []
    name = os.path.splitext(os.path.basename(path))[0]
    if os.path.getsize(path) > MAX_BYTES:
        problems.append(f"{os.path.getsize(path)} bytes, more than {MAX_BYTES}")
    try:
        root = ET.parse(path).getroot()
    except ET.ParseError as e:
        return [f"not well-formed XML: {e}"]
    if local(root.tag) != "svg":
        return ["root element is not <svg>"]

    view = root.get("viewBox", "").replace(",", " ").split()
    if len(view) != 4:
        problems.append("no viewBox of four numbers")
    for attr in ("width", "height"):
        if not re.fullmatch(r"\d+(\.\d+)?(px)?", root.get(attr, "")):
            problems.append(f"no plain {attr}")
    if name.startswith("icon_") and root.get("width") != root.get("height"):
        problems.append("icon is not square")

    gradients = set()
    refs = []
    for el in root.iter():
        tag = local(el.tag)
        if tag not in ALLOWED:
            problems.append(f"<{tag}> is not drawn by the app's rasteriser")
            continue
        for attr, value in el.attrib.items():
            if attr in FORBIDDEN_ATTRS:
                problems.append(f"<{tag}> uses {attr}")
            if attr in ("fill", "stroke"):
                m = re.fullmatch(r"url\(#([^)]+)\)", value.strip())
                if m:
                    refs.append(m.group(1))
            if attr == "style" and re.search(r"url\(|filter|mask|clip", value):
                problems.append(f"<{tag}> style uses something nanosvg cannot read: {value}")
        if tag in GRADIENT_COORDS:
            gradients.add(el.get("id"))
            if el.get("gradientUnits", "objectBoundingBox") == "objectBoundingBox":
                for coord in GRADIENT_COORDS[tag]:
                    value = el.get(coord)
                    if value is not None and not value.strip().endswith("%"):
                        problems.append(
                            f"<{tag} id={el.get('id')}> {coord}=\"{value}\" must be a percentage")
    for ref in refs:
        if ref not in gradients:
            problems.append(f"url(#{ref}) names no gradient of this file")
    return problems


def main():
    art = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(
        os.path.dirname(os.path.abspath(__file__)))
    failed = False
    present = set()
    for entry in sorted(os.listdir(art)):
        if not entry.endswith(".svg"):
            continue
        present.add(entry[:-4])
        for problem in check_file(os.path.join(art, entry)):
            print(f"{entry}: {problem}")
            failed = True
    for name in AGREED:
        if name not in present:
            print(f"{name}.svg: missing")
            failed = True
    if not failed:
        print(f"{len(present)} art files pass")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
