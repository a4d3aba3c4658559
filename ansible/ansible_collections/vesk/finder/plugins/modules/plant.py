#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright: 2026 The VESK Finder developers

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
---
module: plant
short_description: Bring the VESK serial-device servers of the host's segment to a wanted state
version_added: 1.0.0
description:
  - Gives some devices of the managed host's network segment the settings they should have,
    by running C(vesk-finder-cli apply --yes --json) on the host.
  - Only the devices that differ are written, only with the frames their differences need,
    and each write is confirmed by reading it back. Applying the same state again writes
    nothing and reports no change.
  - In check mode it runs C(vesk-finder-cli plan --json) instead, which writes nothing, and
    reports C(changed) when anything would change.
  - A device of the plan that refuses the credentials, is not found, does not answer, or is
    not confirmed fails the task with its result, unless its result is listed in
    I(tolerate). The other devices are still worked.
  - A value no device can take fails the task before anything is sent to any device.
author:
  - VESK Finder developers (@vesk)
options:
  devices:
    description:
      - The wanted state, one entry per device, named by its hardware address.
      - A field that is left out keeps what the device has.
      - Mutually exclusive with I(plan).
    type: list
    elements: dict
    suboptions:
      hardware_address:
        description:
          - The device's hardware address, as C(0A-1B-2C-3D-4E-5F), C(0a:1b:2c:3d:4e:5f) or
            C(0a1b2c3d4e5f).
        type: str
        required: true
      name:
        description:
          - The device's name, at most 16 bytes of UTF-8.
        type: str
      ip_allocation:
        description:
          - How the device gets its address.
        type: str
        choices: [dhcp, static]
      address:
        description:
          - The device's IPv4 address, dotted.
        type: str
      subnet_mask:
        description:
          - The subnet mask, dotted.
        type: str
      default_gateway:
        description:
          - The default gateway, dotted; C(0.0.0.0) for none.
        type: str
      baud_rate:
        description:
          - The serial port's baud rate.
        type: int
        choices: [9600, 115200]
      flow_control:
        description:
          - The serial port's flow control.
        type: str
        choices: [none, hardware, rs485]
      work_mode:
        description:
          - The device's work mode.
        type: str
        choices: [udp, tcp-client, udp-server, tcp-server, httpd-client]
  plan:
    description:
      - A plan file on the managed host, CSV or JSON, as C(vesk-finder-cli plan) reads it.
      - Mutually exclusive with I(devices).
    type: path
  credentials:
    description:
      - The user names and passwords to log in with, per device. An entry without
        I(hardware_address) is the pair for every device not listed.
      - Without I(credentials) and I(credentials_file) the factory pair logs in.
      - Mutually exclusive with I(credentials_file).
    type: list
    elements: dict
    suboptions:
      hardware_address:
        description:
          - The device the pair is for; left out, every device not listed.
        type: str
      user:
        description:
          - The user name, 1 to 6 bytes.
        type: str
        required: true
      password:
        description:
          - The password, 1 to 6 bytes.
        type: str
        required: true
  credentials_file:
    description:
      - A credentials file on the managed host, as C(vesk-finder-cli) reads it (CSV with
        the header C(hardware_address,user,password)). Only its owner may read it.
      - Mutually exclusive with I(credentials).
    type: path
  tolerate:
    description:
      - Device results that do not fail the task. They are still reported in I(devices).
    type: list
    elements: str
    choices: [not found, refused, did not answer, not confirmed, not written]
    default: []
  wait:
    description:
      - How many seconds the tool waits for a device to come back after a write before it
        reports it as not confirmed. By default the tool's own.
    type: int
  cli_path:
    description:
      - Where C(vesk-finder-cli) is on the managed host. By default it is looked up on the
        C(PATH).
    type: path
notes:
  - One of I(devices) and I(plan) is required.
  - I(credentials) are written to a file of the module's temporary folder that only its
    owner can read, and removed with it; passwords are never logged.
  - The managed host needs the C(vesk-finder) Debian package, or I(cli_path) pointing at
    the tool.
attributes:
  check_mode:
    support: full
    description: Runs C(vesk-finder-cli plan), which sends only the search and the reads.
  diff_mode:
    support: full
    description: Shows, per device, each field's old and new value.
'''

EXAMPLES = r'''
- name: Commission the segment's devices
  vesk.finder.plant:
    devices:
      - hardware_address: 0A-1B-2C-3D-4E-5F
        name: Line 3 PLC
        ip_allocation: static
        address: 10.3.0.10
        subnet_mask: 255.255.0.0
        default_gateway: 10.3.0.1
      - hardware_address: 0a:1b:2c:3d:4e:60
        baud_rate: 115200
        flow_control: hardware
        work_mode: tcp-server
    credentials:
      - user: plomb
        password: "{{ vault_factory_password }}"
      - hardware_address: 0A-1B-2C-3D-4E-61
        user: admin
        password: "{{ vault_boiler_password }}"

- name: Apply a plan file kept on the host; a device that is switched off is no failure
  vesk.finder.plant:
    plan: /srv/plant/line-3.csv
    credentials_file: /srv/plant/credentials.csv
    tolerate:
      - not found
'''

RETURN = r'''
changed:
  description: Whether something was written (in check mode, whether something would be).
  returned: always
  type: bool
pending:
  description: In check mode, whether any device differs from its wanted state.
  returned: in check mode
  type: bool
devices:
  description:
    - One entry per device of the plan, as C(vesk-finder-cli plan --json) (check mode) or
      C(vesk-finder-cli apply --json) reports it.
  returned: when the tool ran
  type: list
  elements: dict
  contains:
    hardware_address:
      description: The device's hardware address.
      type: str
      sample: 0A-1B-2C-3D-4E-5F
    address:
      description: The address the device answered from; empty when it was not found.
      type: str
      sample: 192.168.1.50
    name:
      description: The device's name before the change; empty when it was not found.
      type: str
      sample: Line 3 PLC
    result:
      description:
        - In check mode C(unchanged), C(changes), C(not found), C(refused),
          C(did not answer) or C(not written).
        - Otherwise C(changed), C(unchanged), C(not found), C(refused), C(did not answer),
          C(not confirmed) or C(not written).
      type: str
      sample: changed
    detail:
      description: What the tool knows of a failure; may be empty.
      type: str
      sample: ''
    changes:
      description: Each field that differs (or differed), with its C(old) and C(new) value.
      type: dict
      sample: {"name": {"old": "Line 3 PLC", "new": "Press 1"}}
    now_at:
      description: The device's new address, when the write moved it.
      type: str
      sample: 10.3.0.10
failed_devices:
  description: The hardware addresses of the devices whose result failed the task.
  returned: always
  type: list
  elements: str
  sample: ["0A-1B-2C-3D-4E-62"]
'''

import csv
import io
import os

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.vesk.finder.plugins.module_utils.vesk_finder_cli import (
    BAUD_RATES, FLOW_CONTROLS, IP_ALLOCATIONS, VeskFinderCli, WORK_MODES,
    normalize_hardware_address, plan_document, plan_problems)

DEVICE_FAILURES = ['not found', 'refused', 'did not answer', 'not confirmed', 'not written']
GOOD_RESULTS = ('changed', 'unchanged', 'changes')


def write_private_file(module, name, text):
    """A file of the module's temporary folder that only its owner can read."""
    path = os.path.join(module.tmpdir, name)
    descriptor = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
    with os.fdopen(descriptor, 'w', encoding='utf-8') as handle:
        handle.write(text)
    return path


def credentials_text(credentials):
    text = io.StringIO()
    writer = csv.writer(text, lineterminator='\n')
    writer.writerow(['hardware_address', 'user', 'password'])
    for pair in credentials:
        address = pair.get('hardware_address')
        writer.writerow([normalize_hardware_address(address) or address or '',
                         pair['user'], pair['password']])
    return text.getvalue()


def tool_arguments(module):
    params = module.params
    if params['plan'] is not None:
        plan = params['plan']
    else:
        plan = write_private_file(module, 'plan.json', plan_document(params['devices']))
    arguments = ['plan' if module.check_mode else 'apply', plan]
    if not module.check_mode:
        arguments.append('--yes')
        if params['wait'] is not None:
            arguments += ['--wait', str(params['wait'])]
    if params['credentials']:
        arguments += ['--credentials',
                      write_private_file(module, 'credentials.csv',
                                         credentials_text(params['credentials']))]
    elif params['credentials_file'] is not None:
        arguments += ['--credentials', params['credentials_file']]
    return arguments


def field_lines(changes, side):
    return ''.join('%s: %s\n' % (field, changes[field][side]) for field in sorted(changes))


def device_diffs(devices):
    """Ansible's diff, one per device with changes: each field's old and new value."""
    diffs = []
    for device in devices:
        changes = device.get('changes') or {}
        if not changes:
            continue
        header = '%s (%s)' % (device.get('hardware_address', ''),
                              device.get('name') or device.get('address') or 'not found')
        diffs.append(dict(before_header=header, after_header=header,
                          before=field_lines(changes, 'old'), after=field_lines(changes, 'new')))
    return diffs


def failure_message(failed):
    lines = []
    for device in failed:
        line = '%s: %s' % (device.get('hardware_address', ''), device.get('result', ''))
        if device.get('detail'):
            line += ' (%s)' % device['detail']
        lines.append(line)
    return '%d device(s) failed: %s' % (len(failed), '; '.join(lines))


def main():
    module = AnsibleModule(
        argument_spec=dict(
            devices=dict(type='list', elements='dict', options=dict(
                hardware_address=dict(type='str', required=True),
                name=dict(type='str'),
                ip_allocation=dict(type='str', choices=IP_ALLOCATIONS),
                address=dict(type='str'),
                subnet_mask=dict(type='str'),
                default_gateway=dict(type='str'),
                baud_rate=dict(type='int', choices=BAUD_RATES),
                flow_control=dict(type='str', choices=FLOW_CONTROLS),
                work_mode=dict(type='str', choices=WORK_MODES),
            )),
            plan=dict(type='path'),
            credentials=dict(type='list', elements='dict', no_log=False, options=dict(
                hardware_address=dict(type='str'),
                user=dict(type='str', required=True),
                password=dict(type='str', required=True, no_log=True),
            )),
            credentials_file=dict(type='path'),
            tolerate=dict(type='list', elements='str', choices=DEVICE_FAILURES, default=[]),
            wait=dict(type='int'),
            cli_path=dict(type='path'),
        ),
        mutually_exclusive=[('devices', 'plan'), ('credentials', 'credentials_file')],
        required_one_of=[('devices', 'plan')],
        supports_check_mode=True,
    )
    if module.params['devices'] is not None:
        problems = plan_problems(module.params['devices'])
        if problems:
            module.fail_json(msg='Nothing was sent: ' + '; '.join(problems), problems=problems,
                             failed_devices=[])

    cli = VeskFinderCli(module)
    rc, document, stderr = cli.run(tool_arguments(module))
    cli.fail_on_command_error(rc, document, stderr)
    if not isinstance(document, dict) or not isinstance(document.get('devices'), list):
        module.fail_json(msg='%s printed no list of devices (exit status %d)' % (cli.path, rc),
                         rc=rc, stderr=stderr)
    devices = document['devices']
    if module.check_mode:
        changed = bool(document.get('pending'))
    else:
        changed = bool(document.get('changed'))
    result = dict(changed=changed, devices=devices)
    if module.check_mode:
        result['pending'] = changed
    if module._diff:
        result['diff'] = device_diffs(devices)
    failed = [device for device in devices if device.get('result') not in GOOD_RESULTS
              and device.get('result') not in module.params['tolerate']]
    result['failed_devices'] = [device.get('hardware_address', '') for device in failed]
    if failed:
        module.fail_json(msg=failure_message(failed), rc=rc, stderr=stderr, **result)
    module.exit_json(**result)


if __name__ == '__main__':
    main()
