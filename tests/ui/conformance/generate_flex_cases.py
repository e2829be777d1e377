#!/usr/bin/env python3
"""Writes the flexbox conformance cases that tests/ui/Flex_Conformance_test.cpp lays out.

Each case is a random tree of flex-panel nodes in the struct form the engine reads (the keys of
flexpanel_create_node), the content size of its measured leaves, and the box of every node as
headless Chromium lays the same tree out when each node is a div styled with the CSS the engine's
model stands for (box-sizing border-box, no automatic minimum size, the engine's defaults).

Chromium is needed only to regenerate the cases, never to run the tests: install it by hand for
that (apt-get install chromium), and do not add it to scripts/deps or to CI. Run:

    tests/ui/conformance/generate_flex_cases.py [--seed N] [--count N] [OUTPUT]

The trees are built so that the engine and CSS mean the same thing by them: percentages only
inside boxes whose size along that axis is given in points, an aspect ratio only on items that are
not stretched and have one size given, measured leaves with a fixed content size, at most one
offset an axis on absolutely positioned boxes, and a fixed size on columns that wrap (how wide and
tall their content makes them is where browsers and the flexbox model part).
"""

import argparse
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile

ALIGN = ["flex-start", "flex-end", "center", "stretch"]
ALIGN_CONTENT = ["flex-start", "flex-end", "center", "stretch", "space-between", "space-around", "space-evenly"]
JUSTIFY = ["flex-start", "flex-end", "center", "space-between", "space-around", "space-evenly"]
DIRECTIONS = ["row", "row-reverse", "column", "column-reverse"]
WRAPS = ["no-wrap", "wrap", "wrap-reverse"]
EDGE_KEYS = ["Left", "Top", "Right", "Bottom", "Start", "End", "Horizontal", "Vertical", ""]
INSET_KEYS = ["left", "top", "right", "bottom", "start", "end"]


class Generator:
    def __init__(self, rng, case):
        self.rng = rng
        self.case = case
        self.count = 0
        self.measures = {}

    def chance(self, p):
        return self.rng.random() < p

    def points(self, low, high):
        return self.rng.randint(low, high)

    def length(self, low, high, percent_ok):
        if percent_ok and self.chance(0.3):
            return "%d%%" % self.rng.choice([10, 20, 25, 30, 40, 50, 60, 75, 100])
        return self.points(low, high)

    def node(self, depth, parent, is_root=False):
        """A node's struct; parent is a dict of what its box gives its children: whether its width
        and height are given in points, and its flex direction."""
        self.count += 1
        name = "c%d_n%d" % (self.case, self.count)
        s = {"name": name}
        width_pt = height_pt = False
        if is_root:
            s["width"] = self.points(150, 420)
            s["height"] = self.points(120, 360)
            width_pt = height_pt = True
            s["direction"] = self.rng.choice(["ltr", "ltr", "rtl"])
        else:
            if self.chance(0.35):
                s["width"] = self.length(10, 150, parent["width_pt"])
                width_pt = isinstance(s["width"], int)
            if self.chance(0.35):
                s["height"] = self.length(10, 120, parent["height_pt"])
                height_pt = isinstance(s["height"], int)
            if self.chance(0.1):
                s["direction"] = self.rng.choice(["ltr", "rtl", "inherit"])
        if self.chance(0.5):
            s["flexDirection"] = self.rng.choice(DIRECTIONS)
        if self.chance(0.3):
            s["justifyContent"] = self.rng.choice(JUSTIFY)
        if self.chance(0.3):
            s["alignItems"] = self.rng.choice(ALIGN)
        if self.chance(0.25):
            s["flexWrap"] = self.rng.choice(WRAPS)
            if s["flexWrap"] != "no-wrap" and self.chance(0.6):
                s["alignContent"] = self.rng.choice(ALIGN_CONTENT)
        if not is_root:
            self.item_keys(s, parent)
        self.box_keys(s, parent, is_root)
        if self.chance(0.15):
            gap_key = self.rng.choice(["gap", "gapRow", "gapColumn", "rowGap"])
            s[gap_key] = self.points(1, 12)
        row = s.get("flexDirection", "column").startswith("row")
        # Lines of a column are laid side by side; the width such a box would take from them is not
        # asked for: it gets one.
        if not row and s.get("flexWrap", "no-wrap") != "no-wrap":
            if "width" not in s:
                s["width"] = self.points(40, 160)
                width_pt = True
            # Nor is the height such a box takes from lines that wrap at a maximum height.
            if not is_root:
                s["height"] = self.points(30, 140)
                height_pt = True
                for key in ("minHeight", "maxHeight"):
                    s.pop(key, None)
        children = []
        child_count = 0 if depth >= 3 else self.rng.choice([0, 1, 2, 2, 3, 3, 4, 5])
        if is_root:
            child_count = max(child_count, 2)
        column_wrap = not row and s.get("flexWrap", "no-wrap") != "no-wrap"
        mine = {"width_pt": width_pt, "height_pt": height_pt, "row": row}
        for _ in range(child_count):
            child = self.node(depth + 1, mine)
            # How wide a box of boxes is across the lines of a wrapping column, browsers work out
            # line by line: such a box gets its width.
            if column_wrap and "nodes" in child and not isinstance(child.get("width"), int):
                child["width"] = self.points(20, 100)
            children.append(child)
        if children:
            s["nodes"] = children
        elif not is_root and self.chance(0.4) and "aspectRatio" not in s:
            self.measures[name] = [self.points(4, 60), self.points(4, 50)]
        return s

    def item_keys(self, s, parent):
        """Keys of a node as an item of its parent."""
        main_pt = parent["width_pt"] if parent["row"] else parent["height_pt"]
        if self.chance(0.3):
            s["flexGrow"] = self.rng.choice([1, 1, 2, 3, 0.5])
        if self.chance(0.3):
            s["flexShrink"] = self.rng.choice([1, 1, 2, 0.5])
        if self.chance(0.15):
            s["flexBasis"] = self.rng.choice([self.length(0, 120, main_pt), "auto"])
        if self.chance(0.08):
            s["flex"] = self.rng.choice([1, 2, 0.5])
        if self.chance(0.2):
            s["alignSelf"] = self.rng.choice(ALIGN + ["auto"])
        for key, pt in (("Width", parent["width_pt"]), ("Height", parent["height_pt"])):
            if self.chance(0.12):
                s["min" + key] = self.length(5, 80, pt)
            if self.chance(0.12):
                s["max" + key] = self.length(20, 160, pt)
        if self.chance(0.12):
            s["positionType"] = "absolute"
            # One offset an axis: two that overlap in a box too small for them place the box in ways
            # that engines differ on (the unit tests cover two offsets that fit).
            keys = []
            if self.chance(0.6):
                keys.append(self.rng.choice(["left", "right", "start", "end"]))
            if self.chance(0.6):
                keys.append(self.rng.choice(["top", "bottom"]))
            for key in keys:
                pt = parent["width_pt"] if key in ("left", "right", "start", "end") else parent["height_pt"]
                s[key] = self.length(-10, 60, pt)
        elif self.chance(0.1):
            s["positionType"] = self.rng.choice(["relative", "static"])
            for key in self.rng.sample(INSET_KEYS, self.rng.randint(1, 2)):
                pt = parent["width_pt"] if key in ("left", "right", "start", "end") else parent["height_pt"]
                s[key] = self.length(-15, 30, pt)
        if self.chance(0.05):
            s["display"] = "none"
        if self.chance(0.1) and s.get("positionType") != "absolute":
            self.aspect_item(s)

    def aspect_item(self, s):
        """An aspect ratio on an item that is not stretched, with one size given in points."""
        for key in ("width", "height", "minWidth", "maxWidth", "minHeight", "maxHeight", "flexBasis", "flex",
                    "flexGrow", "flexShrink"):
            s.pop(key, None)
        s["aspectRatio"] = self.rng.choice([0.5, 1, 1.5, 2, 3])
        s[self.rng.choice(["width", "height"])] = self.points(10, 80)
        s["alignSelf"] = self.rng.choice(["flex-start", "flex-end", "center"])

    def box_keys(self, s, parent, is_root):
        """Margins, paddings and borders."""
        percent_ok = not is_root and parent["width_pt"]
        for prefix, low, high, p in (("margin", -8, 16, 0.3), ("padding", 0, 14, 0.3)):
            if self.chance(p):
                for edge in self.rng.sample(EDGE_KEYS, self.rng.randint(1, 3)):
                    s[prefix + edge] = self.length(low, high, percent_ok)
        if self.chance(0.2):
            for edge in self.rng.sample(EDGE_KEYS, self.rng.randint(1, 2)):
                s["border" + edge] = self.points(1, 6)


# --- CSS of a tree --------------------------------------------------------------------------

BASE_CSS = """
* { box-sizing: border-box; margin: 0; padding: 0; }
body { margin: 0; }
div { display: flex; flex-direction: column; flex-wrap: nowrap; flex: 0 0 auto; min-width: 0; min-height: 0;
      position: relative; align-items: stretch; align-content: flex-start; justify-content: flex-start;
      border: 0 solid transparent; }
div.content { flex: none; }
"""


def css_length(value):
    if isinstance(value, str):
        return value if value.endswith("%") or value == "auto" else value
    return "%gpx" % value


def resolve_edge(s, prefix, side, rtl, lower=False):
    """The value of a physical side from the per-edge keys, as the engine resolves it."""
    def key(edge):
        if lower:
            return edge.lower()
        return prefix + edge
    order = []
    if side in ("Left", "Right"):
        is_start = (side == "Left") != rtl
        order.append("Start" if is_start else "End")
    order.append(side)
    if not lower:
        order.append("Horizontal" if side in ("Left", "Right") else "Vertical")
        order.append("")
    for edge in order:
        k = key(edge) if edge else prefix
        if k in s:
            return s[k]
    return None


def node_css(s, rtl):
    css = []
    if "direction" in s and s["direction"] != "inherit":
        css.append("direction:%s" % s["direction"])
    simple = {"flexDirection": "flex-direction", "justifyContent": "justify-content", "alignItems": "align-items",
              "alignSelf": "align-self", "alignContent": "align-content"}
    for key, prop in simple.items():
        if key in s:
            css.append("%s:%s" % (prop, s[key]))
    if "flexWrap" in s:
        css.append("flex-wrap:%s" % ("nowrap" if s["flexWrap"] == "no-wrap" else s["flexWrap"]))
    if "flex" in s and s["flex"] > 0:
        css.append("flex-grow:%g" % s["flex"])
        css.append("flex-basis:0px")
    if "flexGrow" in s:
        css.append("flex-grow:%g" % s["flexGrow"])
    if "flexShrink" in s:
        css.append("flex-shrink:%g" % s["flexShrink"])
    # An auto basis gives way to a positive flex number (which means a basis of 0).
    if "flexBasis" in s and not (s["flexBasis"] == "auto" and s.get("flex", 0) > 0):
        css.append("flex-basis:%s" % css_length(s["flexBasis"]))
    for key, prop in (("width", "width"), ("height", "height"), ("minWidth", "min-width"),
                      ("maxWidth", "max-width"), ("minHeight", "min-height"), ("maxHeight", "max-height")):
        if key in s:
            css.append("%s:%s" % (prop, css_length(s[key])))
    if "aspectRatio" in s:
        css.append("aspect-ratio:%g" % s["aspectRatio"])
    if s.get("display") == "none":
        css.append("display:none")
    for side in ("Left", "Top", "Right", "Bottom"):
        for prefix, prop in (("margin", "margin"), ("padding", "padding")):
            v = resolve_edge(s, prefix, side, rtl)
            if v is not None:
                css.append("%s-%s:%s" % (prop, side.lower(), css_length(v)))
        v = resolve_edge(s, "border", side, rtl)
        if v is not None:
            css.append("border-%s-width:%gpx" % (side.lower(), v))
    column_gap = s.get("gapColumn", s.get("gap"))
    row_gap = s.get("gapRow", s.get("rowGap", s.get("gap")))
    if column_gap is not None:
        css.append("column-gap:%gpx" % column_gap)
    if row_gap is not None:
        css.append("row-gap:%gpx" % row_gap)
    position = s.get("positionType", "relative")
    if position == "absolute":
        css.append("position:absolute")
    if position != "static":
        for side in ("Left", "Top", "Right", "Bottom"):
            v = resolve_edge(s, "", side, rtl, lower=True)
            if v is not None:
                css.append("%s:%s" % (side.lower(), css_length(v)))
    return ";".join(css)


def node_html(s, rtl, measures, out):
    if s.get("direction") == "rtl":
        rtl = True
    elif s.get("direction") == "ltr":
        rtl = False
    out.append('<div id="%s" style="%s">' % (s["name"], node_css(s, rtl)))
    if s["name"] in measures:
        w, h = measures[s["name"]]
        out.append('<div class="content" style="width:%dpx;height:%dpx"></div>' % (w, h))
    for child in s.get("nodes", []):
        node_html(child, rtl, measures, out)
    out.append("</div>")


def names(s, out):
    out.append(s["name"])
    for child in s.get("nodes", []):
        names(child, out)
    return out


PAGE_SCRIPT = """
<script>
const out = {};
for (const root of document.querySelectorAll('.case > div')) {
  const walk = (e, parentRect) => {
    const r = e.getBoundingClientRect();
    out[e.id] = [r.left - parentRect.left, r.top - parentRect.top, r.width, r.height,
                 getComputedStyle(e).display === 'none' ? 1 : 0];
    if (out[e.id][4]) return;  // nothing inside a node that is not displayed has a box
    for (const c of e.children) if (c.id) walk(c, r);
  };
  walk(root, root.parentElement.getBoundingClientRect());
}
document.body.setAttribute('data-boxes', JSON.stringify(out));
</script>
"""


def chromium_boxes(cases):
    html = ["<!doctype html><html><head><style>", BASE_CSS, "</style></head><body>"]
    for i, case in enumerate(cases):
        html.append('<div class="case" style="position:absolute;left:0;top:%dpx;display:block">' % (i * 1000))
        node_html(case["tree"], False, case["measure"], html)
        html.append("</div>")
    html.append(PAGE_SCRIPT)
    html.append("</body></html>")
    work = tempfile.mkdtemp()
    try:
        page = os.path.join(work, "cases.html")
        with open(page, "w") as f:
            f.write("\n".join(html))
        profile = os.path.join(work, "profile")
        os.mkdir(profile)
        command = ["chromium", "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                   "--disable-background-networking", "--disable-component-update", "--disable-sync",
                   "--user-data-dir=" + profile, "--dump-dom", "file://" + page]
        if os.geteuid() == 0:
            command.insert(1, "--no-sandbox")
        dom = subprocess.run(command, capture_output=True, text=True, timeout=300, check=True).stdout
    finally:
        shutil.rmtree(work, ignore_errors=True)
    start = dom.index('data-boxes="') + len('data-boxes="')
    text = dom[start:dom.index('"', start)].replace("&quot;", '"').replace("&amp;", "&")
    return json.loads(text)


def round_box(values):
    return [round(v, 3) for v in values[:4]]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--count", type=int, default=240)
    parser.add_argument("output", nargs="?", default=os.path.join(os.path.dirname(__file__), "flex_cases.json"))
    args = parser.parse_args()
    if shutil.which("chromium") is None:
        sys.exit("chromium is not installed (apt-get install chromium, by hand: never in scripts/deps)")
    rng = random.Random(args.seed)
    cases = []
    for i in range(args.count):
        generator = Generator(rng, i + 1)
        tree = generator.node(0, None, is_root=True)
        cases.append({"name": "case_%03d" % (i + 1), "tree": tree, "measure": generator.measures})
    boxes = chromium_boxes(cases)
    for case in cases:
        case_boxes = []
        for name in names(case["tree"], []):
            if name not in boxes:
                case_boxes.append(None)  # inside a node that is not displayed
                continue
            box = boxes[name]
            case_boxes.append({"hidden": True} if box[4] else round_box(box))
        case["boxes"] = case_boxes
    with open(args.output, "w") as f:
        json.dump({"generator": "tests/ui/conformance/generate_flex_cases.py", "seed": args.seed,
                   "cases": cases}, f, indent=None, separators=(",", ":"))
        f.write("\n")
    print("wrote %d cases to %s" % (len(cases), args.output))


if __name__ == "__main__":
    main()
