"""Composites the panel as the editor draws it, for checking the art.

Each control is pasted the way its draw operation places it: faders as an
opaque handle over their background strip, knobs as a keyed handle on the
circle of radius 8, lights keyed over the background, buttons, arrows and the
logo as opaque states, the output display as digits or the stereo image. The
pad labels are approximated with a small sans font in their group colours.
"""

import math
import os
import struct
import subprocess

import panel_art as art
from pixels import write_png

WHITE = (255, 255, 255)


def f32(v):
    return struct.unpack("<f", struct.pack("<f", v))[0]


def knob_handle_origin(cx, cy, value):
    """Top-left of the knob handle for a 22 x 22 knob centred on (cx, cy)."""
    inset, radius = 3, 8.0
    theta = f32(f32(value * f32(3 * math.pi / 2)) + f32(5 * math.pi / 4))
    px = inset + int(radius + radius * math.sin(theta))
    py = inset + int(radius - radius * math.cos(theta))
    left, top = cx - art.KNOB_HALF, cy - art.KNOB_HALF
    return left + px - inset, top + py - inset


def fader_handle_top(y, value):
    return y + int((1.0 - value) * art.FADER_TRAVEL)


def light_state(value):
    return sum(1 for i in range(1, 4) if value >= i * (1.0 / 3))


DEFAULT_STATE = {
    "volume": [0.75] * 18,
    "tune": [0.5] * 18,
    "knobs": {"volume": 0.75, "velocity": 0.5, "pan": 0.5},
    "lights": [0.67, 0.0, 0.34, 0.0, 0.0, 0.34, 0.0, 0.0, 0.0]
    + [0.0, 0.34, 0.0, 0.0, 0.0, 0.0, 0.0, 0.34, 0.0],
    "pressed": [],
    "output": 0.0,
    "up_pressed": False,
    "down_pressed": False,
    "logo": False,
    "labels": [
        ("Kick", 1), ("Snare", 2), ("Rim", 2), ("Clap", 0), ("Tom Lo", 3), ("Tom Mid", 3),
        ("Tom Hi", 3), ("Crash", 4), ("Ride", 4), ("HH Cl", 5), ("HH Pd", 5), ("HH Op", 5),
        ("Cowbell", 0), ("Shaker", 6), ("Conga", 7), ("Bongo", 7), ("Claves", 8), ("XXX", 0),
    ],  # fmt: skip
}

LABEL_COLOUR = (175, 255, 240)
GROUP_COLOURS = [
    (255, 255, 128), (255, 255, 255), (128, 255, 128), (64, 255, 255),
    (255, 128, 128), (200, 128, 255), (255, 64, 255), (255, 128, 64),
]  # fmt: skip


def composite(images, state):
    panel = images[128].crop(0, 0, 575, 380)
    bg = images[128]
    for pad in range(art.PADS):
        for (x, y), value, rid in (
            (art.volume_fader(pad), state["volume"][pad], 129),
            (art.tune_fader(pad), state["tune"][pad], 137),
        ):
            panel.paste(bg, x, y, x, y, art.FADER_W, art.FADER_H)
            panel.paste(images[rid], x, fader_handle_top(y, value))
        bx, by = art.pad_button(pad)
        sy = 36 if pad in state["pressed"] else 0
        panel.paste(images[136], bx, by, 0, sy, art.PAD_SIZE, art.PAD_SIZE)
        lx, ly = art.pad_light(pad)
        panel.paste(bg, lx, ly, lx, ly, art.LIGHT_W, art.LIGHT_H)
        s = light_state(state["lights"][pad])
        panel.paste(images[131], lx, ly, 0, 11 * s, art.LIGHT_W, art.LIGHT_H, key=WHITE)
    for name, (cx, cy) in art.KNOBS.items():
        left, top = cx - art.KNOB_HALF, cy - art.KNOB_HALF
        panel.paste(bg, left, top, left, top, 22, 22)
        hx, hy = knob_handle_origin(cx, cy, state["knobs"][name])
        panel.paste(images[130], hx, hy, key=WHITE)
    dx, dy = art.DISPLAY
    if state["output"] == 0.0:
        panel.paste(images[138], dx, dy, 6, 2, 24, 20)
    else:
        number = int(state["output"] * (5 + 0.49999)) + 1
        for i, digit in enumerate((number // 10, number % 10)):
            panel.paste(images[132], dx + 13 * i, dy, 10 * min(max(digit, 0), 9), 0, 10, 20)
    for (ax, ay), rid, pressed in (
        (art.ARROW_UP, 133, state["up_pressed"]),
        (art.ARROW_DOWN, 134, state["down_pressed"]),
    ):
        panel.paste(images[rid], ax, ay, 0, 14 if pressed else 0, art.ARROW_W, art.ARROW_H)
    lx, ly = art.LOGO
    panel.paste(images[139], lx, ly, 0, art.LOGO_H if state["logo"] else 0, art.LOGO_W, art.LOGO_H)
    return panel


def label_layer(state, tmp):
    svg = art.Svg(575, 380)
    for pad, (name, group) in enumerate(state["labels"]):
        colour = GROUP_COLOURS[(group - 1) % 8] if group else LABEL_COLOUR
        x, y = art.pad_label(pad)
        fill = "#%02x%02x%02x" % colour
        svg.add(
            art.label(x + 1, y + 7.5, name, 8, fill, anchor="start", family=art.SANS, weight="normal")
        )
    path = os.path.join(tmp, "labels.svg")
    with open(path, "w") as f:
        f.write(svg.text())
    png = os.path.join(tmp, "labels.png")
    subprocess.run(["rsvg-convert", "-o", png, path], check=True)
    return art.read_png(png)


def render_state(images, state, tmp):
    panel = composite(images, state)
    labels = label_layer(state, tmp)
    # the editor clips text to the label rect
    for pad in range(art.PADS):
        x, y = art.pad_label(pad)
        panel.over(labels.crop(x, y, art.LABEL_W, art.LABEL_H), x, y)
    return panel


def write_preview(images, path, tmp, state=None):
    write_png(render_state(images, state or DEFAULT_STATE, tmp), path)
