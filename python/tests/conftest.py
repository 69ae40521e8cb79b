"""Helpers shared by the module's tests.

The tests run the built module (on PYTHONPATH) and, to derive what it must
give, the built talvo program (TALVO_PROGRAM), which is the same C++ library
behind a command line whose own tests check it against the library.
"""
import functools
import os
import subprocess
import sys

import numpy as np
import pytest

import talvo


def talvo_program():
    """The talvo program the build made, named by ctest's environment."""
    return os.environ["TALVO_PROGRAM"]


def run_talvo(*args, status=0):
    """Runs the talvo program; returns (stdout, stderr), checking its status."""
    done = subprocess.run([talvo_program(), *map(str, args)], capture_output=True, text=True)
    assert done.returncode == status, done.stderr
    return done.stdout, done.stderr


def run_python(script, cwd):
    """Runs `script` in a fresh Python with the module importable; returns its stdout."""
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                          cwd=cwd, env=dict(os.environ))
    assert done.returncode == 0, done.stderr
    return done.stdout


@functools.cache
def program_on_layered_networks():
    """Whether the talvo program works on the module's networks: it makes them
    (talvo new --layers), and so reads and writes the same files and evaluates
    and trains with the same arithmetic. A program that does not cannot be
    held to the module's bits."""
    done = subprocess.run([talvo_program(), "new", "--layers", "1,1", "-o", "-"],
                          capture_output=True)
    return done.returncode == 0


# For the tests that hold the module to the program's bits and files.
needs_layered_program = pytest.mark.skipif(
    not program_on_layered_networks(),
    reason="this talvo program does not yet work on the module's layered networks")


def new_network(path, inputs, outputs, hidden_layers, width):
    """Writes a network file with `talvo new`."""
    run_talvo("new", "--inputs", inputs, "--outputs", outputs, "--hidden-layers", hidden_layers,
              "--width", width, "-o", path)


def float_text(value):
    """A decimal that reads back to the same float32: Python's shortest repr of
    the float's exact double value (far closer to it than half a float's ulp)."""
    return repr(float(np.float32(value)))


def write_fann(path, inputs, desired):
    """Writes rows in FANN's data format by hand, every number exact."""
    lines = [f"{len(inputs)} {inputs.shape[1]} {desired.shape[1]}"]
    for x, d in zip(inputs, desired):
        lines.append(" ".join(map(float_text, x)))
        lines.append(" ".join(map(float_text, d)))
    path.write_text("\n".join(lines) + "\n")


def write_csv(path, rows):
    """Writes rows of numbers as CSV by hand, every number exact."""
    path.write_text("".join(",".join(map(float_text, row)) + "\n" for row in rows))


def parse_floats(text):
    """The float32 values of lines of comma-separated shortest decimals (talvo run)."""
    return np.array([[np.float32(field) for field in line.split(",")]
                     for line in text.splitlines()], dtype=np.float32)


def random_rows(seed, rows, inputs, outputs):
    """Rows of inputs uniform in -2 .. 2 and desired outputs in 0 .. 1."""
    rng = np.random.default_rng(seed)
    return (rng.uniform(-2, 2, (rows, inputs)).astype(np.float32),
            rng.uniform(0, 1, (rows, outputs)).astype(np.float32))


def xor_rows():
    """XOR's four rows."""
    return (np.array([[0, 0], [0, 1], [1, 0], [1, 1]], dtype=np.float32),
            np.array([[0], [1], [1], [0]], dtype=np.float32))


def bits(array):
    """The bit patterns of a float32 array, for comparisons that tell -0 from 0
    and compare NaNs."""
    array = np.asarray(array)
    assert array.dtype == np.float32
    return array.view(np.uint32)


def assert_same_bits(got, expected):
    np.testing.assert_array_equal(bits(got), bits(expected))


@pytest.fixture
def zero_network():
    """A network of 2 inputs and 1 output, no hidden layer, every weight 0."""
    net = talvo.Network(2, 1, 0, 0)
    net.weights = np.zeros(3)
    return net
