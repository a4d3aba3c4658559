# -*- coding: utf-8 -*-
# Copyright: 2026 The VESK Finder developers
# Running vesk-finder-cli and checking the values handed to it, for the modules of this
# collection. The tool does the protocol; these helpers only build its argument lists,
# read its JSON, and refuse a value before anything is sent.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import json
import os
import re

CLI_NAME = 'vesk-finder-cli'

# The fields of a device's settings, in the tool's order.
FIELDS = ('hardware_address', 'name', 'ip_allocation', 'address', 'subnet_mask',
          'default_gateway', 'baud_rate', 'flow_control', 'work_mode')
IP_ALLOCATIONS = ['dhcp', 'static']
BAUD_RATES = [9600, 115200]
FLOW_CONTROLS = ['none', 'hardware', 'rs485']
WORK_MODES = ['udp', 'tcp-client', 'udp-server', 'tcp-server', 'httpd-client']
NAME_BYTES = 16

_HARDWARE_ADDRESS = re.compile(
    r'^(?:[0-9A-Fa-f]{12}'
    r'|[0-9A-Fa-f]{2}(?::[0-9A-Fa-f]{2}){5}'
    r'|[0-9A-Fa-f]{2}(?:-[0-9A-Fa-f]{2}){5})$')
_DOTTED_IPV4 = re.compile(r'^(\d{1,3})\.(\d{1,3})\.(\d{1,3})\.(\d{1,3})$')


def normalize_hardware_address(text):
    """The tool's own spelling (0A-1B-2C-3D-4E-5F) of a hardware address, or None."""
    if not isinstance(text, str) or not _HARDWARE_ADDRESS.match(text):
        return None
    digits = re.sub(r'[^0-9A-Fa-f]', '', text).upper()
    return '-'.join(digits[i:i + 2] for i in range(0, 12, 2))


def is_dotted_ipv4(text):
    match = _DOTTED_IPV4.match(text) if isinstance(text, str) else None
    return bool(match) and all(int(part) <= 255 for part in match.groups())


def device_problems(device):
    """What no device could take in one entry of a plan, as readable lines.

    Only the form of each value: whether the values fit together (an address inside its
    mask, a gateway on the device's network) the tool itself decides, before it sends."""
    label = device.get('hardware_address') or '(no hardware_address)'
    problems = []
    if normalize_hardware_address(device.get('hardware_address')) is None:
        problems.append('%s: hardware_address must be 12 hexadecimal digits, as 0A-1B-2C-3D-4E-5F, '
                        '0a:1b:2c:3d:4e:5f or 0a1b2c3d4e5f' % label)
    name = device.get('name')
    if name is not None and len(name.encode('utf-8')) > NAME_BYTES:
        problems.append('%s: name "%s" is %d bytes of UTF-8; a device holds at most %d'
                        % (label, name, len(name.encode('utf-8')), NAME_BYTES))
    for field in ('address', 'subnet_mask', 'default_gateway'):
        value = device.get(field)
        if value is not None and not is_dotted_ipv4(value):
            problems.append('%s: %s "%s" is not a dotted IPv4 address' % (label, field, value))
    return problems


def plan_problems(devices):
    """Every problem of a whole plan: each entry's, and hardware addresses given twice."""
    problems = []
    seen = set()
    for device in devices:
        problems.extend(device_problems(device))
        address = normalize_hardware_address(device.get('hardware_address'))
        if address is not None and address in seen:
            problems.append('%s: given more than once' % address)
        seen.add(address)
    return problems


def plan_document(devices):
    """The plan as the tool reads it: a JSON array, with only the fields that were given."""
    entries = []
    for device in devices:
        entry = dict((field, device[field]) for field in FIELDS if device.get(field) is not None)
        entry['hardware_address'] = normalize_hardware_address(device['hardware_address'])
        entries.append(entry)
    return json.dumps(entries, indent=2, sort_keys=True, ensure_ascii=False)


class VeskFinderCli:
    """vesk-finder-cli on this host, run with an argument list and --json."""

    def __init__(self, module):
        self.module = module
        self.path = module.params.get('cli_path') or module.get_bin_path(CLI_NAME, required=True)
        if not (os.path.isfile(self.path) and os.access(self.path, os.X_OK)):
            module.fail_json(msg='%s is not an executable file on this host' % self.path)

    def run(self, arguments, environ_update=None):
        """Runs the tool; returns its exit status and the JSON it printed.

        A reply that is not JSON fails the task: the tool always prints JSON with --json,
        so anything else means it is not the tool or it did not start."""
        command = [self.path] + list(arguments) + ['--json']
        rc, stdout, stderr = self.module.run_command(command, environ_update=environ_update or {})
        try:
            document = json.loads(stdout)
        except ValueError:
            self.module.fail_json(msg='%s printed no JSON (exit status %d): %s'
                                  % (self.path, rc, (stderr or stdout).strip()),
                                  rc=rc, stdout=stdout, stderr=stderr, cmd=command)
        return rc, document, stderr

    def fail_on_command_error(self, rc, document, stderr):
        """Fails the task when the tool refused the whole command (nothing was sent)."""
        if isinstance(document, dict) and 'error' in document:
            self.module.fail_json(msg=document['error'], rc=document.get('exit_status', rc),
                                  stderr=stderr)
