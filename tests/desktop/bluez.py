#!/usr/bin/python3
"""The paired printers, read from a mock of the Bluetooth daemon (python3-dbusmock's bluez5
template) on private system and session buses, so the machine's own Bluetooth is never asked.

    bluez.py TEST_PROGRAM

Runs the program's BluezMock tests with ZV_PAIRED set to the devices they must find, one
"ADDRESS NAME" a line."""

import os
import shutil
import subprocess
import sys
import tempfile

try:
    import dbus
    import dbusmock
except ImportError as missing:
    sys.exit(f'{missing}: run scripts/setup.sh (python3-dbusmock, scripts/packages/test.list)')

PAIRED_CLASS = 0x1F00  # uncategorised: the printers' own class plays no part here


class Buses(dbusmock.DBusTestCase):
    pass


def check(what, program, paired):
    """Runs the program expecting `paired`, (address, name) pairs; true when it found them."""
    env = dict(os.environ)
    env['ZV_PAIRED'] = '\n'.join(f'{address} {name}' for address, name in paired)
    ok = subprocess.run([program, '--gtest_filter=BluezMock.*', '--gtest_brief=1'], env=env,
                        timeout=60, check=False).returncode == 0
    print(('ok: ' if ok else 'FAILED: ') + what, flush=True)
    return ok


def main():
    program = sys.argv[1]
    # dbusmock keeps its bus configurations in a temporary folder it leaves behind: make it ours.
    work = tempfile.mkdtemp(prefix='zarvela-bluez-')
    tempfile.tempdir = work
    try:
        return run_all(program)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def run_all(program):
    Buses.start_session_bus()
    Buses.start_system_bus()
    server, bluez = Buses.spawn_server_template('bluez5', {}, subprocess.DEVNULL)
    failures = 0
    try:
        mock = dbus.Interface(bluez, 'org.bluez.Mock')
        system = Buses.get_dbus(system_bus=True)
        mock.AddAdapter('hci0', 'zarvela-ci')
        mock.AddDevice('hci0', '00:11:22:33:44:55', 'XP-58 Counter')
        mock.AddDevice('hci0', 'CC:DD:EE:FF:00:11', 'Neighbour Phone')
        mock.AddDevice('hci0', '66:77:88:99:AA:BB', 'PT-210')
        mock.PairDevice('hci0', '00:11:22:33:44:55', PAIRED_CLASS)
        mock.PairDevice('hci0', '66:77:88:99:AA:BB', PAIRED_CLASS)
        # A name the shop gave the printer on this computer comes before the one it announces.
        renamed = system.get_object('org.bluez', '/org/bluez/hci0/dev_66_77_88_99_AA_BB')
        dbus.Interface(renamed, dbus.PROPERTIES_IFACE).Set('org.bluez.Device1', 'Alias', 'طابعة المخزن')

        failures += not check('only the paired devices, by the name given here', program,
                              [('00:11:22:33:44:55', 'XP-58 Counter'), ('66:77:88:99:AA:BB', 'طابعة المخزن')])
        mock.RemoveAdapterWithDevices('hci0')
        failures += not check('without an adapter, no device and no failure', program, [])
    finally:
        server.terminate()
        server.wait()
        Buses.tearDownClass()
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
