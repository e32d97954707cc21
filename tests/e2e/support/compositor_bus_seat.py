#!/usr/bin/python3
# Input and pixels of a Wayland compositor through its D-Bus interfaces, for
# the end-to-end tests: `mutter` (RemoteDesktop and ScreenCast, with PipeWire
# running in the session) or `kwin` (ScreenShot2; input goes through the
# test's own Wayland client there).
#
# Commands, one a line, on descriptor 3, each answered there with one line:
#   shot FILE          the whole screen as raw pixels into FILE:
#                      "ok WIDTH HEIGHT STRIDE QIMAGE-FORMAT"
#   move X Y           absolute pointer motion (mutter)
#   button CODE 0|1    an evdev button code released or pressed (mutter)
#   key CODE 0|1       an evdev key code released or pressed (mutter)
# "ready" first, once pixels can be read; "error TEXT" for a failed command.
import os
import sys
import threading

import dbus

# QImage::Format_RGB32: the bytes of a little-endian BGRx pixel.
QIMAGE_RGB32 = 4


class Kwin:
    def __init__(self, bus):
        self.shots = dbus.Interface(bus.get_object('org.kde.KWin', '/org/kde/KWin/ScreenShot2'),
                                    'org.kde.KWin.ScreenShot2')

    def shot(self, path):
        read_end, write_end = os.pipe()
        data = bytearray()

        def reader():
            while True:
                chunk = os.read(read_end, 1 << 20)
                if not chunk:
                    break
                data.extend(chunk)

        thread = threading.Thread(target=reader)
        thread.start()
        try:
            meta = self.shots.CaptureWorkspace({'include-cursor': dbus.Boolean(False),
                                                'native-resolution': dbus.Boolean(True)},
                                               dbus.types.UnixFd(write_end))
        finally:
            os.close(write_end)
            thread.join()
            os.close(read_end)
        with open(path, 'wb') as out:
            out.write(data)
        return 'ok %d %d %d %d' % (int(meta['width']), int(meta['height']), int(meta['stride']),
                                   int(meta['format']))


class Mutter:
    def __init__(self, bus):
        import gi
        gi.require_version('Gst', '1.0')
        from gi.repository import GLib, Gst
        import dbus.mainloop.glib
        Gst.init(None)
        name = 'org.gnome.Mutter.RemoteDesktop'
        desktop = dbus.Interface(bus.get_object(name, '/org/gnome/Mutter/RemoteDesktop'), name)
        session_path = desktop.CreateSession()
        session_object = bus.get_object(name, session_path)
        self.session = dbus.Interface(session_object, name + '.Session')
        session_id = session_object.Get(name + '.Session', 'SessionId',
                                        dbus_interface='org.freedesktop.DBus.Properties')
        # A screen cast of the same session makes absolute pointer motion
        # possible, on the stream's coordinates.
        cast_name = 'org.gnome.Mutter.ScreenCast'
        cast = dbus.Interface(bus.get_object(cast_name, '/org/gnome/Mutter/ScreenCast'), cast_name)
        cast_path = cast.CreateSession({'remote-desktop-session-id': session_id})
        cast_session = dbus.Interface(bus.get_object(cast_name, cast_path), cast_name + '.Session')
        # Without the pointer drawn: it would hide the pixels under it.
        self.stream = cast_session.RecordMonitor('', {'cursor-mode': dbus.UInt32(0)})
        loop = GLib.MainLoop()
        node = {}

        def added(node_id):
            node['id'] = int(node_id)
            loop.quit()

        bus.add_signal_receiver(added, 'PipeWireStreamAdded', cast_name + '.Stream',
                                path=self.stream)
        self.session.Start()
        GLib.timeout_add_seconds(30, loop.quit)
        loop.run()
        if 'id' not in node:
            raise RuntimeError('no PipeWire stream from mutter')
        self.pipeline = Gst.parse_launch(
            'pipewiresrc path=%d always-copy=true ! video/x-raw,format=BGRx ! '
            'appsink name=sink sync=false max-buffers=1 drop=true' % node['id'])
        self.sink = self.pipeline.get_by_name('sink')
        self.pipeline.set_state(Gst.State.PLAYING)
        self.Gst = Gst
        # The first frame comes once the stream runs.
        self.sample = self.sink.emit('try-pull-sample', 30 * Gst.SECOND)
        if self.sample is None:
            raise RuntimeError('no frame from mutter')

    def shot(self, path):
        # Frames come when the screen changes; the newest one waiting, or the last.
        while True:
            sample = self.sink.emit('try-pull-sample', 0)
            if sample is None:
                break
            self.sample = sample
        caps = self.sample.get_caps().get_structure(0)
        width, height = caps.get_value('width'), caps.get_value('height')
        buffer = self.sample.get_buffer()
        ok, info = buffer.map(self.Gst.MapFlags.READ)
        if not ok:
            raise RuntimeError('cannot read the frame')
        try:
            with open(path, 'wb') as out:
                out.write(info.data)
        finally:
            buffer.unmap(info)
        stride = len(info.data) // height
        return 'ok %d %d %d %d' % (width, height, stride, QIMAGE_RGB32)

    def move(self, x, y):
        self.session.NotifyPointerMotionAbsolute(self.stream, float(x), float(y))

    def button(self, code, pressed):
        self.session.NotifyPointerButton(dbus.Int32(code), dbus.Boolean(pressed))

    def key(self, code, pressed):
        self.session.NotifyKeyboardKeycode(dbus.UInt32(code), dbus.Boolean(pressed))


def main():
    import dbus.mainloop.glib
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    channel = os.fdopen(3, 'r+b', buffering=0)

    def answer(text):
        channel.write((text + '\n').encode())

    bus = dbus.SessionBus()
    try:
        seat = Mutter(bus) if sys.argv[1] == 'mutter' else Kwin(bus)
    except Exception as error:  # the test reads why from the answer
        answer('error %s' % error)
        return 1
    answer('ready')
    for raw in channel:
        words = raw.decode().split()
        try:
            if words[0] == 'shot':
                answer(seat.shot(words[1]))
                continue
            if words[0] == 'move':
                seat.move(int(words[1]), int(words[2]))
            elif words[0] == 'button':
                seat.button(int(words[1]), words[2] == '1')
            elif words[0] == 'key':
                seat.key(int(words[1]), words[2] == '1')
            else:
                raise ValueError('unknown command ' + words[0])
            answer('ok')
        except Exception as error:
            answer('error %s' % error)
    return 0


if __name__ == '__main__':
    sys.exit(main())
