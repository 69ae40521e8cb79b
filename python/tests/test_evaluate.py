"""Network.evaluate: the C++ library's bits, array shapes and conversions, no
copy of a float32 C-contiguous input, and the errors."""
import json
import math
import warnings

import numpy as np
import pytest

import talvo
from conftest import (assert_same_bits, needs_layered_program, new_network, parse_floats,
                      run_python, run_talvo, write_csv)

SHAPES = [(2, 1, 1, 3), (2, 2, 2, 3), (16, 4, 2, 32), (5, 3, 0, 4), (1, 2, 3, 9)]


def some_inputs(rows, inputs, seed):
    """Inputs over a wide range, saturating some neurons, and exact zeros."""
    rng = np.random.default_rng(seed)
    x = (rng.standard_normal((rows, inputs)) * rng.choice([0.1, 1, 30], (rows, 1)))
    x[0] = 0
    return x.astype(np.float32)


@needs_layered_program
@pytest.mark.parametrize("shape", SHAPES, ids=lambda s: "x".join(map(str, s)))
def test_outputs_are_the_programs_bits(tmp_path, shape):
    # talvo run prints each output as the shortest decimal that reads back to
    # its float, computed by the same library's EvaluateRows.
    new_network(tmp_path / "a.net", *shape)
    x = some_inputs(300, shape[0], seed=sum(shape))
    write_csv(tmp_path / "x.csv", x)
    out, _ = run_talvo("run", tmp_path / "a.net", tmp_path / "x.csv")
    expected = parse_floats(out)
    got = talvo.load(tmp_path / "a.net").evaluate(x)
    assert got.shape == (300, shape[1])
    assert got.dtype == np.float32
    assert_same_bits(got, expected)


def test_a_row_gives_a_row_and_no_rows_give_none():
    net = talvo.Network(3, 2, 1, 4)
    x = some_inputs(5, 3, seed=1)
    rows = net.evaluate(x)
    for r in range(5):
        one = net.evaluate(x[r])
        assert one.shape == (2,)
        assert_same_bits(one, rows[r])
    none = net.evaluate(np.zeros((0, 3), dtype=np.float32))
    assert none.shape == (0, 2)
    assert none.dtype == np.float32


def test_a_network_of_no_inputs_evaluates_empty_rows():
    net = talvo.Network(0, 2, 0, 0)
    net.weights = [1, -1]  # bias weights against the input -1
    expected = np.array([1 / (1 + np.e), 1 / (1 + np.exp(-1))], dtype=np.float32)
    assert_same_bits(net.evaluate(np.zeros(0)), expected)
    assert net.evaluate(np.zeros((3, 0))).shape == (3, 2)


def conversions(x):
    """x in other dtypes and layouts, each holding the same float32 values."""
    unaligned = np.frombuffer(b"\0" + x.tobytes(), dtype=np.float32, offset=1).reshape(x.shape)
    wide = np.zeros((x.shape[0], 2 * x.shape[1]), dtype=np.float32)
    wide[:, ::2] = x
    return {
        "float64": x.astype(np.float64),
        "Fortran order": np.asfortranarray(x),
        "every other column": wide[:, ::2],
        "reversed rows": x[::-1].copy()[::-1],
        "unaligned": unaligned,
        "list": x.tolist(),
    }


@pytest.mark.parametrize("kind", list(conversions(np.zeros((2, 2), np.float32))))
def test_other_arrays_are_converted(kind):
    net = talvo.Network(3, 2, 2, 4)
    x = some_inputs(50, 3, seed=2)
    converted = conversions(x)[kind]
    if kind != "list":
        assert not (converted.dtype == np.float32 and converted.flags.c_contiguous
                    and converted.flags.aligned), "the case must need converting"
    assert_same_bits(net.evaluate(converted), net.evaluate(x))


def test_integers_are_converted():
    net = talvo.Network(2, 1, 1, 3)
    assert_same_bits(net.evaluate(np.array([[1, 0]])), net.evaluate(np.array([[1.0, 0.0]])))


@pytest.mark.parametrize("x,message", [
    (np.zeros(3), "x has rows of 3 values; the network has 2 inputs"),
    (np.zeros((4, 1)), "x has rows of 1 values; the network has 2 inputs"),
    (np.zeros((0, 3)), "x has rows of 3 values; the network has 2 inputs"),
    (np.float32(1), "x must be a 1-D row or a 2-D array of rows, not 0-D"),
    (np.zeros((1, 1, 2)), "x must be a 1-D row or a 2-D array of rows, not 3-D"),
])
def test_wrong_inputs_are_refused(x, message):
    with pytest.raises(ValueError) as error:
        talvo.Network(2, 1, 1, 3).evaluate(x)
    assert str(error.value) == message


def test_unconvertible_inputs_are_type_errors():
    with pytest.raises(TypeError):
        talvo.Network(2, 1, 1, 3).evaluate([["a", "b"]])


# Runs in a fresh process, whose peak resident size says whether anything
# the size of the input was allocated and written: a float32 C-contiguous
# input of 128 MiB must be read where it lies, a Fortran-ordered one must be
# copied (the check that the measure sees a copy). Nothing larger than the
# arrays is ever allocated, so each evaluation starts at the peak, and
# evaluating itself allocates only the (small) output. The library's threads
# start, with their stacks (and AddressSanitizer's records of them), in an
# evaluation on every core before the measure.
PEAK_GROWTH = """
import json, os, resource, numpy as np, talvo
def peak():
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024
net = talvo.Network(1024, 1, 0, 0)
x = np.random.default_rng(1).standard_normal((32768, 1024), dtype=np.float32)
net.evaluate(x[:256], threads=len(os.sched_getaffinity(0)))
growth = {}
for name, array in [("c", x), ("fortran", np.asfortranarray(x))]:
    before = peak()
    out = net.evaluate(array)
    growth[name] = peak() - before
print(json.dumps({"growth": growth, "bytes": x.nbytes}))
"""


def test_a_float32_c_contiguous_input_is_not_copied(tmp_path):
    measured = json.loads(run_python(PEAK_GROWTH, tmp_path))
    size = measured["bytes"]
    # Half the input's size between them: a copy adds all of it, reading the
    # input where it lies nothing but (under AddressSanitizer) an eighth of
    # it for the shadow of what is read.
    assert measured["growth"]["fortran"] > size // 2, "the measure must see a copy"
    assert measured["growth"]["c"] < size // 2, "a float32 C-contiguous input was copied"


# A NaN or an infinity in x is refused, as talvo run refuses it in a file,
# naming it as NumPy indexes x.
@pytest.mark.parametrize("x,message", [
    ([0, math.nan], "x[1] is not finite: nan"),
    ([[0, 1], [1, -math.inf]], "x[1, 1] is not finite: -inf"),
    (np.array([[0, 0], [1e39, 0]]), "x[1, 0] is not finite: inf"),  # beyond float32: infinite
])
def test_inputs_that_are_not_finite_are_refused(x, message):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", RuntimeWarning)  # NumPy's own word on 1e39 as float32
        with pytest.raises(ValueError) as error:
            talvo.Network(2, 1, 1, 3).evaluate(x)
    assert str(error.value) == message


def test_talvo_run_refuses_them_too(tmp_path):
    new_network(tmp_path / "net", 2, 1, 1, 3)
    (tmp_path / "rows.csv").write_text("0,1\n1,nan\n")
    _, err = run_talvo("run", tmp_path / "net", tmp_path / "rows.csv", status=2)
    assert "is not finite" in err
