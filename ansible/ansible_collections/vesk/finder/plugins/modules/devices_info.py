#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright: 2026 The VESK Finder developers

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
---
module: devices_info
short_description: List the VESK serial-device servers of the host's network segment
version_added: 1.0.0
description:
  - Runs C(vesk-finder-cli show --json) on the managed host, which searches the host's own
    network segment by UDP broadcast and reads the settings of every device that answers.
  - The devices of one segment are reachable only from a host on that segment, so run this
    module on one host of each segment.
  - Returns every selected device with its settings, or with the reason they could not be
    read. A device that refused or did not answer does not fail the task; its C(result)
    says so. When no device matches, I(devices) is empty; when the search itself cannot
    run (another program holds the discovery port), the task fails.
author:
  - VESK Finder developers (@vesk)
options:
  name:
    description:
      - Select the devices whose name matches this shell-style pattern (C(Line *)).
    type: str
  network:
    description:
      - Select the devices whose address is inside this network, as C(NETWORK/PREFIX)
        (C(192.168.1.0/24)).
    type: str
  devices:
    description:
      - Select these devices, each named by its IPv4 address or its hardware address.
    type: list
    elements: str
    default: []
  user:
    description:
      - The user name to read the devices with. Without it the factory pair logs in.
    type: str
  password:
    description:
      - The password for I(user). It is handed to the tool in its environment, never on
        its command line.
    type: str
  cli_path:
    description:
      - Where C(vesk-finder-cli) is on the managed host. By default it is looked up on the
        C(PATH).
    type: path
notes:
  - Selections combine as the tool's own C(--name), C(--in) and named devices do; with no
    selection every device found is returned.
  - The managed host needs the C(vesk-finder) Debian package, or I(cli_path) pointing at
    the tool.
attributes:
  check_mode:
    support: full
    description: It only reads, so it runs in check mode as well.
  diff_mode:
    support: none
    description: It changes nothing.
'''

EXAMPLES = r'''
- name: Read every device of the segment
  vesk.finder.devices_info:
  register: segment

- name: Show the names of the devices that could be read
  ansible.builtin.debug:
    msg: "{{ segment.devices | selectattr('result', 'equalto', 'done') | map(attribute='name') }}"

- name: Read one production line, with the credentials it stores
  vesk.finder.devices_info:
    name: Line 3 *
    network: 192.168.1.0/24
    user: admin
    password: "{{ vault_device_password }}"
  register: line_3
'''

RETURN = r'''
devices:
  description:
    - One entry per device found, in the tool's order (none when no device matches), with the keys of
      C(vesk-finder-cli show --json). The settings' keys are there only for a device whose
      settings were read (C(result) C(done)).
  returned: always
  type: list
  elements: dict
  contains:
    hardware_address:
      description: The device's hardware address, as C(0A-1B-2C-3D-4E-5F).
      type: str
      sample: 0A-1B-2C-3D-4E-5F
    address:
      description: The IPv4 address the device answered from.
      type: str
      sample: 192.168.1.50
    name:
      description: The device's name.
      type: str
      sample: Line 3 PLC
    ip_allocation:
      description: C(dhcp) or C(static).
      type: str
      sample: static
    subnet_mask:
      description: The subnet mask.
      type: str
      sample: 255.255.255.0
    default_gateway:
      description: The default gateway; C(0.0.0.0) for none.
      type: str
      sample: 192.168.1.1
    baud_rate:
      description: The serial port's baud rate.
      type: int
      sample: 9600
    flow_control:
      description: C(none), C(hardware) or C(rs485).
      type: str
      sample: none
    work_mode:
      description: C(udp), C(tcp-client), C(udp-server), C(tcp-server) or C(httpd-client).
      type: str
      sample: tcp-server
    result:
      description: C(done) when the settings were read; otherwise why not, as C(refused) or
        C(did not answer).
      type: str
      sample: done
    detail:
      description: What the tool knows of a failure.
      type: str
      sample: answered the search but not the read
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.vesk.finder.plugins.module_utils.vesk_finder_cli import VeskFinderCli


def show_arguments(params):
    arguments = ['show']
    if params['name'] is not None:
        arguments += ['--name', params['name']]
    if params['network'] is not None:
        arguments += ['--in', params['network']]
    arguments += params['devices']
    if len(arguments) == 1:
        arguments.append('--all')
    if params['user'] is not None:
        arguments += ['--user', params['user']]
    return arguments


def nothing_matched(document):
    """Whether the tool found no device to show: an empty list, not a failure.

    The tool tells it only by its message; a taken discovery port has the same status."""
    return (isinstance(document, dict) and document.get('exit_status') == 1
            and str(document.get('error', '')).startswith('no device'))


def main():
    module = AnsibleModule(
        argument_spec=dict(
            name=dict(type='str'),
            network=dict(type='str'),
            devices=dict(type='list', elements='str', default=[]),
            user=dict(type='str'),
            password=dict(type='str', no_log=True),
            cli_path=dict(type='path'),
        ),
        required_together=[('user', 'password')],
        supports_check_mode=True,
    )
    cli = VeskFinderCli(module)
    environment = {}
    if module.params['password'] is not None:
        environment['VESK_PASSWORD'] = module.params['password']
    rc, document, stderr = cli.run(show_arguments(module.params), environment)
    if nothing_matched(document):
        module.exit_json(changed=False, devices=[], msg=document['error'])
    cli.fail_on_command_error(rc, document, stderr)
    if not isinstance(document, list):
        document = [document]
    module.exit_json(changed=False, devices=document)


if __name__ == '__main__':
    main()
