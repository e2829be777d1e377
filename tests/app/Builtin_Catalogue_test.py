#!/usr/bin/env python3
"""The rules of scripts/builtin-catalogue on a small design of its own: which names become
built-ins, with which count and section, and which are left out.

Usage: Builtin_Catalogue_test.py REPOSITORY_ROOT
"""

import importlib.machinery
import importlib.util
import os
import sys
import tempfile
import unittest

ROOT = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")


def load_tool():
    path = os.path.join(ROOT, "scripts", "builtin-catalogue")
    loader = importlib.machinery.SourceFileLoader("builtin_catalogue", path)
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader(loader.name, loader))
    loader.exec_module(module)
    return module


TOOL = load_tool()

DESIGN = """# Overview

- `overview_only` (a, b): outside every section, never read.

# Section 0.3: Summary of a runner subsystem

- `summed_up` (a): described in full below as well.
- `drawn_by_x` (built-in instance variable): a variable, not a built-in.

# Section 3.101: Registrations

Registration, in table order: `reg_first` 2, `reg_second` −1, `reg_third` (0), `reg_fourth` 3.
The instance starts with `image_index` 2 and `image_speed` 0.
- After `reg_first` (returning 0), 1 built-in: `reg_lonely` (4).
Retired ones: `old_one` (2 arguments) "old_one :: gone\\n", `old_two` (0) "old_two :: gone\\n", `old_three` (1) "x".

# Section 3.102: Tables

| built-in | args | arguments | result |
|---|---|---|---|
| `tab_counted` | 3 | a, b, c | none |
| `tab_listed`, `tab_also` | -1 | a [, b] | none |

| # | Built-in | Args | Result |
|---|---|---|---|
| 1 | `tab_numbered` | 1 | none |

| built-in | arguments | result |
|---|---|---|
| `tab_described` | x, y, z | none |
| `tab_optional` | x [, y] | none |
| `tab_bracketed` [2] | x, [y] | none |
| `tab_none` | none | none |
| `vertex_float1` to `vertex_float3` | 2 to 4 | none |
| `draw_colour_thing` | | none |
| `draw_color_thing` | 5 | none |

| name | type | meaning |
|---|---|---|
| `field_name` | text | a record field, not a built-in |

Getters (registered count 0 each):

| built-in | result |
|---|---|
| `get_each_one` | state 1 |

The shared shape, with <kind> standing for stack, queue and priority:

| built-in | arguments | effect |
|---|---|---|
| `ds_<kind>_make` | 0 | creates one |

- `item_three` (x, y, z): three arguments.
- `item_optional` (x [, y]): a variable count.
- `summed_up` (a): the full description.

# Section 14.101: A game section

| built-in | arguments | result |
|---|---|---|
| `game_script_function` | a, b | the game's own function, not a built-in |
"""


class CatalogueRulesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        with open(os.path.join(cls.folder.name, "design.md"), "w", encoding="utf-8") as handle:
            handle.write(DESIGN)
        cls.resolved = TOOL.resolve_all(TOOL.collect(cls.folder.name))

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_counts_and_sections(self):
        expected = {
            "reg_first": (2, "3.101"), "reg_second": (-1, "3.101"), "reg_third": (0, "3.101"),
            "reg_fourth": (3, "3.101"), "reg_lonely": (4, "3.101"),
            "old_one": (2, "3.101"), "old_two": (0, "3.101"), "old_three": (1, "3.101"),
            "tab_counted": (3, "3.102"), "tab_listed": (-1, "3.102"), "tab_also": (-1, "3.102"),
            "tab_numbered": (1, "3.102"), "tab_described": (3, "3.102"), "tab_optional": (-1, "3.102"),
            "tab_bracketed": (2, "3.102"), "tab_none": (0, "3.102"),
            "vertex_float1": (2, "3.102"), "vertex_float2": (3, "3.102"), "vertex_float3": (4, "3.102"),
            "draw_colour_thing": (5, "3.102"), "draw_color_thing": (5, "3.102"),
            "get_each_one": (0, "3.102"),
            "ds_stack_make": (0, "3.102"), "ds_queue_make": (0, "3.102"), "ds_priority_make": (0, "3.102"),
            "item_three": (3, "3.102"), "item_optional": (-1, "3.102"),
            "summed_up": (1, "3.102"),
        }
        for name, want in expected.items():
            with self.subTest(name=name):
                self.assertEqual(self.resolved.get(name), want)

    def test_values_fields_variables_and_game_functions_are_left_out(self):
        for name in ("image_index", "image_speed", "field_name", "drawn_by_x", "game_script_function",
                     "overview_only"):
            with self.subTest(name=name):
                self.assertNotIn(name, self.resolved)

    def test_the_written_catalogue_is_ordered_by_section(self):
        text = TOOL.catalogue_text(TOOL.collect(self.folder.name))
        rows = [line for line in text.splitlines() if line.startswith("{")]
        self.assertEqual(len(rows), 28)
        self.assertTrue(rows[0].startswith('{"old_one", 2, "3.101"}'))
        self.assertEqual(rows[-1], '{"vertex_float3", 4, "3.102"},')


if __name__ == "__main__":
    unittest.main()
