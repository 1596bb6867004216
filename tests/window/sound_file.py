"""What SDL's disk audio driver wrote: interleaved left and right 16-bit samples at 44100
frames a second, the silence between sounds included."""

import array
import os

RATE = 44100
FRAME_BYTES = 4
# Below this a sample is silence, or the tail of a cue's envelope.
FLOOR = 64


def frames_written(path):
    try:
        return os.path.getsize(path) // FRAME_BYTES
    except FileNotFoundError:
        return 0


def heard(path, start=0):
    """The heard span of the file from frame `start` on: its first frame, its length in
    frames, and the energy of the left and the right channel; None when all is silence."""
    samples = array.array("h")
    with open(path, "rb") as file:
        file.seek(start * FRAME_BYTES)
        data = file.read()
    samples.frombytes(data[:len(data) // FRAME_BYTES * FRAME_BYTES])
    loud = [i // 2 for i, sample in enumerate(samples) if abs(sample) > FLOOR]
    if not loud:
        return None
    first, last = loud[0], loud[-1]
    left = sum(float(s) * s for s in samples[first * 2:(last + 1) * 2:2])
    right = sum(float(s) * s for s in samples[first * 2 + 1:(last + 1) * 2:2])
    return {"first": first, "frames": last - first + 1, "left": left, "right": right}
