"""Talvo against NumPy and PyTorch, both sides timed in this one process on
the same weights and rows, each line the fastest of a few alternating
turns of each side. One group a run:

  peers.py evaluate   200,000 rows through logistic layers: NumPy's
                      X @ W.T - b and 1 / (1 + exp(-t)) per layer, float32
  peers.py training   one full-batch iRPROP- epoch of 10,000 rows (and of
                      FANN's mushroom and census-house data) against
                      torch.optim.Rprop on the same squared error
  peers.py cores      Talvo's iRPROP- epoch on two threads against one

Run it with the talvo module on PYTHONPATH, pinned (taskset) to one CPU for
evaluate and training and to two for cores, with OPENBLAS_NUM_THREADS=1 and
OMP_NUM_THREADS=1; scripts/bench.sh peers does all that. Each group prints a
markdown table: both times, the ratio (the peer's time over Talvo's), the
target ratio and whether it is reached, then the checks that both sides
computed the same thing. Exits 1 when a check fails.
"""
import argparse
import ctypes
import os
import sys
import time
import warnings

import numpy as np

import talvo

SHAPES = [(2, 3, 3, 2), (16, 32, 32, 4), (64, 256, 256, 10), (784, 64, 10)]
EVALUATE_TARGETS = [2.0, 2.0, 1.0, 1.0]
TRAINING_TARGETS = [3.0, 3.0, 1.0, 1.0]
DATASET_TARGET = 1.0
CORES_SHAPES = [(64, 256, 256, 10), (784, 64, 10)]
CORES_TARGET = 1.8
# iRPROP-'s first step in Talvo: the initial 0.1 grown once by 1.2, in float.
FIRST_STEP = float(np.float32(0.1) * np.float32(1.2))
EPS = float(np.finfo(np.float32).eps)
FANN_EXAMPLES = "/usr/share/doc/libfann-dev/examples/datasets"


def fastest(turns, *works):
    """The fastest of `turns` timed calls of each work, the works taking
    turns so that a busy moment of the machine falls on all alike. A work is
    a pair (prepare, timed): prepare runs untimed before each timed call; a
    timed call that returns a number has timed itself, in seconds."""
    best = [float("inf")] * len(works)
    for _ in range(turns):
        for i, (prepare, timed) in enumerate(works):
            prepare()
            start = time.perf_counter()
            own = timed()
            best[i] = min(best[i], own if own is not None else time.perf_counter() - start)
    return best


def talvo_epoch(net, x, d, threads, epochs=4):
    """The fastest epoch of a training run of `epochs` iRPROP- epochs, from
    the times of the callback after each: an epoch as a long training run
    has it, without the run's checks and copies of the arrays."""
    ends = []
    net.train(x, d, algorithm="rprop", epochs=epochs, threads=threads,
              callback=lambda *_: ends.append(time.perf_counter()))
    return min(b - a for a, b in zip(ends, ends[1:]))


def layers_of(net):
    """The network's weights as NumPy matrices W (width x inputs) and bias
    vectors b, the bias weighing a constant input of -1."""
    widths, flat, layers, at = net.layers, net.weights, [], 0
    for n, m in zip(widths[:-1], widths[1:]):
        block = flat[at:at + m * (n + 1)].reshape(m, n + 1)
        layers.append((np.ascontiguousarray(block[:, :n]), np.ascontiguousarray(block[:, n])))
        at += m * (n + 1)
    return layers


def blas_report():
    """Which BLAS NumPy runs, from the libraries this process has loaded,
    and OpenBLAS's own word on its kernel and build."""
    np.ones((64, 64), np.float32) @ np.ones((64, 64), np.float32)
    with open("/proc/self/maps") as maps:
        loaded = sorted({line.split()[-1] for line in maps if "blas" in line.lower()})
    for path in loaded:
        try:
            lib = ctypes.CDLL(path)
            lib.openblas_get_corename.restype = ctypes.c_char_p
            lib.openblas_get_config.restype = ctypes.c_char_p
            return True, (f"NumPy {np.__version__} runs OpenBLAS ({path}): "
                          f"{lib.openblas_get_config().decode()}, kernel "
                          f"{lib.openblas_get_corename().decode()}")
        except (OSError, AttributeError):
            continue
    return False, f"NumPy {np.__version__} runs no OpenBLAS; BLAS libraries loaded: {loaded}"


def environment_lines():
    lines = [blas_report()[1]]
    lines.append(f"CPUs this process may use: {sorted(os.sched_getaffinity(0))}; "
                 f"OPENBLAS_NUM_THREADS={os.environ.get('OPENBLAS_NUM_THREADS')}, "
                 f"OMP_NUM_THREADS={os.environ.get('OMP_NUM_THREADS')}")
    return lines


def print_table(title, peer, rows, ours="talvo"):
    """rows: (what, our seconds, the peer's seconds, target ratio)."""
    print(f"\n### {title}\n")
    print(f"| case | {ours} ms | {peer} ms | ratio ({peer} / {ours}) | target | reached |")
    print("|---|---:|---:|---:|---:|---|")
    for what, ours, theirs, target in rows:
        ratio = theirs / ours
        print(f"| {what} | {ours * 1e3:.2f} | {theirs * 1e3:.2f} | {ratio:.2f}x | "
              f"{target:.1f}x | {'yes' if ratio >= target else 'NO'} |")


def numpy_forward(layers, x):
    for w, b in layers:
        t = x @ w.T - b
        x = 1 / (1 + np.exp(-t))
    return x


def output_bound(layers, x):
    """A bound on how far a float32 evaluation of the network can be from
    the exact one, per output: a layer's sum of n products is off by at most
    n * eps * sum|w x| (any summation order) plus what the error of its
    inputs makes of it through |W|; the logistic's slope is at most 1/4, and
    its own rounding (exp, one add, one divide, of outputs below 1) adds a
    few eps. Computed in float64."""
    x = x.astype(np.float64)
    error = np.zeros_like(x)
    for w, b in layers:
        w64, b64 = w.astype(np.float64), b.astype(np.float64)
        n = w.shape[1] + 1
        scale = np.abs(x) @ np.abs(w64).T + np.abs(b64)
        t_error = n * EPS * scale + error @ np.abs(w64).T
        x = 1 / (1 + np.exp(-(x @ w64.T - b64)))
        error = 0.25 * t_error + 4 * EPS
    return error


def evaluate_group(args):
    rng = np.random.default_rng(3)
    rows, checks, failed = [], [], False
    for shape, target in zip(SHAPES, EVALUATE_TARGETS):
        net = talvo.Network(layers=list(shape))
        layers = layers_of(net)
        x = rng.uniform(-1, 1, (args.rows, shape[0])).astype(np.float32)
        out = {}
        ours, theirs = fastest(
            args.turns,
            (lambda: None, lambda: out.__setitem__("talvo", net.evaluate(x, threads=1))),
            (lambda: None, lambda: out.__setitem__("numpy", numpy_forward(layers, x))))
        name = "-".join(map(str, shape))
        rows.append((name, ours, theirs, target))
        # Both sides' errors are within the bound, so they differ by at most
        # twice it; checked on the leading rows to keep the float64 copy small.
        k = min(args.rows, 20000)
        bound = 2 * output_bound(layers, x[:k])
        difference = np.abs(out["talvo"][:k].astype(np.float64) - out["numpy"][:k])
        worst = float(np.max(difference / bound))
        ok = out["numpy"].dtype == np.float32 and worst <= 1.0
        failed |= not ok
        checks.append(f"{name}: largest |talvo - numpy| {difference.max():.3g}, "
                      f"{worst:.3g} of the rounding bound ({'ok' if ok else 'FAILED'})")
    print_table(f"Evaluation of {args.rows:,} rows, one core: Talvo against NumPy", "numpy", rows)
    print("\nOutputs agree when they differ by at most twice the forward rounding bound "
          "(n eps sum|w x| per layer, through the logistic's slope of at most 1/4):")
    for line in checks:
        print(f"- {line}")
    return failed


def random_rows(rng, shape, count):
    x = rng.uniform(-1, 1, (count, shape[0])).astype(np.float32)
    d = rng.uniform(0, 1, (count, shape[-1])).astype(np.float32)
    return x, d


def fann_rows(name):
    """A FANN data file's rows: a line of rows, inputs and outputs, then for
    each row a line of inputs and a line of desired outputs."""
    with open(os.path.join(FANN_EXAMPLES, name + ".train")) as f:
        values = f.read().split()
    count, inputs, outputs = (int(v) for v in values[:3])
    table = np.array(values[3:3 + count * (inputs + outputs)], dtype=np.float32)
    table = table.reshape(count, inputs + outputs)
    return np.ascontiguousarray(table[:, :inputs]), np.ascontiguousarray(table[:, inputs:])


def training_cases(args):
    rng = np.random.default_rng(11)
    for shape, target in zip(SHAPES, TRAINING_TARGETS):
        x, d = random_rows(rng, shape, args.rows)
        yield "-".join(map(str, shape)), list(shape), x, d, target
    for name in ("mushroom", "census-house"):
        if not os.path.exists(os.path.join(FANN_EXAMPLES, name + ".train")):
            print(f"(no {name} data in {FANN_EXAMPLES}: libfann-doc)")
            continue
        x, d = fann_rows(name)
        yield (f"{name} ({x.shape[0]} rows, {x.shape[1]}-8-{d.shape[1]})",
               [x.shape[1], 8, d.shape[1]], x, d, DATASET_TARGET)


class TorchRprop:
    """The same network in PyTorch: t = x @ W.T - b and the logistic per
    layer, the loss half the summed squared error (whose gradient is minus
    Talvo's summed slopes), one torch.optim.Rprop step an epoch."""

    def __init__(self, torch, layers):
        self.torch = torch
        self.start = [(torch.from_numpy(w.copy()), torch.from_numpy(b.copy())) for w, b in layers]
        self.params = [p.clone().requires_grad_(True) for pair in self.start for p in pair]

    def reset(self):
        with self.torch.no_grad():
            for p, s in zip(self.params, (p for pair in self.start for p in pair)):
                p.copy_(s)
        self.optimizer = self.torch.optim.Rprop(self.params, lr=FIRST_STEP, etas=(0.5, 1.2),
                                                step_sizes=(0, 50))

    def epoch(self, x, d):
        self.optimizer.zero_grad()
        y = x
        for i in range(0, len(self.params), 2):
            y = self.torch.sigmoid(y @ self.params[i].T - self.params[i + 1])
        loss = 0.5 * ((d - y) ** 2).sum()
        loss.backward()
        self.optimizer.step()

    def weights(self):
        """The weights in Talvo's order."""
        parts = []
        for i in range(0, len(self.params), 2):
            w, b = self.params[i].detach().numpy(), self.params[i + 1].detach().numpy()
            parts.append(np.concatenate([w, b[:, None]], axis=1).ravel())
        return np.concatenate(parts)


def gradient_scale(layers, x, d):
    """Per weight, in Talvo's order: the float64 gradient of half the summed
    squared error, and the sum over rows of |delta| |input| it is made of."""
    x = x.astype(np.float64)
    ys = [x]
    for w, b in layers:
        ys.append(1 / (1 + np.exp(-(ys[-1] @ w.astype(np.float64).T - b))))
    delta = (ys[-1] - d) * ys[-1] * (1 - ys[-1])
    grads, scales = [], []
    for i in range(len(layers) - 1, -1, -1):
        inputs = np.concatenate([ys[i], -np.ones((x.shape[0], 1))], axis=1)
        grads.append((delta.T @ inputs).ravel())
        scales.append((np.abs(delta).T @ np.abs(inputs)).ravel())
        if i:
            delta = (delta @ layers[i][0].astype(np.float64)) * ys[i] * (1 - ys[i])
    return np.concatenate(grads[::-1]), np.concatenate(scales[::-1])


def compare_steps(start, ours, theirs, layers, x, d):
    """Both sides' iRPROP- step from the same weights: each weight moves by
    +-FIRST_STEP or not at all, so the two agree bit for bit but where the
    slope's sign differs. A sign may differ only where the float64 slope is
    within (rows + fan-in) * eps of the sum of |delta| |input| it is made of,
    a slope within rounding of 0."""
    grad, scale = gradient_scale(layers, x, d)
    differ = ours != theirs
    fan_in = np.concatenate([np.full(w.size + b.size, w.shape[1] + 1) for w, b in layers])
    near_zero = np.abs(grad) <= (x.shape[0] + fan_in) * EPS * scale
    moved = np.abs(ours - start)
    sizes_ok = np.all((moved == 0) | (np.abs(moved - FIRST_STEP) <= 4 * EPS * (np.abs(start) + 1)))
    unexplained = int(np.sum(differ & ~near_zero))
    return (unexplained == 0 and sizes_ok), int(np.sum(differ)), unexplained


def training_group(args):
    import torch
    torch.set_num_threads(1)
    rows, checks, failed = [], [], False
    for name, widths, x, d, target in training_cases(args):
        net = talvo.Network(layers=widths)
        start = net.weights.copy()
        layers = layers_of(net)
        peer = TorchRprop(torch, layers)
        tx, td = torch.from_numpy(x), torch.from_numpy(d)

        def ours_reset():
            net.weights = start

        ours, theirs = fastest(
            args.turns,
            (ours_reset, lambda: talvo_epoch(net, x, d, threads=1)),
            (peer.reset, lambda: peer.epoch(tx, td)))
        rows.append((name, ours, theirs, target))
        ours_reset()
        net.train(x, d, algorithm="rprop", epochs=1, threads=1)
        ok, differ, unexplained = compare_steps(start, net.weights, peer.weights(), layers, x, d)
        failed |= not ok
        checks.append(f"{name}: {differ} of {start.size} weights moved differently, "
                      f"{unexplained} of them with a slope not within rounding of 0 "
                      f"({'ok' if ok else 'FAILED'})")
    print_table("One full-batch iRPROP- epoch, one core: Talvo against torch.optim.Rprop",
                "torch", rows)
    print(f"\nPyTorch {torch.__version__}, {torch.get_num_threads()} thread.")
    print(f"\ntorch.optim.Rprop(lr={FIRST_STEP:.9g}, etas=(0.5, 1.2), step_sizes=(0, 50)) takes "
          "Talvo's first step: Talvo grows its initial step 0.1 by 1.2 whenever the product of "
          "the previous and the new slope is >= 0, so in the first epoch too, while Rprop keeps "
          "its step when the product is 0 (the first epoch, and the epoch after a sign change, "
          "whose slope both zero). One epoch from the start is the same update.")
    print("Same update: weights after the epoch compared bit for bit; a weight may move "
          "otherwise only where its float64 slope is within (rows + fan-in) eps of "
          "sum|delta input|:")
    for line in checks:
        print(f"- {line}")
    return failed


def cores_group(args):
    both = sorted(os.sched_getaffinity(0))
    if len(both) < 2:
        print("cores: this process may use one CPU; run it on two (taskset -c A,B)")
        return True
    both, one = set(both[:2]), {both[0]}
    rng = np.random.default_rng(11)
    rows = []
    for shape in CORES_SHAPES:
        x, d = random_rows(rng, shape, args.rows)
        net = talvo.Network(layers=list(shape))
        start = net.weights.copy()
        results = {}

        def reset():
            net.weights = start

        def on(cpus, threads):
            def train():
                os.sched_setaffinity(0, cpus)
                seconds = talvo_epoch(net, x, d, threads)
                os.sched_setaffinity(0, both)
                results[threads] = net.weights.copy()
                return seconds
            return train

        # The library's threads start on the first two-thread epoch, here,
        # while the calling thread may use both CPUs, and keep that mask.
        on(both, 2)()
        two, single = fastest(args.turns, (reset, on(both, 2)), (reset, on(one, 1)))
        rows.append(("-".join(map(str, shape)), two, single, CORES_TARGET))
        assert np.array_equal(results[1], results[2]), "the thread count changed the weights"
    print_table(f"iRPROP- epoch of {args.rows:,} rows: 2 threads on 2 cores against 1 on 1",
                "1 thread", rows, ours="2 threads")
    return False


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("group", choices=["evaluate", "training", "cores"])
    parser.add_argument("--rows", type=int, help="rows (default 200,000 to evaluate, "
                        "10,000 to train)")
    parser.add_argument("--turns", type=int, default=5, help="timed turns of each side")
    args = parser.parse_args()
    if args.rows is None:
        args.rows = 200000 if args.group == "evaluate" else 10000
    warnings.simplefilter("ignore", UserWarning)
    for line in environment_lines():
        print(line)
    group = {"evaluate": evaluate_group, "training": training_group, "cores": cores_group}
    return 1 if group[args.group](args) else 0


if __name__ == "__main__":
    sys.exit(main())
