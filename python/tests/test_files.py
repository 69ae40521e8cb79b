"""talvo.load, Network.save, talvo.read_data and talvo.write_data: the talvo
program's files, paths of every kind, and the errors a user gets."""
import errno
import os
import pathlib
import shutil
import stat
import subprocess
import sys
import tempfile
import threading

import numpy as np
import pytest

import talvo
from conftest import (assert_same_bits, needs_layered_program, new_network, random_rows, run_talvo,
                      write_csv, write_fann)
from reference import forward


class PathLike:
    """An os.PathLike that is not a pathlib path."""

    def __init__(self, path):
        self.path = path

    def __fspath__(self):
        return str(self.path)


PATH_KINDS = {"str": str, "pathlib": pathlib.Path, "bytes": os.fsencode, "PathLike": PathLike}


@needs_layered_program
@pytest.mark.parametrize("kind", PATH_KINDS)
def test_a_saved_network_is_the_programs_file_byte_for_byte(tmp_path, kind):
    # The program saves what it loaded, untrained, with talvo train --epochs 0.
    as_path = PATH_KINDS[kind]
    new_network(tmp_path / "a.net", 3, 2, 2, 4)
    write_fann(tmp_path / "rows.data", *random_rows(1, 3, 3, 2))
    run_talvo("train", tmp_path / "a.net", tmp_path / "rows.data", "--epochs", 0, "-o",
              tmp_path / "program.net", "--quiet")
    talvo.load(as_path(tmp_path / "a.net")).save(as_path(tmp_path / "b.net"))
    assert (tmp_path / "b.net").read_bytes() == (tmp_path / "program.net").read_bytes()


def test_saving_replaces_a_file_and_leaves_nothing_else(tmp_path):
    (tmp_path / "a.net").write_text("an old file\n")
    net = talvo.Network(2, 1, 1, 3)
    net.save(tmp_path / "a.net")
    assert_same_bits(talvo.load(tmp_path / "a.net").weights, net.weights)
    assert os.listdir(tmp_path) == ["a.net"]


def test_a_path_that_is_no_path_is_a_type_error():
    with pytest.raises(TypeError):
        talvo.load(3)


def test_fann_data_reads_with_the_files_counts(tmp_path):
    inputs, desired = random_rows(5, 7, 3, 2)
    write_fann(tmp_path / "rows.data", inputs, desired)
    for counts in ({}, dict(inputs=3, outputs=2), dict(inputs=3)):
        got_inputs, got_desired = talvo.read_data(tmp_path / "rows.data", **counts)
        assert got_inputs.dtype == got_desired.dtype == np.float32
        assert_same_bits(got_inputs, inputs)
        assert_same_bits(got_desired, desired)


def test_csv_data_reads_with_the_callers_counts(tmp_path):
    inputs, desired = random_rows(6, 5, 2, 1)
    write_csv(tmp_path / "rows.csv", np.hstack([inputs, desired]))
    got_inputs, got_desired = talvo.read_data(tmp_path / "rows.csv", inputs=2, outputs=1)
    assert_same_bits(got_inputs, inputs)
    assert_same_bits(got_desired, desired)
    got_inputs, got_desired = talvo.read_data(tmp_path / "rows.csv", inputs=3, outputs=0)
    assert_same_bits(got_inputs, np.hstack([inputs, desired]))
    assert got_desired.shape == (5, 0)


def test_no_rows_read_as_empty_arrays(tmp_path):
    (tmp_path / "none.data").write_text("0 2 1\n")
    inputs, desired = talvo.read_data(tmp_path / "none.data")
    assert inputs.shape == (0, 2) and desired.shape == (0, 1)


@pytest.mark.parametrize("name,first_line", [("rows.data", "4 3 2"), ("rows.csv", None)])
def test_written_data_reads_back_bit_for_bit(tmp_path, name, first_line):
    inputs, desired = random_rows(7, 4, 3, 2)
    inputs[0, 0] = -0.0
    talvo.write_data(tmp_path / name, inputs, desired)
    counts = dict(inputs=3, outputs=2)
    got_inputs, got_desired = talvo.read_data(tmp_path / name, **counts)
    assert_same_bits(got_inputs, inputs)
    assert_same_bits(got_desired, desired)
    # The format is the name's: FANN's begins with its counts and gives a
    # line to each row's inputs and to its outputs, CSV's a line of 5 fields
    # to each row.
    lines = (tmp_path / name).read_text().splitlines()
    if first_line:
        assert lines[0] == first_line and len(lines) == 9
    else:
        assert [len(line.split(",")) for line in lines] == [5] * 4


@needs_layered_program
def test_the_program_trains_on_written_data(tmp_path):
    inputs, desired = random_rows(2, 20, 2, 1)
    new_network(tmp_path / "net", 2, 1, 1, 3)
    talvo.write_data(tmp_path / "rows.csv", inputs.tolist(), desired.astype(np.float64))
    run_talvo("train", tmp_path / "net", tmp_path / "rows.csv", "-o", tmp_path / "out",
              "--epochs", "10", "--quiet")
    net = talvo.load(tmp_path / "net")
    net.train(inputs, desired, epochs=10)
    assert_same_bits(net.weights, talvo.load(tmp_path / "out").weights)


def program_message(*args):
    """The message talvo prints for a bad file, without 'talvo: '."""
    _, err = run_talvo(*args, status=2)
    return err.splitlines()[0].removeprefix("talvo: ")


def test_a_missing_file_is_file_not_found_with_the_programs_message(tmp_path):
    missing = tmp_path / "none.net"
    with pytest.raises(FileNotFoundError) as error:
        talvo.load(missing)
    assert str(error.value) == f"{missing}: cannot open: No such file or directory"
    assert str(error.value) == program_message("info", missing)
    assert error.value.errno == errno.ENOENT
    with pytest.raises(FileNotFoundError) as error:
        talvo.read_data(tmp_path / "none.data")
    assert error.value.errno == errno.ENOENT


def test_a_directory_is_is_a_directory_error(tmp_path):
    with pytest.raises(IsADirectoryError) as error:
        talvo.load(tmp_path)
    assert str(error.value) == f"{tmp_path}: cannot read: Is a directory"
    assert error.value.errno == errno.EISDIR


# Malformed files: ValueError with the loader's message, as the program
# prints it for the same file (talvo info for networks, talvo train for data).
BAD_NETWORKS = {
    "empty": "",
    "not a network": "hello\n",
    "bad size": "talvo-network 1\ninputs x\n",
}


@needs_layered_program
@pytest.mark.parametrize("case", BAD_NETWORKS)
def test_a_malformed_network_is_a_value_error_naming_file_and_line(tmp_path, case):
    path = tmp_path / "bad.net"
    path.write_text(BAD_NETWORKS[case])
    with pytest.raises(ValueError) as error:
        talvo.load(path)
    assert str(error.value) == program_message("info", path)
    assert str(error.value).startswith(f"{path}:")


BAD_DATA = {
    "rows.data": ("2 2 1\n0 0\n0\n0 x\n1\n", {}),
    "counts.data": ("1 2 1\n0 0\n0\n", dict(inputs=3)),
    "rows.csv": ("0,0,0\n0,1\n", dict(inputs=2, outputs=1)),
}


@pytest.mark.parametrize("name", BAD_DATA)
def test_malformed_data_is_a_value_error_naming_file_and_line(tmp_path, name):
    text, counts = BAD_DATA[name]
    path = tmp_path / name
    path.write_text(text)
    with pytest.raises(ValueError) as error:
        talvo.read_data(path, **counts)
    # The program reads data by a network's counts: 2 inputs, 1 output, or
    # 3 inputs for the case that asks for 3.
    new_network(tmp_path / "net", counts.get("inputs", 2), 1, 1, 2)
    assert str(error.value) == program_message("train", tmp_path / "net", path)
    assert str(error.value).startswith(f"{path}:")


NO_COUNTS = ": CSV rows are split into inputs and outputs by the inputs= and outputs= counts, " \
            "and both must be given"


@pytest.mark.parametrize("counts,message", [
    ({}, NO_COUNTS),
    (dict(inputs=2), NO_COUNTS),
    (dict(inputs=-1, outputs=1), "inputs must not be negative"),
    (dict(inputs=1, outputs=-1), "outputs must not be negative"),
])
def test_data_counts_that_cannot_split_rows_are_refused(tmp_path, counts, message):
    (tmp_path / "rows.csv").write_text("0,0,0\n")
    with pytest.raises(ValueError) as error:
        talvo.read_data(tmp_path / "rows.csv", **counts)
    expected = str(tmp_path / "rows.csv") + message if message == NO_COUNTS else message
    assert str(error.value) == expected


def test_an_unsavable_network_leaves_the_old_file(tmp_path):
    (tmp_path / "a.net").write_text("an old file\n")
    net = talvo.Network(2, 1, 0, 0)
    net.weights = [0, np.inf, 0]
    with pytest.raises(ValueError) as error:
        net.save(tmp_path / "a.net")
    assert str(error.value) == (f"{tmp_path / 'a.net'}: cannot save the network: weight 1 of "
                                "neuron 0 of layer 0 is not finite")
    assert (tmp_path / "a.net").read_text() == "an old file\n"
    assert os.listdir(tmp_path) == ["a.net"]


def test_unsavable_data_writes_nothing(tmp_path):
    with pytest.raises(ValueError) as error:
        talvo.write_data(tmp_path / "a.csv", [[np.nan]], [[0]])
    assert str(error.value) == (f"{tmp_path / 'a.csv'}: cannot save the data: input 1 of row 1 "
                                "is not finite")
    assert os.listdir(tmp_path) == []


def test_writing_into_a_missing_directory_is_file_not_found(tmp_path):
    path = tmp_path / "no" / "a.net"
    for write in (lambda: talvo.Network(1, 1, 0, 0).save(path),
                  lambda: talvo.write_data(path, [[0]], [[0]])):
        with pytest.raises(FileNotFoundError) as error:
            write()
        assert str(error.value) == (f"{path}: cannot create a temporary file beside it: "
                                    "No such file or directory")
    assert os.listdir(tmp_path) == []


def test_written_data_must_be_rows(tmp_path):
    with pytest.raises(ValueError) as error:
        talvo.write_data(tmp_path / "a.data", np.zeros(3), np.zeros((3, 1)))
    assert str(error.value) == "inputs must be a 2-D array of rows, not 1-D"
    assert os.listdir(tmp_path) == []


NUL_PATH_CALLS = {
    "load": lambda path: talvo.load(path),
    "save": lambda path: talvo.Network(2, 1, 1, 3).save(path),
    "read_data": lambda path: talvo.read_data(path, inputs=1, outputs=1),
    "write_data": lambda path: talvo.write_data(path, np.zeros((1, 1)), np.zeros((1, 1))),
}


@pytest.mark.parametrize("call", NUL_PATH_CALLS)
@pytest.mark.parametrize("kind", ["str", "bytes"])
def test_a_path_with_a_nul_byte_is_a_value_error_as_for_open(tmp_path, call, kind):
    # What the system would see is the path up to the NUL: a.net, which
    # must be neither read nor written.
    (tmp_path / "a.net").write_text("an old file\n")
    path = str(tmp_path / "a.net") + "\0.txt"
    path = os.fsencode(path) if kind == "bytes" else path
    with pytest.raises(ValueError, match="embedded null byte") as raised:
        open(path)
    with pytest.raises(ValueError, match=str(raised.value)):
        NUL_PATH_CALLS[call](path)
    assert (tmp_path / "a.net").read_text() == "an old file\n"
    assert os.listdir(tmp_path) == ["a.net"]


def test_saving_through_a_link_replaces_its_file_and_keeps_the_link(tmp_path):
    (tmp_path / "real.net").write_text("an old file\n")
    os.chmod(tmp_path / "real.net", 0o640)
    os.symlink("real.net", tmp_path / "link.net")
    net = talvo.Network(2, 1, 1, 3)
    net.save(tmp_path / "link.net")
    assert os.readlink(tmp_path / "link.net") == "real.net"
    assert_same_bits(talvo.load(tmp_path / "real.net").weights, net.weights)
    assert os.stat(tmp_path / "real.net").st_mode & 0o7777 == 0o640
    assert sorted(os.listdir(tmp_path)) == ["link.net", "real.net"]


def test_saving_to_a_fifo_writes_into_it(tmp_path):
    os.mkfifo(tmp_path / "pipe")
    net = talvo.Network(2, 1, 1, 3)
    # The save blocks until a reader opens the FIFO: read it from a thread.
    received = []
    reader = threading.Thread(target=lambda: received.append((tmp_path / "pipe").read_bytes()))
    reader.start()
    net.save(tmp_path / "pipe")
    reader.join()
    net.save(tmp_path / "copy.net")
    assert received == [(tmp_path / "copy.net").read_bytes()]
    assert stat.S_ISFIFO(os.lstat(tmp_path / "pipe").st_mode)


def reachable_dir(mode):
    """A fresh directory of `mode` that every user may reach (pytest's own
    are under a directory private to root), removed afterwards."""
    path = pathlib.Path(tempfile.mkdtemp(prefix="talvo-files-test-"))
    os.chmod(path, mode)
    return path


@pytest.fixture
def shared_dir():
    """A directory that every user may write into."""
    path = reachable_dir(0o777)
    yield path
    shutil.rmtree(path)


@pytest.fixture
def reachable_module():
    """A directory holding a copy of the module (which links no library of
    the build) that every user may import: the build may lie under a
    directory private to root."""
    path = reachable_dir(0o755)
    shutil.copy(talvo.__file__, path)
    yield path
    shutil.rmtree(path)


@pytest.mark.skipif(os.geteuid() != 0, reason="needs root to change user")
@pytest.mark.skipif(not os.stat("/").st_mode & stat.S_IXOTH,
                    reason="needs a root directory that other users may search, to run a "
                           "program as another user (a chroot in a private directory has none)")
def test_a_file_the_user_may_not_write_is_a_permission_error(shared_dir, reachable_module):
    # As user 65534 (setpriv), in a directory that user may write into, a
    # file of root's mode 0644 cannot be written: refused, not replaced.
    (shared_dir / "a.net").write_text("an old file\n")
    os.chmod(shared_dir / "a.net", 0o644)
    script = ("import talvo\n"
              "try:\n"
              f"    talvo.Network(2, 1, 1, 3).save({str(shared_dir / 'a.net')!r})\n"
              "except PermissionError as e:\n"
              "    print(e.errno, e)\n")
    done = subprocess.run(["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                           sys.executable, "-c", script],
                          capture_output=True, text=True,
                          env=dict(os.environ, PYTHONPATH=str(reachable_module)))
    assert done.returncode == 0, done.stderr
    message = f"{shared_dir / 'a.net'}: cannot write: Permission denied"
    assert done.stdout == f"{errno.EACCES} {message}\n"
    assert (shared_dir / "a.net").read_text() == "an old file\n"
    assert os.stat(shared_dir / "a.net").st_uid == 0
    assert os.listdir(shared_dir) == ["a.net"]


# Networks of the layer form, saved and loaded again.
LAYERED = {
    "tanh, linear": dict(layers=[2, 5, 3, 1], hidden_activation="tanh", output_activation="linear",
                         seed=1),
    "relu, softmax": dict(layers=[4, 6, 3], hidden_activation="relu", output_activation="softmax",
                          seed=2),
    "no hidden layer": dict(layers=[1, 2], seed=3),
}


def layered(name, scaled):
    """The network LAYERED names, scaled to random rows when `scaled`."""
    net = talvo.Network(**LAYERED[name])
    if scaled:
        x, d = random_rows(4, 10, net.layers[0], net.layers[-1])
        net.scale_to(x * 30, d * 5 + 2)
    return net


@pytest.mark.parametrize("name", LAYERED)
@pytest.mark.parametrize("scaled", [False, True], ids=["unscaled", "scaled"])
def test_a_saved_network_loads_as_it_was(tmp_path, name, scaled):
    net = layered(name, scaled)
    net.save(tmp_path / "a.net")
    assert (tmp_path / "a.net").read_text().startswith("talvo-network 2\n")
    same = talvo.load(tmp_path / "a.net")
    assert (same.layers, same.activations, same.steepness) == (
        net.layers, net.activations, net.steepness)
    assert same.scaling == net.scaling
    assert_same_bits(same.weights, net.weights)
    x = np.random.default_rng(5).uniform(-40, 40, (30, net.layers[0]))
    assert_same_bits(same.evaluate(x), net.evaluate(x))


def test_a_fann_file_loads_as_the_same_function(tmp_path):
    net = layered("tanh, linear", scaled=True)
    net.save(tmp_path / "a.fann", format="fann")
    assert (tmp_path / "a.fann").read_text().startswith("FANN_FLO_2.1\n")
    same = talvo.load(tmp_path / "a.fann")
    assert (same.layers, same.activations, same.steepness) == (
        net.layers, net.activations, net.steepness)
    # FANN's file gives every weight in full; its scaling is another affine
    # form of ours, converted back within a few roundings.
    assert_same_bits(same.weights, net.weights)
    x = np.random.default_rng(6).uniform(-40, 40, (30, 2))
    np.testing.assert_allclose(same.evaluate(x), net.evaluate(x), rtol=1e-5)


def test_a_network_fann_cannot_hold_is_refused_writing_nothing(tmp_path):
    with pytest.raises(ValueError) as error:
        layered("relu, softmax", scaled=False).save(tmp_path / "a.fann", format="fann")
    assert str(error.value).startswith(f"{tmp_path / 'a.fann'}: cannot save the network: ")
    assert os.listdir(tmp_path) == []


def test_an_unknown_format_is_refused_writing_nothing(tmp_path):
    with pytest.raises(ValueError) as error:
        talvo.Network(2, 1, 1, 3).save(tmp_path / "a.onnx", format="onnx")
    assert str(error.value) == "format must be 'talvo' or 'fann', not 'onnx'"
    assert os.listdir(tmp_path) == []


def fnv1a64(data):
    """FNV-1a of 64 bits, the checksum of talvo's network files."""
    h = 0xcbf29ce484222325
    for byte in data:
        h = ((h ^ byte) * 0x100000001b3) % 2**64
    return h


def rewritten(path, old, new):
    """Replaces `old` by `new` in a network file and gives it the checksum of
    its new text: the hex of FNV-1a of everything before the checksum line
    (model/files/README.md)."""
    text = path.read_text().replace(old, new)
    body = text[:text.index("checksum ")]
    path.write_text(body + f"checksum {fnv1a64(body.encode()):016x}\n")


def test_a_file_gives_each_layer_its_activation_and_steepness(tmp_path):
    talvo.Network(layers=[2, 3, 1], hidden_activation="tanh", seed=1).save(tmp_path / "a.net")
    rewritten(tmp_path / "a.net", "activation tanh steepness 1\nlayer 1 width 1 activation logistic "
              "steepness 1", "activation tanh steepness 0.5\nlayer 1 width 1 activation "
              "linear-piece-symmetric steepness 2")
    net = talvo.load(tmp_path / "a.net")
    assert net.activations == ("tanh", "linear-piece-symmetric")
    assert net.steepness == (0.5, 2.0)
    assert net.shape is None
    assert repr(net) == ("<talvo.Network layers=[2, 3, 1] activations=['tanh', "
                         "'linear-piece-symmetric'] steepness=[0.5, 2.0]>")
    net.weights = net.weights * 3
    x = np.random.default_rng(9).uniform(-3, 3, (200, 2))
    y = net.evaluate(x)
    np.testing.assert_allclose(y, forward(net, x), rtol=1e-5, atol=1e-6)
    # The output is clipped at both ends and between them too.
    assert (y == -1).any() and (y == 1).any() and (np.abs(y) < 1).any()


# A version 1 file, as talvo's four-size networks were written: its header,
# then each layer's weights, a neuron to a line, bias last (checksummed by
# the caller).
VERSION_1 = """talvo-network 1
inputs 2
outputs 1
hidden-layers 1
hidden-width 2
layer 0
0.5 -0.25 0.75
1.5 2 -1
layer 1
-3 0.125 0.0625
"""


def test_a_version_1_file_loads_as_the_same_function_with_its_weights(tmp_path):
    path = tmp_path / "v1.net"
    path.write_text(VERSION_1 + f"checksum {fnv1a64(VERSION_1.encode()):016x}\n")
    net = talvo.load(path)
    assert (net.layers, net.activations, net.steepness) == ((2, 2, 1), ("logistic",) * 2,
                                                           (1.0, 1.0))
    assert net.shape == (2, 1, 1, 2) and net.scaling is None
    assert net.weights.tolist() == [0.5, -0.25, 0.75, 1.5, 2, -1, -3, 0.125, 0.0625]
    x = np.random.default_rng(10).uniform(-4, 4, (50, 2))
    np.testing.assert_allclose(net.evaluate(x), forward(net, x), rtol=1e-5)
    net.save(tmp_path / "v2.net")
    assert (tmp_path / "v2.net").read_text().startswith("talvo-network 2\n")
    assert_same_bits(talvo.load(tmp_path / "v2.net").evaluate(x), net.evaluate(x))


def test_a_version_1_file_with_a_wrong_checksum_is_refused(tmp_path):
    path = tmp_path / "v1.net"
    good = fnv1a64(VERSION_1.encode())
    path.write_text(VERSION_1 + f"checksum {good ^ 1:016x}\n")
    with pytest.raises(ValueError) as error:
        talvo.load(path)
    # The checksum line is the file's eleventh.
    assert str(error.value) == (f"{path}:11: checksum mismatch: the file says {good ^ 1:016x}, "
                                f"its contents give {good:016x}")
