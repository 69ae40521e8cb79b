"""Network.train: the talvo program's networks bit for bit, its options and
their errors, the callback, and NonFiniteError."""
import copy
import math
import re
import warnings

import numpy as np
import pytest

import talvo
from conftest import assert_same_bits, new_network, random_rows, run_talvo, write_fann, xor_rows

# Each case: the talvo train options, the same as keyword arguments, and the
# data (XOR's rows, else 60 random ones of 2 inputs and 1 output).
CASES = {
    "defaults": ([], {}, "random"),
    "incremental": (["--algorithm", "incremental", "--rate", "0.3", "--momentum", "0.5",
                     "--epochs", "40"],
                    dict(algorithm="incremental", rate=0.3, momentum=0.5, epochs=40), "random"),
    "batch shuffled on two threads": (["--algorithm", "batch", "--rate", "1.5", "--epochs", "30",
                                       "--shuffle", "--seed", "7", "--threads", "2"],
                                      dict(algorithm="batch", rate=1.5, epochs=30, shuffle=True,
                                           seed=7, threads=2), "random"),
    "rprop on one thread": (["--algorithm", "rprop", "--threads", "1", "--epochs", "80"],
                            dict(algorithm="rprop", threads=1, epochs=80), "random"),
    "target error": (["--target-error", "0.001"], dict(target_error=0.001), "xor"),
    "early stop": (["--validation", "0.25", "--patience", "3", "--epochs", "500"],
                   dict(validation=0.25, patience=3, epochs=500), "random"),
    "validation without patience": (["--validation", "0.2", "--patience", "0", "--epochs", "50"],
                                    dict(validation=0.2, patience=0, epochs=50), "random"),
    "no epochs": (["--epochs", "0"], dict(epochs=0), "random"),
}


def rows_named(name):
    return xor_rows() if name == "xor" else random_rows(9, 60, 2, 1)


def program_summary(stderr):
    """Why talvo train stopped, its epochs and its errors, from the last two
    lines of its standard error: 'REASON after N epochs' and 'training error
    E[, validation error V]'."""
    reason_line, error_line = stderr.splitlines()[-2:]
    stop, epochs = re.fullmatch(r"(.*) after (\d+) epochs?", reason_line).groups()
    errors = re.fullmatch(r"training error (\S+?)(?:, validation error (\S+))?", error_line)
    validation = float(errors[2]) if errors[2] else math.nan
    return stop, int(epochs), float(errors[1]), validation


def train_both(tmp_path, args, options, inputs, desired, shape=(2, 1, 1, 4)):
    """Trains one network file with talvo train and with Network.train; returns
    (the program's network, its summary, the module's network, its result)."""
    new_network(tmp_path / "net", *shape)
    write_fann(tmp_path / "rows.data", inputs, desired)
    _, err = run_talvo("train", tmp_path / "net", tmp_path / "rows.data", "-o",
                       tmp_path / "out", *args)
    net = talvo.load(tmp_path / "net")
    result = net.train(inputs, desired, **options)
    return talvo.load(tmp_path / "out"), program_summary(err), net, result


@pytest.mark.parametrize("case", CASES)
def test_the_programs_network_bit_for_bit(tmp_path, case):
    args, options, data = CASES[case]
    expected, summary, net, result = train_both(tmp_path, args, options, *rows_named(data))
    assert_same_bits(net.weights, expected.weights)
    stop, epochs, training_error, validation_error = summary
    assert result.stop == stop
    assert result.epochs == epochs
    # The program prints the shortest decimal that reads back to the double.
    if epochs == 0:
        assert math.isnan(result.training_error)
    else:
        assert result.training_error == training_error
    assert (result.validation_error == validation_error
            or math.isnan(result.validation_error) and math.isnan(validation_error))


def test_data_read_by_read_data_trains_as_the_program_does(tmp_path):
    inputs, desired = random_rows(4, 30, 3, 2)
    expected, _, _, _ = train_both(tmp_path, ["--epochs", "20"], dict(epochs=20), inputs, desired,
                                   shape=(3, 2, 1, 5))
    net = talvo.load(tmp_path / "net")
    net.train(*talvo.read_data(tmp_path / "rows.data"), epochs=20)
    assert_same_bits(net.weights, expected.weights)


def test_other_dtypes_are_converted():
    inputs, desired = xor_rows()
    a = talvo.Network(2, 1, 1, 3)
    b = copy.copy(a)
    a.train(inputs, desired, epochs=30)
    b.train(inputs.astype(int).tolist(), np.asfortranarray(desired, dtype=np.float64), epochs=30)
    assert_same_bits(b.weights, a.weights)


def test_the_result():
    inputs, desired = xor_rows()
    result = talvo.Network(2, 1, 1, 3).train(inputs, desired, epochs=3)
    assert (result.stop, result.epochs) == ("reached the epoch limit", 3)
    assert isinstance(result.training_error, float)
    assert math.isnan(result.validation_error)
    assert re.fullmatch(r"talvo\.TrainingResult\(stop='reached the epoch limit', epochs=3, "
                        r"training_error=[0-9.e-]+, validation_error=nan\)", repr(result))


def test_an_unknown_algorithm_is_refused_as_the_program_refuses_it(tmp_path):
    new_network(tmp_path / "net", 2, 1, 1, 3)
    write_fann(tmp_path / "xor.data", *xor_rows())
    _, err = run_talvo("train", tmp_path / "net", tmp_path / "xor.data", "--algorithm", "sgd",
                       status=2)
    net = talvo.load(tmp_path / "net")
    before = net.weights
    with pytest.raises(ValueError) as error:
        net.train(*xor_rows(), algorithm="sgd")
    assert str(error.value) == "algorithm: 'sgd' is not incremental, batch or rprop"
    assert str(error.value) in err
    assert_same_bits(net.weights, before)


# Each option out of range, with the talvo program's arguments for the
# same value: Python raises the program's message, the option named by its
# keyword instead of --NAME, and changes nothing.
@pytest.mark.parametrize("options,args,error", [
    (dict(rate=math.inf), ["--rate", "inf"], ValueError),
    (dict(rate=-0.5), ["--rate", "-0.5"], ValueError),
    (dict(momentum=math.nan), ["--momentum", "nan"], ValueError),
    (dict(epochs=-1), ["--epochs", "-1"], ValueError),
    (dict(epochs=2**70), ["--epochs", str(2**70)], OverflowError),
    (dict(target_error=-0.5), ["--target-error", "-0.5"], ValueError),
    (dict(target_error=math.nan), ["--target-error", "nan"], ValueError),
    (dict(validation=1.0), ["--validation", "1"], ValueError),
    (dict(validation=-0.1), ["--validation", "-0.1"], ValueError),
    (dict(patience=-1), ["--patience", "-1"], ValueError),
    (dict(seed=-1), ["--seed", "-1"], ValueError),
    (dict(seed=2**64), ["--seed", str(2**64)], OverflowError),
    (dict(threads=-2), ["--threads", "-2"], ValueError),
])
def test_options_out_of_range_get_the_programs_message(tmp_path, options, args, error):
    new_network(tmp_path / "net", 2, 1, 1, 3)
    write_fann(tmp_path / "xor.data", *xor_rows())
    _, err = run_talvo("train", tmp_path / "net", tmp_path / "xor.data", *args, status=2)
    program = err.splitlines()[0].removeprefix("talvo: " + args[0] + ": ")
    net = talvo.load(tmp_path / "net")
    before = net.weights
    with pytest.raises(error) as raised:
        net.train(*xor_rows(), **options)
    (keyword,) = options
    assert str(raised.value) == keyword + ": " + program
    assert_same_bits(net.weights, before)


@pytest.mark.parametrize("options,message", [
    (dict(lr=0.1), "train() got an unexpected keyword argument 'lr'"),
    (dict(epochs=1.5), "epochs must be an int, not float"),
    (dict(algorithm=2), "algorithm must be a str, not int"),
    (dict(shuffle="yes"), "shuffle must be a bool, not str"),
    (dict(rate="fast"), "rate must be a number, not str"),
])
def test_an_unknown_keyword_or_a_wrong_type_is_a_short_type_error(options, message):
    with pytest.raises(TypeError) as raised:
        talvo.Network(2, 1, 1, 3).train(np.zeros((4, 2)), np.zeros((4, 1)), **options)
    assert str(raised.value) == message


def test_options_by_position_follow_the_documented_order():
    inputs, desired = xor_rows()
    a = talvo.Network(2, 1, 1, 3)
    b = copy.deepcopy(a)
    a.train(inputs, desired, "batch", 0.5, 0.0, 7)
    b.train(inputs, desired, algorithm="batch", rate=0.5, epochs=7)
    assert_same_bits(a.weights, b.weights)
    with pytest.raises(TypeError, match="multiple values for argument 'rate'"):
        a.train(inputs, desired, "batch", 0.5, rate=0.5)


def test_a_flag_takes_an_int_as_a_truth_value():
    inputs, desired = random_rows(3, 40, 2, 1)
    start = talvo.Network(2, 1, 1, 3)
    weights = []
    for shuffle in [True, 1, np.bool_(True), False, 0]:
        net = copy.deepcopy(start)
        net.train(inputs, desired, algorithm="incremental", shuffle=shuffle, seed=4, epochs=3)
        weights.append(net.weights)
    assert_same_bits(weights[1], weights[0])
    assert_same_bits(weights[2], weights[0])
    assert_same_bits(weights[4], weights[3])
    assert weights[3].tobytes() != weights[0].tobytes(), "shuffling changes incremental training"


def test_a_validation_share_that_holds_out_no_row_is_refused(tmp_path):
    new_network(tmp_path / "net", 2, 1, 1, 3)
    write_fann(tmp_path / "xor.data", *xor_rows())
    _, err = run_talvo("train", tmp_path / "net", tmp_path / "xor.data", "--validation", "0.2",
                       status=2)
    # floor(4 rows x 0.2) = 0 rows held out.
    message = "the validation share 0.2 holds out no row: 4 rows times 0.2, rounded down, is 0"
    assert err == "talvo: " + str(tmp_path / "xor.data") + ": " + message + "\n"
    with pytest.raises(ValueError) as raised:
        talvo.load(tmp_path / "net").train(*xor_rows(), validation=0.2)
    assert str(raised.value) == message


@pytest.mark.parametrize("inputs,desired,message", [
    (np.zeros((4, 3)), np.zeros((4, 1)),
     "the data has 3 inputs and 1 outputs; the network has 2 and 1"),
    (np.zeros((4, 2)), np.zeros((3, 1)), "inputs has 4 rows and desired 3"),
    (np.zeros(2), np.zeros((1, 1)), "inputs must be a 2-D array of rows, not 1-D"),
    (np.zeros((4, 2)), np.zeros(4), "desired must be a 2-D array of rows, not 1-D"),
    (np.zeros((0, 2)), np.zeros((0, 1)), "the data has no rows to train on"),
])
def test_rows_that_do_not_fit_are_refused(inputs, desired, message):
    with pytest.raises(ValueError) as error:
        talvo.Network(2, 1, 1, 3).train(inputs, desired)
    assert str(error.value) == message


# The case of the talvo program's own test of it, worked out by hand there:
# with every weight 0 the network's output is 0.5; row (100, 0) -> 1 gives
# weight 0 a slope of 12.5, which the rate 3e38 takes past the largest float,
# after the row (incremental) or at the end of the epoch (batch).
OVERFLOW_ROWS = (np.array([[0, 0], [100, 0]], dtype=np.float32),
                 np.array([[0.5], [1]], dtype=np.float32))


def program_non_finite_message(tmp_path, *args):
    """talvo train's two lines about a non-finite stop, without 'talvo: ',
    joined as NonFiniteError's message joins them."""
    _, err = run_talvo("train", tmp_path / "net", tmp_path / "rows.data", "-o", tmp_path / "out",
                       "--quiet", *args, status=1)
    lines = [line.removeprefix("talvo: ") for line in err.splitlines()]
    return "; ".join(lines[:2])


@pytest.mark.parametrize("algorithm,origin", [
    ("incremental", (1, 1, 0, 0, 0, "weight")),
    ("batch", (1, -1, 0, 0, 0, "weight")),
])
def test_an_overflow_raises_the_programs_message(tmp_path, zero_network, algorithm, origin):
    zero_network.save(tmp_path / "net")
    write_fann(tmp_path / "rows.data", *OVERFLOW_ROWS)
    expected = program_non_finite_message(tmp_path, "--algorithm", algorithm, "--rate", "3e38")
    with pytest.raises(talvo.NonFiniteError) as error:
        zero_network.train(*OVERFLOW_ROWS, algorithm=algorithm, rate=3e38)
    assert str(error.value) == expected
    assert isinstance(error.value, ArithmeticError)
    e = error.value
    assert (e.epoch, e.row, e.layer, e.neuron, e.weight, e.quantity) == origin
    # No epoch ended finite: the weights are those before training.
    assert zero_network.weights.tolist() == [0, 0, 0]


def test_a_weight_that_is_not_finite_before_training(zero_network):
    zero_network.weights = [0, math.nan, 0]
    with pytest.raises(talvo.NonFiniteError) as error:
        zero_network.train(*OVERFLOW_ROWS)
    assert str(error.value) == (
        "stopped: a value became NaN or infinite; it began with the weight in epoch 0, row -1, "
        "layer 0, neuron 0, weight 1 (the network held it before training)")
    assert error.value.epoch == 0


def test_the_weights_of_the_last_finite_epoch_are_kept(tmp_path):
    # A momentum above 1 makes incremental changes grow geometrically until
    # a weight overflows after some epochs (the model's test of the same).
    inputs, desired = random_rows(8, 12, 3, 2)
    options = dict(algorithm="incremental", momentum=5.0, epochs=100)
    new_network(tmp_path / "net", 3, 2, 1, 4)
    net = talvo.load(tmp_path / "net")
    with pytest.raises(talvo.NonFiniteError) as error:
        net.train(inputs, desired, **options)
    finite_epochs = error.value.epoch - 1
    assert finite_epochs >= 1, "the case must complete an epoch first"
    write_fann(tmp_path / "rows.data", inputs, desired)
    run_talvo("train", tmp_path / "net", tmp_path / "rows.data", "-o", tmp_path / "out",
              "--algorithm", "incremental", "--momentum", "5", "--epochs", finite_epochs)
    assert_same_bits(net.weights, talvo.load(tmp_path / "out").weights)


def test_a_callback_returning_false_stops_at_that_epoch(tmp_path):
    inputs, desired = random_rows(9, 60, 2, 1)
    expected, (_, _, training_error, _), _, _ = train_both(
        tmp_path, ["--epochs", "5"], dict(epochs=5), inputs, desired)
    net = talvo.load(tmp_path / "net")
    seen = []

    def callback(epoch, training, validation):
        seen.append((epoch, training, validation))
        return epoch < 5

    result = net.train(inputs, desired, epochs=100, callback=callback)
    assert (result.stop, result.epochs) == ("stopped on request", 5)
    assert [epoch for epoch, _, _ in seen] == [1, 2, 3, 4, 5]
    assert seen[-1][1] == training_error == result.training_error
    assert all(math.isnan(validation) for _, _, validation in seen)
    assert_same_bits(net.weights, expected.weights)


def test_a_callback_sees_the_validation_error(tmp_path):
    inputs, desired = random_rows(9, 60, 2, 1)
    options = dict(validation=0.25, patience=0, epochs=4)
    _, (_, _, _, validation_error), net, _ = train_both(
        tmp_path, ["--validation", "0.25", "--patience", "0", "--epochs", "4"], options, inputs,
        desired)
    seen = []
    talvo.load(tmp_path / "net").train(inputs, desired, **options,
                                       callback=lambda *report: seen.append(report))
    assert len(seen) == 4
    assert seen[-1][2] == validation_error


def test_a_callback_returning_none_does_not_stop():
    result = talvo.Network(2, 1, 1, 3).train(*xor_rows(), epochs=7, callback=lambda *_: None)
    assert (result.stop, result.epochs) == ("reached the epoch limit", 7)


def test_a_callback_may_evaluate_the_network_it_trains():
    net = talvo.Network(2, 1, 1, 3)
    inputs, desired = xor_rows()
    outputs = []
    net.train(inputs, desired, callback=lambda epoch, *_: outputs.append(net.evaluate(inputs))
              or epoch < 6)
    assert len(outputs) == 6
    assert_same_bits(outputs[-1], net.evaluate(inputs))


def test_an_exception_in_the_callback_stops_training_and_propagates(tmp_path):
    inputs, desired = random_rows(9, 60, 2, 1)
    expected, _, _, _ = train_both(tmp_path, ["--epochs", "3"], dict(epochs=3), inputs, desired)
    net = talvo.load(tmp_path / "net")
    raised = LookupError("from the callback")
    epochs = []

    def callback(epoch, *_):
        epochs.append(epoch)
        if epoch == 3:
            raise raised

    with pytest.raises(LookupError) as error:
        net.train(inputs, desired, callback=callback)
    assert error.value is raised
    assert epochs == [1, 2, 3]
    assert_same_bits(net.weights, expected.weights)
    # The network is free again.
    net.weights = net.weights
    assert net.train(inputs, desired, epochs=1).epochs == 1


def test_a_callback_cannot_change_the_weights():
    net = talvo.Network(2, 1, 1, 3)

    def callback(*_):
        net.weights = np.zeros(net.weight_count)

    with pytest.raises(RuntimeError) as error:
        net.train(*xor_rows(), callback=callback)
    assert str(error.value) == "the network is being trained"
    assert net.weights.any()


def test_a_callback_whose_answer_has_no_truth_value_propagates_numpys_error():
    with pytest.raises(ValueError, match="truth value"):
        talvo.Network(2, 1, 1, 3).train(*xor_rows(), callback=lambda *_: np.array([1, 2]))


def test_a_callback_that_cannot_be_called_is_refused_before_training():
    net = talvo.Network(2, 1, 1, 3)
    before = net.weights
    with pytest.raises(TypeError) as error:
        net.train(*xor_rows(), callback=5)
    assert str(error.value) == "callback must be callable or None"
    assert_same_bits(net.weights, before)


# Rows holding a NaN or an infinity, which no data file holds, and the value
# each message names, as NumPy indexes it.
@pytest.mark.parametrize("inputs,desired,message", [
    ([[0, math.nan]], [[0]], "inputs[0, 1] is not finite: nan"),
    ([[0, 0], [0, 1]], [[0], [-math.inf]], "desired[1, 0] is not finite: -inf"),
    ([[0, 0], [math.inf, 0], [0, math.nan]], [[0], [1], [0]], "inputs[1, 0] is not finite: inf"),
    # The inputs come first, wherever the desired outputs' fault is.
    ([[0, 0], [0, 0], [0, math.nan]], [[math.nan], [0], [0]], "inputs[2, 1] is not finite: nan"),
])
def test_rows_that_are_not_finite_are_refused_before_training(inputs, desired, message):
    net = talvo.Network(2, 1, 1, 3)
    before = net.weights
    epochs = []
    with pytest.raises(ValueError) as error:
        net.train(inputs, desired, callback=lambda *report: epochs.append(report))
    assert str(error.value) == message
    assert epochs == []
    assert_same_bits(net.weights, before)


def test_a_non_finite_value_far_into_the_rows_is_found():
    # Past the blocks of 4096 values the search looks at in one go.
    inputs, desired = random_rows(3, 5000, 2, 1)
    inputs[4321, 1] = np.nan
    with pytest.raises(ValueError, match=re.escape("inputs[4321, 1] is not finite: nan")):
        talvo.Network(2, 1, 1, 3).train(inputs, desired)


UNREACHABLE_TAIL = (", outside 0 to 1, where the network's outputs lie: training cannot bring "
                    "the error to 0")


# FANN's own symmetric XOR, -1 and 1.
SYMMETRIC_XOR = (np.array([[-1, -1], [-1, 1], [1, -1], [1, 1]], np.float32),
                 np.array([[-1], [1], [1], [-1]], np.float32))


# Desired outputs no logistic reaches, and the first as the warning names it.
@pytest.mark.parametrize("desired,first", [
    ([[-1], [1], [1], [-1]], "desired[0, 0] is -1"),
    ([[0], [1], [1], [1.5]], "desired[3, 0] is 1.5"),
    ([[0], [1], [np.nextafter(np.float32(1), np.float32(2))], [-2]], "desired[2, 0] is 1.0000001"),
])
def test_unreachable_desired_outputs_warn_before_training(desired, first):
    inputs, _ = xor_rows()
    warned_by_epoch = []
    with pytest.warns(UserWarning) as record:
        net = talvo.Network(2, 1, 1, 3)
        result = net.train(inputs, desired, epochs=3,
                           callback=lambda *report: warned_by_epoch.append(len(record)))
    assert [str(w.message) for w in record] == [first + UNREACHABLE_TAIL]
    assert record[0].category is UserWarning
    assert record[0].filename == __file__
    assert warned_by_epoch == [1, 1, 1]
    assert result.epochs == 3


def test_the_first_unreachable_output_is_by_row_then_column():
    inputs = np.zeros((2, 2), np.float32)
    with pytest.warns(UserWarning, match=re.escape("desired[0, 1] is 2" + UNREACHABLE_TAIL)):
        talvo.Network(2, 2, 1, 3).train(inputs, [[0, 2], [-1, 0]], epochs=1)


def test_reachable_desired_outputs_train_without_a_warning():
    inputs = np.zeros((4, 2), np.float32)
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        talvo.Network(2, 1, 1, 3).train(inputs, [[0], [-0.0], [1], [0.5]], epochs=1)


# Only unscaled logistic outputs lie in 0 to 1: a layered network of them
# warns as the four-size one does, other outputs and scaled ones train on
# such data without a word.
@pytest.mark.parametrize("make,warns", [
    (lambda: talvo.Network(layers=[2, 5, 4, 1], hidden_activation="tanh"), True),
    (lambda: talvo.Network(layers=[2, 3, 1], output_activation="tanh"), False),
    (lambda: talvo.Network(layers=[2, 3, 1], output_activation="linear"), False),
    (lambda: talvo.Network(layers=[2, 3, 1]).scale_to(*SYMMETRIC_XOR), False),
])
def test_the_warning_follows_the_output_layer(make, warns):
    net = make()
    with warnings.catch_warnings(record=True) as record:
        warnings.simplefilter("always")
        net.train(*SYMMETRIC_XOR, epochs=1)
    assert [str(w.message) for w in record] == (
        ["desired[0, 0] is -1" + UNREACHABLE_TAIL] if warns else [])


def test_the_warning_changes_nothing_the_training_does(tmp_path):
    # FANN's own symmetric XOR, -1 and 1, trained by talvo train and here.
    inputs, desired = SYMMETRIC_XOR
    with pytest.warns(UserWarning):
        program, summary, net, result = train_both(tmp_path, ["--epochs", "30"], dict(epochs=30),
                                                   inputs, desired)
    assert_same_bits(net.weights, program.weights)
    assert (result.stop, result.epochs, result.training_error) == summary[:3]


def test_a_warning_made_an_error_stops_before_training():
    inputs, _ = xor_rows()
    net = talvo.Network(2, 1, 1, 3)
    before = net.weights
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        with pytest.raises(UserWarning, match=re.escape("desired[0, 0] is -1")):
            net.train(inputs, [[-1], [1], [1], [-1]])
    assert_same_bits(net.weights, before)


def test_options_out_of_range_are_refused_before_the_warning():
    inputs, _ = xor_rows()
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        with pytest.raises(ValueError, match="momentum: 'nan' is not a number"):
            talvo.Network(2, 1, 1, 3).train(inputs, [[-1], [1], [1], [-1]], momentum=math.nan)
