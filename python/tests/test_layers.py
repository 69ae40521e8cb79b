"""talvo.Network(layers=...): its widths and activations, the seeded draws, the
errors of its arguments, each activation's outputs, and what such networks
learn."""
import math

import numpy as np
import pytest

import talvo
from conftest import assert_same_bits, run_python
from reference import forward, layer_weights

HIDDEN = ["logistic", "tanh", "linear", "relu", "leaky-relu"]
OUTPUT = ["logistic", "tanh", "linear", "softmax"]

# Widths, activations and the weight count by hand: each neuron has a weight
# for each of its inputs and a bias weight.
FORMS = [
    ([2, 16, 8, 1], "tanh", "softmax", ("tanh", "tanh", "softmax"), 16 * 3 + 8 * 17 + 1 * 9),
    ([3, 2], "relu", "linear", ("linear",), 2 * 4),
    ([1, 4, 4, 4, 2], "leaky-relu", "tanh", ("leaky-relu",) * 3 + ("tanh",),
     4 * 2 + 4 * 5 + 4 * 5 + 2 * 5),
    ([0, 3, 1], "linear", "logistic", ("linear", "logistic"), 3 * 1 + 1 * 4),
]


@pytest.mark.parametrize("widths,hidden,output,activations,count", FORMS)
def test_layers_activations_and_weight_count(widths, hidden, output, activations, count):
    net = talvo.Network(layers=widths, hidden_activation=hidden, output_activation=output)
    assert net.layers == tuple(widths)
    assert net.activations == activations
    assert net.steepness == (1.0,) * len(activations)
    assert net.weight_count == count
    assert net.weights.shape == (count,)
    assert net.shape is None
    assert net.scaling is None


def test_the_four_size_form_has_its_layers_and_the_layer_form_its_shape():
    net = talvo.Network(2, 1, 2, 3)
    assert net.layers == (2, 3, 3, 1)
    assert net.activations == ("logistic",) * 3
    # Logistic layers, the hidden ones of one width: the four sizes hold it.
    assert talvo.Network(layers=[2, 3, 3, 1]).shape == (2, 1, 2, 3)
    assert talvo.Network(layers=[4, 2]).shape == (4, 2, 0, 0)
    assert talvo.Network(layers=[2, 3, 4, 1]).shape is None
    assert talvo.Network(layers=[2, 3, 3, 1], hidden_activation="tanh").shape is None


def test_the_defaults_are_logistic_layers_and_seed_0():
    plain = talvo.Network(layers=[3, 5, 2])
    spelled = talvo.Network(layers=[3, 5, 2], hidden_activation="logistic",
                            output_activation="logistic", seed=0)
    assert plain.activations == ("logistic", "logistic")
    assert_same_bits(plain.weights, spelled.weights)


def test_the_seed_alone_gives_the_weights(tmp_path):
    first = talvo.Network(layers=[4, 8, 2], seed=5)
    talvo.Network(3, 1, 1, 2)  # draws from the shared generator, which seeds leave alone
    again = talvo.Network(layers=[4, 8, 2], seed=5)
    assert_same_bits(again.weights, first.weights)
    assert not np.array_equal(talvo.Network(layers=[4, 8, 2], seed=6).weights, first.weights)
    assert np.abs(first.weights).max() > 0
    # A fresh process, whose shared generator is at its first draw, too.
    run_python("import numpy as np, talvo\n"
               "np.save('w.npy', talvo.Network(layers=[4, 8, 2], seed=5).weights)\n", tmp_path)
    assert_same_bits(np.load(tmp_path / "w.npy"), first.weights)


def test_numpy_integers_give_the_widths_and_the_seed():
    net = talvo.Network(layers=np.array([2, 3, 1]), seed=np.uint64(2**64 - 1))
    assert net.layers == (2, 3, 1)
    assert_same_bits(net.weights, talvo.Network(layers=(2, 3, 1), seed=2**64 - 1).weights)


def bound(fan_in, fan_out, activation):
    """The draws' bound, uniform Glorot sqrt(6 / (fan_in + fan_out)) or for the
    ReLUs uniform He sqrt(6 / fan_in), widened by a float's rounding of it."""
    fans = fan_in if activation in ("relu", "leaky-relu") else fan_in + fan_out
    return math.sqrt(6 / fans) * (1 + 2**-22)


@pytest.mark.parametrize("hidden", ["tanh", "relu"])
def test_draws_fill_their_layers_bound(hidden):
    net = talvo.Network(layers=[64, 64, 10], hidden_activation=hidden,
                        output_activation="softmax", seed=11)
    for w, fan_in, fan_out, activation in zip(layer_weights(net), net.layers, net.layers[1:],
                                              net.activations):
        a = bound(fan_in, fan_out, activation)
        assert np.abs(w).max() <= a, activation
        # Of 640 or more uniform draws, none above 0.95 a has a chance of
        # 0.95^640 < 1e-14.
        assert np.abs(w[:, :-1]).max() > 0.95 * a, activation
    # He's bound is wider than Glorot's would be: 0.306 against 0.217.
    first = np.abs(layer_weights(net)[0]).max()
    assert (first > bound(64, 64, "tanh")) == (hidden == "relu")


# What the model refuses, in its own words, and the module's range of an int.
REFUSED = [
    ([], "a network needs its number of inputs and the width of at least one layer"),
    ([3], "a network needs its number of inputs and the width of at least one layer"),
    ([2, 0, 1], "layer 0 has 0 neurons; every layer needs at least 1"),
    ([2, 4, -3], "layer 1 (the output layer) has -3 neurons; every layer needs at least 1"),
    ([-1, 2], "a network's number of inputs must not be negative"),
    ([2, 2**31], "layers[1] must be at most 2147483647"),
    ([2, -2**40], "layers[1] must be at least -2147483648"),
    # 65536 * 65537 weights in the first layer alone: past 2^31 - 1.
    ([65536, 65536, 1],
     "a network of these layers has more than 2147483647 weights, the most it may have"),
]


@pytest.mark.parametrize("widths,message", REFUSED)
def test_refused_layers(widths, message):
    with pytest.raises(ValueError) as error:
        talvo.Network(layers=widths)
    assert str(error.value) == message


HIDDEN_TEXT = "logistic, tanh, linear, relu or leaky-relu"
OUTPUT_TEXT = "logistic, tanh, linear or softmax"


@pytest.mark.parametrize("arguments,message", [
    (dict(hidden_activation="softmax"), f"hidden_activation must be {HIDDEN_TEXT}, not 'softmax'"),
    (dict(hidden_activation="Tanh"), f"hidden_activation must be {HIDDEN_TEXT}, not 'Tanh'"),
    (dict(output_activation="relu"), f"output_activation must be {OUTPUT_TEXT}, not 'relu'"),
    (dict(output_activation="stepwise"),
     f"output_activation must be {OUTPUT_TEXT}, not 'stepwise'"),
    (dict(seed=-1), "seed must be from 0 to 18446744073709551615"),
    (dict(seed=2**64), "seed must be from 0 to 18446744073709551615"),
])
def test_refused_activations_and_seeds(arguments, message):
    with pytest.raises(ValueError) as error:
        talvo.Network(layers=[2, 3, 1], **arguments)
    assert str(error.value) == message


@pytest.mark.parametrize("arguments,message", [
    (dict(layers="213"), "layers must be a sequence of ints, not str"),
    (dict(layers=3), "layers must be a sequence of ints, not int"),
    (dict(layers=[2, 1.5]), "layers[1] must be an int, not float"),
    (dict(layers=[True, 1]), "layers[0] must be an int, not bool"),
    (dict(layers=[2, 1], hidden_activation=None), "hidden_activation must be a str, not NoneType"),
    (dict(layers=[2, 1], output_activation=b"tanh"), "output_activation must be a str, not bytes"),
    (dict(layers=[2, 1], seed=1.0), "seed must be an int, not float"),
])
def test_arguments_of_another_type_are_a_short_type_error(arguments, message):
    with pytest.raises(TypeError) as error:
        talvo.Network(**arguments)
    assert str(error.value) == message


@pytest.mark.parametrize("args,kwargs", [
    ((2, 1, 1, 3), dict(seed=1)),
    ((2, 1, 1, 3), dict(hidden_activation="tanh")),
    ((), dict(layers=[2, 1], width=3)),
    (([2, 1],), {}),
    ((), {}),
])
def test_the_two_forms_do_not_mix(args, kwargs):
    # The error lists both forms, so that the user sees what to write.
    with pytest.raises(TypeError) as error:
        talvo.Network(*args, **kwargs)
    assert "hidden_layers" in str(error.value) and "layers" in str(error.value)


@pytest.mark.parametrize("make,text", [
    (lambda: talvo.Network(2, 1, 1, 3),
     "talvo.Network(inputs=2, outputs=1, hidden_layers=1, width=3)"),
    (lambda: talvo.Network(layers=[2, 3, 3, 1]),
     "talvo.Network(inputs=2, outputs=1, hidden_layers=2, width=3)"),
    (lambda: talvo.Network(layers=[2, 16, 8, 1], hidden_activation="tanh",
                           output_activation="softmax"),
     "talvo.Network(layers=[2, 16, 8, 1], hidden_activation='tanh', output_activation='softmax')"),
    (lambda: talvo.Network(layers=[3, 2], output_activation="linear"),
     "talvo.Network(layers=[3, 2], output_activation='linear')"),
])
def test_repr_is_the_call_that_makes_the_form(make, text):
    net = make()
    assert repr(net) == text
    twin = eval(text, {"talvo": talvo})
    assert (twin.layers, twin.activations) == (net.layers, net.activations)


def test_repr_of_a_scaled_network_says_so():
    net = talvo.Network(layers=[1, 1], output_activation="linear")
    net.scaling = talvo.Scaling(input_scale=[2], input_offset=[0])
    assert repr(net) == "<talvo.Network layers=[1, 1] activations=['linear'] steepness=[1.0] scaled>"


def one_neuron_each(hidden, output):
    """A network of 1 input, 1 hidden neuron and 1 output, every weight 1 and
    every bias 0: its output is output(hidden(x)), each sum exactly its input."""
    net = talvo.Network(layers=[1, 1, 1], hidden_activation=hidden, output_activation=output)
    net.weights = [1, 0, 1, 0]
    return net


X = np.array([-20, -3, -0.5, -0.0, 0, 0.25, 2, 17], dtype=np.float32)
# Each sum as the network makes it, from +0: -0 among the inputs sums to +0.
SUMS = X + np.float32(0)


# The piecewise activations are exact: a comparison, and for leaky-relu one
# float multiply, which NumPy's float32 arithmetic rounds as the model does.
@pytest.mark.parametrize("hidden,expected", [
    ("linear", SUMS),
    ("relu", np.where(SUMS < 0, np.float32(0), SUMS)),
    ("leaky-relu", np.where(SUMS < 0, np.float32(0.01) * SUMS, SUMS)),
])
def test_piecewise_activations_are_exact(hidden, expected):
    got = one_neuron_each(hidden, "linear").evaluate(X[:, None])[:, 0]
    assert_same_bits(got, expected.astype(np.float32))


# The smooth ones are the project's own exponentials, within a few units in
# the last place of float of the true function (in double): 4 ulps here.
@pytest.mark.parametrize("hidden,function", [
    ("logistic", lambda x: 1 / (1 + np.exp(-x))),
    ("tanh", np.tanh),
])
def test_smooth_activations_are_within_a_few_ulps(hidden, function):
    got = one_neuron_each(hidden, "linear").evaluate(X[:, None])[:, 0].astype(np.float64)
    expected = function(X.astype(np.float64))
    ulp = np.spacing(np.abs(expected).astype(np.float32)).astype(np.float64)
    assert np.all(np.abs(got - expected) <= 4 * ulp), (got, expected)


def test_tanh_is_odd_and_exact_at_zero():
    net = one_neuron_each("tanh", "linear")
    x = X[X != 0][:, None]
    assert_same_bits(net.evaluate(-x), -net.evaluate(x))
    assert_same_bits(net.evaluate([[0.0], [-0.0]]), np.zeros((2, 1), dtype=np.float32))


@pytest.mark.parametrize("hidden", HIDDEN)
@pytest.mark.parametrize("output", OUTPUT)
def test_every_pair_agrees_with_a_forward_pass_in_double(hidden, output):
    net = talvo.Network(layers=[3, 7, 5, 4], hidden_activation=hidden, output_activation=output,
                        seed=HIDDEN.index(hidden) * 10 + OUTPUT.index(output))
    net.weights = net.weights + np.random.default_rng(2).uniform(-0.5, 0.5, net.weight_count)
    x = np.random.default_rng(3).uniform(-3, 3, (100, 3)).astype(np.float32)
    # A few float roundings per layer, each at most 2^-24 of values below
    # ten in size: 1e-5 covers them with room, and no fault (a weight out of
    # order, a wrong activation) stays inside it.
    np.testing.assert_allclose(net.evaluate(x), forward(net, x), rtol=1e-5, atol=1e-5)


def test_softmax_outputs_sum_to_one_even_for_large_sums():
    net = talvo.Network(layers=[4, 8, 5], hidden_activation="tanh", output_activation="softmax",
                        seed=3)
    x = np.random.default_rng(4).uniform(-5, 5, (300, 4)).astype(np.float32)
    for scale in (1, 200):  # sums of hundreds: e^t alone would overflow
        net.weights = talvo.Network(layers=[4, 8, 5], seed=3).weights * scale
        y = net.evaluate(x).astype(np.float64)
        assert np.all(np.isfinite(y)) and np.all(y >= 0)
        # S rounds 4 times and each y_j = e_j / S once, each within 2^-24 of
        # its size; the errors of the e_j cancel, S being their sum.
        assert np.all(np.abs(y.sum(axis=1) - 1) <= 2 * 5 * 2**-24)
        np.testing.assert_allclose(y, forward(net, x), rtol=1e-4, atol=1e-6)


def test_a_regression_is_learnt():
    # sin over [-pi, pi]: its mean square is 1/2, so an error of 1e-3 is 500
    # times better than the best constant.
    x = np.linspace(-math.pi, math.pi, 200, dtype=np.float32)[:, None]
    net = talvo.Network(layers=[1, 16, 1], hidden_activation="tanh", output_activation="linear")
    result = net.train(x, np.sin(x), epochs=2000, target_error=1e-4)
    assert result.training_error <= 1e-4
    between = (x[:-1] + x[1:]) / 2  # points it never saw
    assert np.mean((net.evaluate(between) - np.sin(between)) ** 2) < 1e-3


def test_a_softmax_classifier_is_learnt():
    # Two overlapping-free blobs, one-hot desired outputs.
    rng = np.random.default_rng(5)
    labels = rng.integers(0, 2, 200)
    x = (rng.normal(0, 0.5, (200, 2)) + np.where(labels[:, None] == 1, 1.5, -1.5)).astype(
        np.float32)
    desired = np.eye(2, dtype=np.float32)[labels]
    net = talvo.Network(layers=[2, 4, 2], hidden_activation="relu", output_activation="softmax")
    net.train(x, desired, epochs=300)
    assert np.mean(net.evaluate(x).argmax(axis=1) == labels) >= 0.98
