"""talvo.Network: its shape, weight count, weights, copies and docstrings."""
import copy
import re

import numpy as np
import pytest

import talvo
from conftest import assert_same_bits, new_network, run_python


def weights_in_file(path):
    """The weights of a network file in file order, read from its text by the
    format's rules (model/files/README.md), in either version: the lines after
    the first bare 'layer N' line, but for those lines and the checksum."""
    lines = path.read_text().splitlines()
    bare_layer = re.compile(r"layer \d+$")
    first = next(i for i, line in enumerate(lines) if bare_layer.match(line))
    values = []
    for line in lines[first:]:
        if not (bare_layer.match(line) or line.startswith("checksum ")):
            values.extend(np.float32(v) for v in line.split())
    return np.array(values, dtype=np.float32)


# Shapes and their weight counts by hand: each neuron has a weight for each
# of its inputs and a bias weight. With no hidden layers the width is no
# part of the network, and the shape gives it as 0.
SHAPES = [
    ((2, 1, 1, 3), 3 * 3 + 1 * 4, (2, 1, 1, 3)),
    ((2, 2, 2, 3), 3 * 3 + 3 * 4 + 2 * 4, (2, 2, 2, 3)),
    ((5, 3, 0, 4), 3 * 6, (5, 3, 0, 0)),
    ((0, 1, 0, 0), 1, (0, 1, 0, 0)),
]


@pytest.mark.parametrize("sizes,count,shape", SHAPES)
def test_shape_and_weight_count(sizes, count, shape):
    net = talvo.Network(*sizes)
    assert net.shape == shape
    assert net.weight_count == count
    assert net.weights.shape == (count,)
    assert net.weights.dtype == np.float32


def test_keywords_and_repr():
    net = talvo.Network(inputs=4, outputs=3, hidden_layers=2, width=5)
    assert net.shape == (4, 3, 2, 5)
    assert repr(net) == "talvo.Network(inputs=4, outputs=3, hidden_layers=2, width=5)"


@pytest.mark.parametrize("shape,message", [
    ((-1, 1, 1, 1), "the number of inputs must not be negative"),
    ((1, -1, 1, 1), "the number of outputs must not be negative"),
    ((1, 1, -1, 1), "the number of hidden layers must not be negative"),
    ((1, 1, 1, -1), "the number of neurons in a hidden layer must not be negative"),
    ((1, 1, 1, -2**40), "the number of neurons in a hidden layer must not be negative"),
    # 65536 * 65537 weights in layer 0 alone: past 2^31 - 1.
    ((65536, 1, 1, 65536),
     "a network of these layers has more than 2147483647 weights, the most it may have"),
    # Every layer has a neuron: no outputs, or hidden layers of none, make none.
    ((3, 0, 1, 2), "layer 1 (the output layer) has 0 neurons; every layer needs at least 1"),
    ((3, 1, 2, 0), "layer 0 has 0 neurons; every layer needs at least 1"),
    ((2**31, 1, 0, 0), "inputs must be at most 2147483647"),
    ((1, 1, 1, 2**40), "width must be at most 2147483647"),
    ((2**70, 1, 1, 1), "inputs must be at most 2147483647"),
    ((1, 1, -2**70, 1), "the number of hidden layers must not be negative"),
])
def test_refused_shapes(shape, message):
    with pytest.raises(ValueError) as error:
        talvo.Network(*shape)
    assert str(error.value) == message


@pytest.mark.parametrize("shape,message", [
    ((2.0, 1, 1, 1), "inputs must be an int, not float"),
    ((2, 1, True, 1), "hidden_layers must be an int, not bool"),
    ((2, 1, 1, "3"), "width must be an int, not str"),
])
def test_sizes_of_another_type_are_a_short_type_error(shape, message):
    with pytest.raises(TypeError) as error:
        talvo.Network(*shape)
    assert str(error.value) == message


def test_a_fresh_process_draws_what_talvo_new_draws(tmp_path):
    # Both start the model's generator from its first draw, so the same
    # shapes made in the same order have the same weights.
    for i, shape in enumerate([(2, 1, 1, 3), (5, 3, 0, 4)]):
        new_network(tmp_path / f"{i}.net", *shape)
    script = ("import talvo, numpy as np\n"
              "for shape in [(2, 1, 1, 3), (5, 3, 0, 4)]:\n"
              "    np.save(f'{shape[0]}.npy', talvo.Network(*shape).weights)\n")
    run_python(script, tmp_path)
    # talvo new draws in a fresh process each time; the script drew the
    # second network after the first, so only the first matches.
    assert_same_bits(np.load(tmp_path / "2.npy"), weights_in_file(tmp_path / "0.net"))
    assert not np.array_equal(np.load(tmp_path / "5.npy"), weights_in_file(tmp_path / "1.net"))


def test_weights_are_in_the_network_files_order(tmp_path):
    new_network(tmp_path / "a.net", 3, 2, 2, 4)
    assert_same_bits(talvo.load(tmp_path / "a.net").weights, weights_in_file(tmp_path / "a.net"))


def test_weights_are_a_read_only_copy():
    net = talvo.Network(2, 1, 1, 3)
    weights = net.weights
    with pytest.raises(ValueError, match="read-only"):
        weights[0] = 5
    changed = weights.copy()
    changed[0] = 5
    assert net.weights[0] == weights[0]
    assert net.weights is not weights


def test_assigned_weights_are_imported_bit_for_bit():
    net = talvo.Network(2, 1, 1, 3)
    rng = np.random.default_rng(3)
    values = rng.standard_normal(net.weight_count).astype(np.float32)
    values[0] = -0.0
    values[1] = np.float32(1e-45)  # subnormal
    net.weights = values
    assert_same_bits(net.weights, values)


def test_assigned_weights_are_converted_to_float32():
    net = talvo.Network(1, 1, 0, 0)
    net.weights = [0.1, 2]  # doubles and ints
    assert_same_bits(net.weights, np.array([0.1, 2], dtype=np.float32))


def test_zero_weights_give_outputs_of_one_half():
    # Every neuron's sum is 0 and Logistic(0) is exactly 0.5.
    net = talvo.Network(3, 2, 2, 4)
    net.weights = np.zeros(net.weight_count, dtype=np.float32)
    assert net.evaluate(np.array([1, -2, 3], dtype=np.float32)).tolist() == [0.5, 0.5]


@pytest.mark.parametrize("value,message", [
    (np.zeros(12), "the network has 13 weights, not 12"),
    (np.zeros(14), "the network has 13 weights, not 14"),
    (np.zeros((13, 1)), "the weights must be a 1-D array, not 2-D"),
    (np.float32(1), "the weights must be a 1-D array, not 0-D"),
])
def test_wrong_weights_are_refused_changing_nothing(value, message):
    net = talvo.Network(2, 1, 1, 3)
    before = net.weights
    with pytest.raises(ValueError) as error:
        net.weights = value
    assert str(error.value) == message
    assert_same_bits(net.weights, before)


def test_copies_share_nothing():
    net = talvo.Network(2, 1, 1, 3)
    for twin in (copy.copy(net), copy.deepcopy(net)):
        assert twin.shape == net.shape
        assert_same_bits(twin.weights, net.weights)
        twin.weights = np.zeros(net.weight_count)
        assert net.weights.any()


def public_names(owner):
    return [name for name in dir(owner) if not name.startswith("_")]


@pytest.mark.parametrize("owner", [talvo, talvo.Network, talvo.TrainingResult,
                                   talvo.NonFiniteError])
def test_everything_public_says_what_it_is(owner):
    # pybind11 puts a signature line first; a docstring says more than that.
    assert len(owner.__doc__.strip().splitlines()) >= 2, owner
    for name in public_names(owner):
        if owner is talvo.NonFiniteError and hasattr(ArithmeticError, name):
            continue
        doc = getattr(owner, name).__doc__ or ""
        described = [line for line in doc.strip().splitlines()
                     if line and not line.startswith(name + "(")]
        assert described, f"{owner.__name__}.{name} has no docstring"
