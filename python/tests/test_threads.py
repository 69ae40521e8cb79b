"""Threads: evaluating on several at once, the GIL released while evaluating
and training, a network refused to other threads while it is trained, and
Ctrl-C during training.

Whether the GIL is released is seen without timing anything: with a switch
interval of many minutes, a thread waiting for the GIL gets it only when
its holder lets go of it on its own, as a call that releases it does; so a
probe thread that runs while the main thread does nothing but call the
module proves that the call released the GIL.
"""
import contextlib
import signal
import sys
import threading

import numpy as np
import pytest

import talvo
from conftest import assert_same_bits, run_python, xor_rows


@contextlib.contextmanager
def gil_switches_only_when_released():
    previous = sys.getswitchinterval()
    sys.setswitchinterval(1000.0)
    try:
        yield
    finally:
        sys.setswitchinterval(previous)


def probe_while_calling(call, probe, attempts=50):
    """Calls `call` again and again, doing nothing else that could let go of
    the GIL, until a thread that runs `probe` once has run; returns what the
    probe returned, or raises AssertionError if it never ran."""
    ready, go = threading.Event(), threading.Event()
    outcome = []

    def prober():
        ready.set()
        go.wait()  # releases the GIL; takes it back only when the caller lets go
        outcome.append(probe())

    with gil_switches_only_when_released():
        thread = threading.Thread(target=prober)
        thread.start()
        ready.wait()
        go.set()
        for _ in range(attempts):
            call()
            if outcome:
                break
        ran = bool(outcome)
    thread.join()
    assert ran, "the probe never ran: the calls held the GIL"
    return outcome[0]


def big_batch(net, rows=200_000):
    return np.random.default_rng(0).standard_normal((rows, net.layers[0])).astype(np.float32)


def test_the_gil_is_released_while_evaluating():
    net = talvo.Network(16, 4, 2, 32)
    x = big_batch(net)
    assert probe_while_calling(lambda: net.evaluate(x), lambda: "ran")


def test_the_gil_is_released_while_training():
    net = talvo.Network(16, 4, 2, 32)
    x = big_batch(net, 5000)
    d = np.zeros((5000, 4), dtype=np.float32)
    assert probe_while_calling(lambda: net.train(x, d, epochs=5), lambda: "ran")


def test_the_gil_is_released_while_saving(tmp_path):
    net = talvo.Network(64, 10, 2, 256)
    assert probe_while_calling(lambda: net.save(tmp_path / "a.net"), lambda: "ran")


def test_weights_cannot_change_while_another_thread_evaluates():
    net = talvo.Network(16, 4, 2, 32)
    x = big_batch(net)
    before = net.weights

    def change():
        try:
            net.weights = np.zeros(net.weight_count)
        except RuntimeError as error:
            return str(error)

    assert probe_while_calling(lambda: net.evaluate(x), change) == (
        "the network is being read on another thread")
    assert_same_bits(net.weights, before)


@pytest.mark.parametrize("change", [
    lambda net, x: setattr(net, "scaling", talvo.Scaling(input_scale=np.ones(16),
                                                         input_offset=np.zeros(16))),
    lambda net, x: net.scale_to(x[:10], np.zeros((10, 4))),
], ids=["assigned", "scale_to"])
def test_scaling_cannot_change_while_another_thread_evaluates(change):
    net = talvo.Network(layers=[16, 32, 4], hidden_activation="tanh")
    x = big_batch(net)

    def attempt():
        try:
            change(net, x)
        except RuntimeError as error:
            return str(error)

    assert probe_while_calling(lambda: net.evaluate(x), attempt) == (
        "the network is being read on another thread")
    assert net.scaling is None


def test_several_threads_evaluate_at_once():
    nets = [talvo.Network(8, 3, 2, 16), talvo.Network(8, 3, 1, 5)]
    batches = [big_batch(nets[0], 20_000 + 1000 * i) for i in range(6)]
    expected = [[net.evaluate(x) for x in batches] for net in nets]
    barrier = threading.Barrier(len(batches))
    got = [[None] * len(batches) for _ in nets]

    def evaluate(i):
        barrier.wait()
        for n, net in enumerate(nets):  # the first network shared by every thread
            got[n][i] = net.evaluate(batches[i])

    threads = [threading.Thread(target=evaluate, args=(i,)) for i in range(len(batches))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    for n in range(len(nets)):
        for i in range(len(batches)):
            assert_same_bits(got[n][i], expected[n][i])


def test_a_network_in_training_is_refused_to_other_threads(tmp_path):
    net = talvo.Network(2, 1, 1, 3)
    paused, resume = threading.Event(), threading.Event()

    def callback(epoch, *_):
        paused.set()
        resume.wait()  # training waits here, GIL released, for the checks below
        return False

    trainer = threading.Thread(target=lambda: net.train(*xor_rows(), callback=callback))
    trainer.start()
    paused.wait()
    refusals = {}
    for name, attempt in {
        "evaluate": lambda: net.evaluate(np.zeros(2)),
        "weights": lambda: net.weights,
        "set weights": lambda: setattr(net, "weights", np.zeros(13)),
        "train": lambda: net.train(*xor_rows()),
        "save": lambda: net.save(tmp_path / "a.net"),
    }.items():
        with pytest.raises(RuntimeError) as error:
            attempt()
        refusals[name] = str(error.value)
    sizes = (net.shape, net.weight_count)  # which training never changes
    resume.set()
    trainer.join()
    assert refusals == {
        "evaluate": "the network is being trained on another thread",
        "weights": "the network is being trained on another thread",
        "set weights": "the network is being trained",
        "train": "the network is being trained",
        "save": "the network is being trained on another thread",
    }
    assert sizes == ((2, 1, 1, 3), 13)
    net.weights = np.zeros(13)  # free again
    assert not (tmp_path / "a.net").exists()


def test_ctrl_c_stops_training_without_a_callback():
    # The interrupt's handler runs where the module lets signals in; it
    # checks that training was still under way then (the weights cannot be
    # changed), not after train returned.
    net = talvo.Network(2, 1, 1, 3)
    seen = []

    def handler(signum, frame):
        try:
            net.weights = net.weights
            seen.append("after training")
        except RuntimeError as error:
            seen.append(str(error))
        raise KeyboardInterrupt

    def interrupt_once_training():
        while True:
            try:
                net.weights
            except RuntimeError:
                break
        signal.pthread_kill(threading.main_thread().ident, signal.SIGINT)

    previous = signal.signal(signal.SIGINT, handler)
    try:
        interrupter = threading.Thread(target=interrupt_once_training)
        interrupter.start()
        with pytest.raises(KeyboardInterrupt):
            net.train(*xor_rows(), epochs=10**6)
        interrupter.join()
    finally:
        signal.signal(signal.SIGINT, previous)
    assert seen == ["the network is being trained"]


def test_evaluate_takes_a_thread_count_that_never_changes_the_bits():
    net = talvo.Network(16, 4, 2, 32)
    x = big_batch(net, 50_000)
    expected = net.evaluate(x, threads=1)
    for threads in (0, 2, 3, 64):
        assert_same_bits(net.evaluate(x, threads=threads), expected)
    with pytest.raises(ValueError, match="the thread count must not be negative"):
        net.evaluate(x, threads=-1)


def train_and_evaluate(seed):
    """A network trained and evaluated on the default thread count: its
    weights and outputs, for a child process to send back."""
    rng = np.random.default_rng(seed)
    x = rng.standard_normal((20_000, 8)).astype(np.float32)
    d = rng.uniform(size=(20_000, 2)).astype(np.float32)
    net = talvo.Network(8, 2, 1, 16)
    net.weights = np.linspace(-1, 1, net.weight_count)
    net.train(x, d, epochs=3)
    return net.weights, net.evaluate(x)


def test_forked_workers_train_and_evaluate_as_the_parent_does():
    # multiprocessing's fork start method copies a parent whose library
    # threads have run; each child must use threads of its own.
    import multiprocessing
    expected = [train_and_evaluate(seed) for seed in (1, 2)]
    with multiprocessing.get_context("fork").Pool(2) as pool:
        got = pool.map_async(train_and_evaluate, [1, 2]).get(timeout=120)
    for (weights, outputs), (want_weights, want_outputs) in zip(got, expected):
        assert_same_bits(weights, want_weights)
        assert_same_bits(outputs, want_outputs)


THREADS_STARTED = """
import os, sys
import numpy as np
import talvo
os.sched_setaffinity(0, {cpus})
net = talvo.Network(16, 4, 2, 32)
x = np.full((20_000, 16), 0.25, dtype=np.float32)
before = len(os.listdir("/proc/self/task"))
net.evaluate(x)
net.train(x, np.full((20_000, 4), 0.5, dtype=np.float32), epochs=1)
print(len(os.listdir("/proc/self/task")) - before)
"""


def threads_started_on(cpus, tmp_path):
    return int(run_python(THREADS_STARTED.format(cpus=set(cpus)), tmp_path))


def test_the_default_thread_count_follows_the_processors_allowed(tmp_path):
    # As under `taskset -c N`: allowed one processor, evaluating and training
    # rows worth every core starts no thread. (That two processors give one
    # helper, unless a cgroup's quota says otherwise, the library's own
    # tests show.)
    import os
    cpus = sorted(os.sched_getaffinity(0))
    assert threads_started_on(cpus[:1], tmp_path) == 0
