"""talvo.Scaling, Network.scaling and Network.scale_to: scaling set, read and
applied by evaluation and training, its errors, and its files."""
import copy
import math

import numpy as np
import pytest

import talvo
from conftest import assert_same_bits
from reference import forward


def linear_unit():
    """y = 2 x - 1: one linear output reading one input, the bias weight 1
    against the input -1."""
    net = talvo.Network(layers=[1, 1], output_activation="linear")
    net.weights = [2, 1]
    return net


def test_a_new_network_has_no_scaling():
    assert talvo.Network(layers=[2, 3, 1]).scaling is None
    assert talvo.Network(2, 1, 1, 3).scaling is None


def test_scaling_is_applied_on_both_sides_exactly():
    # Every value a small dyadic fraction, so each step is exact:
    # x' = 0.5 x + 3, y = 2 x' - 1 = x + 5, out = (y + 1) / 4 = x / 4 + 1.5.
    net = linear_unit()
    net.scaling = talvo.Scaling(input_scale=[0.5], input_offset=[3], output_scale=[4],
                                output_offset=[-1])
    x = np.array([[-6], [0], [1], [10]], dtype=np.float32)
    assert_same_bits(net.evaluate(x), x / 4 + np.float32(1.5))


def test_scaling_reads_back_bit_for_bit_and_none_removes_it():
    net = talvo.Network(layers=[2, 3, 2], output_activation="tanh")
    scaling = talvo.Scaling(input_scale=[0.1, -3], input_offset=[-0.0, 1e-3],
                            output_scale=np.array([2, 5], dtype=np.float64), output_offset=[0, 1])
    net.scaling = scaling
    got = net.scaling
    assert got == scaling
    assert_same_bits(got.input_scale, np.array([0.1, -3], dtype=np.float32))
    assert_same_bits(got.input_offset, np.array([-0.0, 1e-3], dtype=np.float32))
    assert_same_bits(got.output_scale, np.array([2, 5], dtype=np.float32))
    with pytest.raises(ValueError, match="read-only"):
        got.input_scale[0] = 1
    net.scaling = None
    assert net.scaling is None


def test_one_side_alone():
    net = talvo.Network(layers=[2, 1], output_activation="linear")
    net.scaling = talvo.Scaling(output_scale=[10], output_offset=[0.5])
    assert net.scaling.input_scale.shape == (0,)
    assert net.scaling.output_scale.tolist() == [10]
    assert repr(net.scaling) == "talvo.Scaling(output_scale=[10.0], output_offset=[0.5])"


# The model's words for scaling that does not fit the network, which is left
# as it was.
@pytest.mark.parametrize("arguments,message", [
    (dict(input_scale=[1, 2], input_offset=[0, 0]),
     "the input scaling has 2 scales and 2 offsets, for 1 inputs (give both or neither)"),
    (dict(input_scale=[1]),
     "the input scaling has 1 scales and 0 offsets, for 1 inputs (give both or neither)"),
    (dict(output_scale=[0], output_offset=[0]), "the output scaling's scale 1 is zero or not finite"),
    (dict(input_scale=[math.inf], input_offset=[0]),
     "the input scaling's scale 1 is zero or not finite"),
    (dict(input_scale=[1], input_offset=[math.nan]), "the input scaling's offset 1 is not finite"),
])
def test_scaling_that_does_not_fit_is_refused_changing_nothing(arguments, message):
    net = linear_unit()
    before = talvo.Scaling(input_scale=[3], input_offset=[1])
    net.scaling = before
    with pytest.raises(ValueError) as error:
        net.scaling = talvo.Scaling(**arguments)
    assert str(error.value) == message
    assert net.scaling == before


def test_scaling_of_the_wrong_type_or_shape():
    net = linear_unit()
    with pytest.raises(TypeError) as error:
        net.scaling = {"input_scale": [1], "input_offset": [0]}
    assert str(error.value) == "scaling must be a talvo.Scaling or None, not dict"
    with pytest.raises(ValueError) as error:
        talvo.Scaling(input_scale=[[1]])
    assert str(error.value) == "input_scale must be a 1-D array, not 2-D"


def test_scale_to_maps_each_column_by_the_rule():
    # Inputs to [-1, 1] by each column's least and greatest value, a constant
    # column to 0 with scale 1; desired outputs of a logistic output to
    # [0, 1]: worked out in double and rounded once to float.
    x = np.array([[-3, 2], [5, 2], [1, 2]], dtype=np.float32)
    d = np.array([[10], [30], [20]], dtype=np.float32)
    net = talvo.Network(layers=[2, 4, 1])
    assert net.scale_to(x, d) is net
    s = net.scaling
    assert_same_bits(s.input_scale, np.array([2 / 8, 1], dtype=np.float32))
    assert_same_bits(s.input_offset, np.array([-1 + 3 * 2 / 8, -2], dtype=np.float32))
    assert_same_bits(s.output_scale, np.array([1 / 20], dtype=np.float32))
    assert_same_bits(s.output_offset, np.array([-10 / 20], dtype=np.float32))


@pytest.mark.parametrize("output,scale,offset", [
    # A linear output: the mean to 0 and one (population) deviation to 1;
    # 1, 3, 5 have mean 3 and deviation sqrt(8 / 3).
    ("linear", [1 / math.sqrt(8 / 3)], [-3 / math.sqrt(8 / 3)]),
    ("tanh", [2 / 4], [-1 - 1 * 2 / 4]),  # to [-1, 1]
    ("softmax", [], []),  # softmax outputs sum to 1: left unscaled
])
def test_scale_to_follows_the_output_activation(output, scale, offset):
    net = talvo.Network(layers=[1, 3, 1 if output != "softmax" else 2], output_activation=output)
    d = np.array([[1], [3], [5]], dtype=np.float32)
    if output == "softmax":
        d = np.array([[1, 0], [0, 1], [1, 0]], dtype=np.float32)
    net.scale_to(np.array([[0], [1], [2]]), d)
    assert_same_bits(net.scaling.output_scale, np.array(scale, dtype=np.float32))
    assert_same_bits(net.scaling.output_offset, np.array(offset, dtype=np.float32))


@pytest.mark.parametrize("inputs,desired,message", [
    (np.zeros((3, 2)), np.zeros((3, 1)),
     "the data's rows have 2 inputs and 1 outputs, the network's 1 and 1"),
    (np.zeros((0, 1)), np.zeros((0, 1)), "the data has no rows to scale by"),
    ([[0], [math.nan]], [[0], [1]], "inputs[1, 0] is not finite: nan"),
    (np.zeros((2, 1)), np.zeros((3, 1)), "inputs has 2 rows and desired 3"),
])
def test_scale_to_refuses_data_that_does_not_fit(inputs, desired, message):
    net = linear_unit()
    with pytest.raises(ValueError) as error:
        net.scale_to(inputs, desired)
    assert str(error.value) == message
    assert net.scaling is None


def test_scaled_evaluation_agrees_with_a_forward_pass_in_double():
    rng = np.random.default_rng(6)
    x = rng.uniform(-50, 150, (100, 3)).astype(np.float32)
    d = rng.uniform(1000, 3000, (100, 2)).astype(np.float32)
    net = talvo.Network(layers=[3, 6, 2], hidden_activation="tanh", output_activation="linear",
                        seed=2).scale_to(x, d)
    got = net.evaluate(x)
    assert np.abs(got).max() > 100, "the outputs must be in the data's units"
    np.testing.assert_allclose(got, forward(net, x), rtol=1e-5)


def test_training_errors_are_in_the_outputs_own_units():
    # An epoch of batch training at rate 0 changes no weight: its training
    # error is the mean squared error of what evaluate gives, in the units of
    # the desired outputs (scaled into the network's, it would be some
    # (1 / 400)^2 of that).
    rng = np.random.default_rng(7)
    x = rng.uniform(-1, 1, (50, 2)).astype(np.float32)
    d = (1000 + 400 * rng.standard_normal((50, 1))).astype(np.float32)
    net = talvo.Network(layers=[2, 5, 1], hidden_activation="tanh", output_activation="linear")
    net.scale_to(x, d)
    result = net.train(x, d, algorithm="batch", rate=0, epochs=1)
    expected = np.mean((net.evaluate(x).astype(np.float64) - d) ** 2)
    assert result.training_error == pytest.approx(expected, rel=1e-5)


def test_a_scaled_regression_is_learnt():
    # Desired outputs far from any activation's range: 100 + 50 sin x.
    x = np.linspace(-math.pi, math.pi, 200, dtype=np.float32)[:, None] * 10
    d = 100 + 50 * np.sin(x / 10)
    net = talvo.Network(layers=[1, 16, 1], hidden_activation="tanh",
                        output_activation="linear").scale_to(x, d)
    net.train(x, d, epochs=2000, target_error=1.0)
    # sin's mean square of 1/2 is 1250 here: 0.1% of it.
    assert np.mean((net.evaluate(x) - d) ** 2) < 1.25


def test_scaling_is_kept_by_the_files(tmp_path):
    net = talvo.Network(layers=[2, 3, 1], output_activation="tanh", seed=4)
    net.scaling = talvo.Scaling(input_scale=[0.1, 3], input_offset=[-1, 0.25], output_scale=[7],
                                output_offset=[-2])
    net.save(tmp_path / "a.net")
    same = talvo.load(tmp_path / "a.net")
    assert same.scaling == net.scaling
    x = np.random.default_rng(8).uniform(-10, 10, (20, 2))
    assert_same_bits(same.evaluate(x), net.evaluate(x))


def test_a_copy_has_the_scaling_and_shares_nothing():
    net = linear_unit()
    net.scaling = talvo.Scaling(input_scale=[3], input_offset=[1])
    for twin in (copy.copy(net), copy.deepcopy(net)):
        assert twin.scaling == net.scaling
        assert_same_bits(twin.evaluate([[2.0]]), net.evaluate([[2.0]]))
        twin.scaling = None
        assert net.scaling.input_scale.tolist() == [3]
