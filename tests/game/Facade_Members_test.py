#!/usr/bin/env python3
"""The rewrites of scripts/facade-members: reads and writes become members, a write of the same
member plus a tighter-binding part becomes a compound assignment, and nothing else changes
meaning.

Usage: Facade_Members_test.py REPOSITORY_ROOT
"""

import os
import runpy
import sys
import unittest

ROOT = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
# The tool's functions, read from the script without running its main.
TOOL = runpy.run_path(os.path.join(ROOT, "scripts", "facade-members"), run_name="facade_members")


def convert(text):
    converter = TOOL["Converter"]("case.cpp")
    return converter.convert(text), converter.notes


class FacadeMembersTest(unittest.TestCase):
    def test_rewrites(self):
        cases = [
            # (what, before, after)
            ("read", "x = tsl::GetAt(par_player, v_x);", "x = par_player[v_x];"),
            ("nested read", "tsl::GetAt(tsl::GetAt(a, v_b), v_c)", "a[v_b][v_c]"),
            ("read of a call", "tsl::GetAt(f_find(o, 0), v_x)", "f_find(o, 0)[v_x]"),
            ("expression target", "tsl::GetAt(c ? a : b, v_x)", "(c ? a : b)[v_x]"),
            ("member function reads first", "tsl::GetAt(a, v_s).IsUndefined()", "a[v_s].Get().IsUndefined()"),
            ("element index reads first", "tsl::GetAt(a, v_list)[2]", "a[v_list].Get()[2]"),
            ("member of a member", "tsl::GetAt(a, v_b)[v_c]", "a[v_b][v_c]"),
            ("write", "tsl::SetAt(o_camera, v_x, 4);", "o_camera[v_x] = 4;"),
            ("write after if", "if (c) tsl::SetAt(a, v_x, f(1, 2));", "if (c) a[v_x] = f(1, 2);"),
            ("write after a comment", "f();\n// note.\ntsl::SetAt(a, v_x, 1);", "f();\n// note.\na[v_x] = 1;"),
            ("add", "tsl::SetAt(m, v_y, tsl::GetAt(m, v_y) + d);", "m[v_y] += d;"),
            ("add a product", "tsl::SetAt(m, v_y, tsl::GetAt(m , v_y) + a * b);", "m[v_y] += a * b;"),
            ("subtract a call", "tsl::SetAt(m, v_y, tsl::GetAt(m, v_y) - f(a + b));", "m[v_y] -= f(a + b);"),
            ("multiply", "tsl::SetAt(m, v_y, tsl::GetAt(m, v_y) * 2);", "m[v_y] *= 2;"),
            # The sum's order stays: (y + a) + b is not y + (a + b) in floating point.
            ("two terms", "tsl::SetAt(m, v_y, tsl::GetAt(m, v_y) + a + b);", "m[v_y] = m[v_y] + a + b;"),
            ("a compare", "tsl::SetAt(m, v_y, tsl::GetAt(m, v_y) + a < b);", "m[v_y] = m[v_y] + a < b;"),
            ("product then sum", "tsl::SetAt(m, v_y, tsl::GetAt(m, v_y) * a + b);", "m[v_y] = m[v_y] * a + b;"),
            ("other member", "tsl::SetAt(m, v_y, tsl::GetAt(m, v_x) + 1);", "m[v_y] = m[v_x] + 1;"),
            ("other target", "tsl::SetAt(m, v_y, tsl::GetAt(n, v_y) + 1);", "m[v_y] = n[v_y] + 1;"),
            ("added before", "tsl::SetAt(m, v_y, 1 + tsl::GetAt(m, v_y));", "m[v_y] = 1 + m[v_y];"),
            ("in a text", 'f("tsl::GetAt(a, v_b)");', 'f("tsl::GetAt(a, v_b)");'),
            ("in a comment", "// tsl::SetAt(a, v_b, 1);\n", "// tsl::SetAt(a, v_b, 1);\n"),
        ]
        for what, before, after in cases:
            with self.subTest(what=what):
                self.assertEqual(convert(before)[0], after)

    def test_writes_it_cannot_place_are_left_and_named(self):
        text, notes = convert("x = c ? tsl::SetAt(a, v_b, 1) : 0;")
        self.assertEqual(text, "x = c ? tsl::SetAt(a, v_b, 1) : 0;")
        self.assertEqual(len(notes), 1)
        self.assertIn("inside an expression", notes[0])

    def test_a_fold_whose_target_calls_something_is_named(self):
        text, notes = convert("tsl::SetAt(f(a), v_y, tsl::GetAt(f(a), v_y) + 1);")
        self.assertEqual(text, "f(a)[v_y] += 1;")
        self.assertEqual(len(notes), 1)
        self.assertIn("calls something", notes[0])


if __name__ == "__main__":
    unittest.main()
