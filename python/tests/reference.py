"""A forward pass in double of any talvo.Network, written from the rules of the
model's header alone (talvo/network.h): the weights in their flat order, each
neuron's weights in input order with the bias weight last against an input of
-1, the activation of steepness x sum, and the scaling on either side. It
shares nothing with the model's arithmetic, so it agrees with it only to the
rounding of single precision, and the tests hold the two within a tolerance."""
import numpy as np


def _softmax(t):
    e = np.exp(t - t.max(axis=1, keepdims=True))
    return e / e.sum(axis=1, keepdims=True)


ACTIVATIONS = {
    "logistic": lambda t: 1 / (1 + np.exp(-t)),
    "tanh": np.tanh,
    "linear": lambda t: t,
    "linear-piece": lambda t: np.clip(t, 0, 1),
    "linear-piece-symmetric": lambda t: np.clip(t, -1, 1),
    "relu": lambda t: np.maximum(t, 0),
    "leaky-relu": lambda t: np.where(t < 0, 0.01 * t, t),
    "softmax": _softmax,
}


def layer_weights(net):
    """Each layer's weights as a matrix of (width, inputs + 1), bias last."""
    weights = net.weights.astype(np.float64)
    start = 0
    matrices = []
    for fan_in, width in zip(net.layers, net.layers[1:]):
        count = width * (fan_in + 1)
        matrices.append(weights[start:start + count].reshape(width, fan_in + 1))
        start += count
    assert start == net.weight_count
    return matrices


def forward(net, x):
    """The outputs of `net` for rows `x`, in double."""
    y = np.atleast_2d(np.asarray(x, dtype=np.float64))
    scaling = net.scaling
    if scaling is not None and scaling.input_scale.size:
        y = y * scaling.input_scale + scaling.input_offset
    for w, name, steepness in zip(layer_weights(net), net.activations, net.steepness):
        sums = y @ w[:, :-1].T - w[:, -1]
        y = ACTIVATIONS[name](steepness * sums)
    if scaling is not None and scaling.output_scale.size:
        y = (y - scaling.output_offset) / scaling.output_scale
    return y
