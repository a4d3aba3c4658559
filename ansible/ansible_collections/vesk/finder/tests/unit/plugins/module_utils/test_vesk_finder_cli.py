# -*- coding: utf-8 -*-
# Copyright: 2026 The VESK Finder developers
# The checks that refuse a plan before the tool runs, and the plan handed to the tool.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import json
import unittest

from ansible_collections.vesk.finder.plugins.module_utils.vesk_finder_cli import (
    is_dotted_ipv4, normalize_hardware_address, plan_document, plan_problems)


class HardwareAddressTest(unittest.TestCase):
    def test_every_common_form_reads_as_the_tool_writes_it(self):
        for text in ('0a1b2c3d4e5f', '0A-1B-2C-3D-4E-5F', '0a:1b:2c:3d:4e:5f', '0A1b2C3d4E5f'):
            self.assertEqual(normalize_hardware_address(text), '0A-1B-2C-3D-4E-5F', text)

    def test_anything_else_is_refused(self):
        for text in ('', '0a1b2c3d4e5', '0a1b2c3d4e5f0', '0a:1b-2c:3d:4e:5f', '0g1b2c3d4e5f',
                     '0a1b.2c3d.4e5f', None, 12):
            self.assertIsNone(normalize_hardware_address(text), text)


class DottedAddressTest(unittest.TestCase):
    def test_forms(self):
        self.assertTrue(is_dotted_ipv4('0.0.0.0'))
        self.assertTrue(is_dotted_ipv4('255.255.255.255'))
        for text in ('256.1.1.1', '1.2.3', '1.2.3.4.5', '1.2.3.x', ' 1.2.3.4', '1..3.4', ''):
            self.assertFalse(is_dotted_ipv4(text), text)


class PlanProblemsTest(unittest.TestCase):
    def test_a_good_plan_has_none(self):
        self.assertEqual(plan_problems([
            {'hardware_address': '0a1b2c3d4e5f', 'name': 'Sixteen bytes ok', 'address': '10.0.0.1',
             'subnet_mask': '255.0.0.0', 'default_gateway': '0.0.0.0'},
            {'hardware_address': '0a:1b:2c:3d:4e:60', 'name': None}]), [])

    def test_the_name_is_counted_in_bytes_of_utf8(self):
        self.assertEqual(plan_problems([{'hardware_address': '0a1b2c3d4e5f', 'name': u'\u00c4' * 8}]), [])
        problems = plan_problems([{'hardware_address': '0a1b2c3d4e5f', 'name': u'\u00c4' * 8 + 'x'}])
        self.assertEqual(len(problems), 1)
        self.assertIn('17 bytes', problems[0])

    def test_every_problem_is_named(self):
        problems = plan_problems([
            {'hardware_address': 'nope', 'address': '10.0.0.256'},
            {'hardware_address': '0a1b2c3d4e5f', 'subnet_mask': '255.255.0', 'default_gateway': 'router'},
            {'hardware_address': '0A-1B-2C-3D-4E-5F'}])
        self.assertEqual(len(problems), 5, problems)
        self.assertTrue(any('given more than once' in problem for problem in problems))

    def test_the_plan_holds_the_given_fields_only(self):
        document = json.loads(plan_document([
            {'hardware_address': '0a:1b:2c:3d:4e:5f', 'name': 'Press', 'address': None,
             'baud_rate': 115200, 'flow_control': None}]))
        self.assertEqual(document, [{'hardware_address': '0A-1B-2C-3D-4E-5F', 'name': 'Press',
                                     'baud_rate': 115200}])


if __name__ == '__main__':
    unittest.main()
