/*
 * Builds talvo's command line with CLI11, with a subcommand for each of new, train, run, test,
 * info, convert and scale. Each subcommand's options write into its request member of CommandLine,
 * either directly or through option functions that check the text as it is parsed. Each
 * subcommand's final callback, which runs after all of its options are read, applies the rules
 * that span several options and then stores in chosen_ a closure that runs the command on that
 * request. Parse clears chosen_, lets CLI11 parse and returns it; Report turns any
 * CLI::ParseError, including help and version, into output and an exit status.
 */
#include "app/talvo/command_line.h"

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/talvo/exit_status.h"
#include "app/talvo/input_rows.h"
#include "app/talvo/output_buffer.h"
#include "talvo/activation.h"
#include "talvo/training_options.h"

#ifndef TALVO_VERSION
#error "TALVO_VERSION must be defined by the build"
#endif

namespace talvo::cli {
namespace {

constexpr const char* kDescription =
    "talvo makes, trains, runs and tests feed-forward networks of any layers and\n"
    "activations, each kept in a network file, and converts them to and from\n"
    "FANN's network files.";

// The top-level help footer, printed after the options by --help. It is text only: nothing in this
// file checks the rules it states.
constexpr const char* kFooter = R"(Files:
  NET is a network file: its layers (each one's width, activation and
  steepness), its scaling and every weight, as text that reads back to the
  same bits, with a checksum. Every subcommand reads talvo's network files
  of both versions and FANN's, and writes talvo's of version 2. DATA is a
  data file of rows, each the network's inputs and then its desired
  outputs. A name ending in .csv is CSV: comma-separated numbers, a row a
  line, an optional header row, blank lines ignored; the network says how
  many are inputs and how many outputs. Any other name is FANN's data
  format: a line "ROWS INPUTS OUTPUTS", then each row's inputs and
  outputs, separated by white space.
  convert also reads and writes FANN's network files, the text fann_save
  writes (first line "FANN_FLO_2.1").
  Any file to read may be -, standard input (./- names a file called -),
  but only one argument of a command: standard input is FANN data when
  its first line that is not blank holds three numbers, else CSV.
  Files and standard input are read alike, as a stream: lines end in LF,
  CR LF or CR alone, a leading UTF-8 byte-order mark is skipped, a number
  of a data file takes at most 256 bytes and a CSV line at most 256 bytes
  a field, and reading stops at the first fault, naming its line.

  A file is written whole or not at all: a new file beside it, renamed over
  it once complete, keeping its mode and owner; the file a symbolic link
  names is replaced and the link kept; a character device or a FIFO
  (/dev/null, a pipe) is written to; a directory, a block device, a socket
  or a file you may not write is refused, and so is an output that is an
  input's file. "-" as an output is standard output ("./-" is a file).

Environment:
  TALVO_KERNEL   plain, avx2 or avx512: the widest instruction set that
                 evaluation and training may use (the processor's best when
                 unset). With any other value train, run and test fail
                 (exit status 2).
  Neither TALVO_KERNEL nor --threads changes any number that talvo prints
  or writes.

Exit status:
  0  success
  1  train stopped because a weight, delta or error became NaN or
     infinite; OUT was not written (an existing OUT is left as it was)
  2  a usage error (an unknown option, a missing argument, a bad number);
     a file that cannot be read, written or understood, with a message
     naming the file and the line; or a request that the network model
     refuses, such as data whose counts do not match the network or a bad
     TALVO_KERNEL. Every error message begins "talvo: ".
  130  train was interrupted (Ctrl-C): it finished the epoch under way,
       wrote OUT and said "interrupted after N epochs"; a second Ctrl-C,
       or SIGTERM, ends it at once with OUT as it was

"talvo SUBCOMMAND --help" describes a subcommand; "talvo --help-all" all.)";

// Set as train's footer by AddTrain.
constexpr const char* kTrainFooter =
    "Trains the network in NET on the rows of DATA by backpropagation and writes\n"
    "it to OUT (NET itself without -o), replacing the file only once it is\n"
    "complete. Progress goes to standard error: on a terminal a bar redrawn in\n"
    "place, else a line every few seconds and one for the last epoch; then why\n"
    "training stopped and the final errors. Exit status 1 when a value became\n"
    "NaN or infinite (where it began is printed and OUT is not written), 2 for\n"
    "a bad option or file, 0 once OUT is written. Ctrl-C stops training after\n"
    "the epoch under way, writes OUT and exits with status 130; a second Ctrl-C\n"
    "ends at once, leaving OUT as it was. OUT may not be DATA's file.";

// The four sizes of talvo new's four-size form.
struct SizeOption {
  const char* name;
  // A pointer to a member of NetworkShape, so that AddSizeOptions can bind each option to its own
  // field of new_.shape in one loop.
  int32_t NetworkShape::*size;
  const char* help;
};
// The order is the order of the help lines, and it decides which missing size RequireOneNewForm
// names first.
constexpr SizeOption kSizeOptions[] = {
    {"--inputs", &NetworkShape::inputs, "Number of inputs"},
    {"--outputs", &NetworkShape::outputs, "Number of outputs"},
    {"--hidden-layers", &NetworkShape::hidden,
     "Number of hidden layers (0: the outputs read the inputs)"},
    {"--width", &NetworkShape::width, "Number of neurons in each hidden layer"},
};

// The options that only the layer form of talvo new takes, besides --layers.
constexpr const char* kLayerFormOptions[] = {"--hidden-activation", "--output-activation",
                                             "--seed"};

// `text` as a whole number from 0 to `most`, or a usage error naming
// `option`.
uint64_t WholeNumber(const std::string& option, std::string_view text, uint64_t most) {
  // ReadWholeNumber fills value and reports a fault instead of throwing. The fault is rethrown
  // here as a ValidationError with the option's name, which CLI11 passes on from the option
  // function as a parse error.
  uint64_t value = 0;
  const OptionCheck check = ReadWholeNumber(text, most, value);
  if (!check.ok()) throw CLI::ValidationError(option, check.message);
  return value;
}

// The widths of --layers: comma-separated whole numbers, the inputs (which
// may be 0) and then at least one layer of at least one neuron.
std::vector<int32_t> LayerWidths(const std::string& text) {
  // Splits on commas by hand. For "2,16,1" the items are "2", "16" and "1", giving {2, 16, 1}. A
  // trailing comma leaves an empty last item, which goes to ReadWholeNumber like any other item.
  std::vector<int32_t> widths;
  std::size_t start = 0;
  while (true) {
    // When there is no further comma, find returns npos. The min clamps that to the text's end, so
    // the item is the rest of the text and the loop then stops.
    const std::size_t comma = std::min(text.find(',', start), text.size());
    const std::string_view item = std::string_view(text).substr(start, comma - start);
    // The cast cannot overflow, because WholeNumber has already limited the value to the int32_t
    // maximum.
    widths.push_back(static_cast<int32_t>(
        WholeNumber("--layers", item, std::numeric_limits<int32_t>::max())));
    // Only the first entry, the inputs, may be 0. The message counts layers from 0 after the
    // inputs, so for "2,0" widths.size() is 2 and the message names layer 0.
    if (widths.size() > 1 && widths.back() == 0) {
      throw CLI::ValidationError("--layers", "layer " + std::to_string(widths.size() - 2) +
                                                 " has no neurons: every width after the "
                                                 "inputs must be at least 1");
    }
    if (comma == text.size()) break;
    start = comma + 1;
  }
  // A single number, such as "4", is inputs with no layer.
  if (widths.size() < 2) {
    throw CLI::ValidationError("--layers", "'" + text +
                                               "' has no layer: give the inputs, then each "
                                               "layer's width, as in 2,16,1");
  }
  return widths;
}

// The activation called `text`, which must be one offered for the layers
// `option` sets.
Activation OfferedActivation(const std::string& option, const std::string& text,
                             bool outputLayer) {
  // ActivationNamed gives no value for an unknown name. Both an unknown name and a known one that
  // is not offered for this kind of layer reach the throw below, whose message lists the
  // activations that are offered.
  const std::optional<Activation> named = ActivationNamed(text);
  if (named) {
    for (const ActivationInfo& info : Activations()) {
      if (info.activation == *named && (outputLayer ? info.offeredOutput : info.offeredHidden)) {
        return *named;
      }
    }
  }
  throw CLI::ValidationError(option, "'" + text + "' is not an activation of " +
                                         (outputLayer ? "the output layer" : "hidden layers") +
                                         ": " + std::string(OfferedActivationsText(outputLayer)));
}

// talvo new takes the four sizes, all of them, or --layers and its options,
// never a mix.
void RequireOneNewForm(const CLI::App& c) {
  // Three outcomes. With --layers, any of the four sizes is refused. Without --layers, the layer
  // form's own options are refused, and then every one of the four sizes must be present.
  const auto given = [&c](const char* name) { return c.get_option(name)->count() > 0; };
  if (given("--layers")) {
    for (const SizeOption& size : kSizeOptions) {
      if (given(size.name)) {
        throw CLI::ValidationError(std::string(size.name) +
                                   " is one of the four sizes, which --layers replaces: give "
                                   "one form or the other");
      }
    }
    return;
  }
  for (const char* name : kLayerFormOptions) {
    if (given(name)) {
      throw CLI::ValidationError(std::string(name) +
                                 " needs --layers: the four sizes make networks of logistic "
                                 "neurons from the first draws");
    }
  }
  for (const SizeOption& size : kSizeOptions) {
    if (!given(size.name)) {
      throw CLI::ValidationError(std::string(size.name) +
                                 " is required (or --layers instead of the four sizes)");
    }
  }
}

// The activations offered for hidden or output layers, a line each with
// its help.
std::string ActivationsHelp() {
  std::string text;
  for (const ActivationInfo& info : Activations()) {
    // An activation offered for neither hidden nor output layers is left out of the help.
    if (!info.offeredHidden && !info.offeredOutput) continue;
    std::string name = info.name;
    // Pads each name to a column of at least 12 characters, keeping two spaces after longer names.
    // "tanh" (4) becomes 12 characters wide; an 11-character name becomes 13.
    name.resize(std::max<std::size_t>(name.size() + 2, 12), ' ');
    // Each entry begins with a newline, so the list starts on the line after the "activations:"
    // that NewFooter puts before it.
    text += "\n  " + name + info.help;
  }
  return text;
}

// Built at run time because the list of activations is appended from Activations().
std::string NewFooter() {
  return "Two forms. The four sizes make a network of logistic neurons whose weights are\n"
         "the program's first draws from the model's fixed generator, so the same sizes\n"
         "always make the same network, on every machine. --layers makes layers of any\n"
         "widths with the activations asked for, every steepness 1, the weights drawn\n"
         "from --seed by the network's own generator (uniform Glorot, He for relu and\n"
         "leaky-relu layers): the same layers and seed make the same network. The\n"
         "activations:" +
         ActivationsHelp();
}

// A validator of a flag's value (--shuffle=VALUE): the words CLI11 takes
// for true and false and whole numbers, which CLI11 itself would let
// through to a conversion that fails with no word of the option.
CLI::Validator FlagValue() {
  // A CLI11 validator passes its value by returning an empty string. to_flag_value throws for any
  // text it cannot read as a flag, and that exception becomes a message that quotes the text.
  return CLI::Validator(
      [](std::string& text) -> std::string {
        try {
          CLI::detail::to_flag_value(text);
          return {};
        } catch (const std::exception&) {
          return "'" + text + "' is neither true nor false";
        }
      },
      "");
}

// Refuses two arguments that both read standard input, which only one can.
void RequireOneStandardInput(const char* first, const std::string& firstPath, const char* second,
                             const std::string& secondPath) {
  // Refuses only when both arguments are standard input; one of them alone is allowed.
  if (IsStandardInput(firstPath) && IsStandardInput(secondPath)) {
    throw CLI::ValidationError(std::string(first) + " and " + second,
                               "both read standard input (-), which only one argument may; "
                               "./- names a file called -");
  }
}

// An option's placeholder and its default: "R [0.7]".
std::string WithDefault(const std::string& placeholder, const std::string& value) {
  return placeholder + " [" + value + "]";
}

// CLI11's help, but with --help-all laid out for help2man, which makes the
// man page from it: each subcommand is a heading "NAME:" over its
// description, its arguments and options, and its footer, so that the man
// page says all that the subcommands' own --help say.
class Formatter : public CLI::Formatter {
public:
  // Only --help-all (mode All) is laid out differently. There, each subcommand's help is printed
  // in Sub mode, which goes through make_expanded below. Every other mode keeps CLI11's own
  // layout.
  std::string make_subcommands(const CLI::App* app, CLI::AppFormatMode mode) const override {
    if (mode != CLI::AppFormatMode::All) return CLI::Formatter::make_subcommands(app, mode);
    std::string text;
    for (const CLI::App* sub : app->get_subcommands({})) {
      text += "\n" + sub->help(sub->get_name(), CLI::AppFormatMode::Sub);
    }
    return text;
  }

  // Lays out the subcommand's name as a heading, its description, a usage line headed "talvo
  // NAME", each option other than the help flags, and the footer when there is one, all indented
  // two spaces.
  std::string make_expanded(const CLI::App* sub) const override {
    std::string text = sub->get_name() + ":\n  " + sub->get_description() + "\n\n" +
                       Indented(make_usage(sub, "talvo " + sub->get_name())) + "\n";
    const auto listed = [sub](const CLI::Option* option) {
      return option != sub->get_help_ptr() && option != sub->get_help_all_ptr();
    };
    for (const CLI::Option* option : sub->get_options(listed)) {
      text += Indented(make_option(option, option->get_positional()));
    }
    if (!sub->get_footer().empty()) text += "\n" + Indented(sub->get_footer() + "\n");
    return text;
  }

private:
  // `text` with two spaces before each of its lines.
  static std::string Indented(const std::string& text) {
    // Blank lines get no spaces. "a\n\nb" becomes "  a\n\n  b", because indentation is added only
    // before a character that starts a line and is not itself a newline.
    std::string indented;
    bool lineStart = true;
    for (char c : text) {
      if (lineStart && c != '\n') indented += "  ";
      indented += c;
      lineStart = c == '\n';
    }
    return indented;
  }
};

}  // namespace

// CLI11's help layout here depends on the shared Formatter set below. require_subcommand(1) makes
// exactly one subcommand compulsory. fallthrough(false) keeps a subcommand from looking up options
// it does not know among the top-level ones.
CommandLine::CommandLine() : app_(kDescription, "talvo") {
  app_.formatter(std::make_shared<Formatter>());
  app_.footer(kFooter);
  app_.set_help_all_flag("--help-all", "Print the help of every subcommand, then exit");
  app_.set_version_flag("--version", std::string("talvo ") + TALVO_VERSION,
                        "Print the version, then exit");
  app_.require_subcommand(1);
  app_.fallthrough(false);
  // The subcommands are added in this order, which is the order in which the help lists them.
  AddNew();
  AddTrain();
  AddRun();
  AddTest();
  AddInfo();
  AddConvert();
  AddScale();
}

void CommandLine::AddNew() {
  CLI::App* c = app_.add_subcommand("new", "Make a network with random weights");
  c->footer(NewFooter());
  AddSizeOptions(*c);
  AddLayerOptions(*c);
  c->add_option("-o,--output", new_.output,
                "The network file to write, replaced only once complete;\n"
                "without it (or with -) the text goes to standard output")
      ->option_text("NET");
  // Runs after all of new's options are parsed, so the layer form is complete by then. layerForm_
  // is copied into new_.layers only when --layers was given. The closure captures this, so the
  // CommandLine, which cannot be copied, must outlive the function that Parse returns.
  c->final_callback([this, c] {
    RequireOneNewForm(*c);
    if (c->get_option("--layers")->count() > 0) new_.layers = layerForm_;
    chosen_ = [this] { return NewCommand(new_); };
  });
}

void CommandLine::AddSizeOptions(CLI::App& c) {
  for (const SizeOption& size : kSizeOptions) {
    // A reference to new_'s own field, captured by the lambda below, so parsing writes straight
    // into the request.
    int32_t& into = new_.shape.*size.size;
    const std::string option = size.name;
    const auto set = [&into, option](const std::string& text) {
      into = static_cast<int32_t>(WholeNumber(option, text, std::numeric_limits<int32_t>::max()));
    };
    c.add_option_function<std::string>(size.name, set, size.help)->option_text("N");
  }
}

void CommandLine::AddLayerOptions(CLI::App& c) {
  // LayerWidths does all the checking. Giving --layers again replaces the widths.
  c.add_option_function<std::string>(
       "--layers", [this](const std::string& text) { layerForm_.widths = LayerWidths(text); },
       "The inputs, then each layer's width, first hidden layer first and\n"
       "the outputs last (2,16,8,1); instead of the four sizes")
      ->option_text("N,N,...");
  const struct {
    const char* name;
    Activation LayerForm::*into;
    bool outputLayer;
    const char* help;
  } activations[] = {
      {"--hidden-activation", &LayerForm::hidden, false, "The hidden layers' activation"},
      {"--output-activation", &LayerForm::output, true, "The output layer's activation"},
  };
  for (const auto& [name, into, outputLayer, help] : activations) {
    // The name and output flag are copied into plain locals for the lambda, because a structured
    // binding cannot be captured by a lambda before C++20.
    Activation& chosen = layerForm_.*into;
    const std::string option = name;
    const bool output = outputLayer;
    const auto set = [&chosen, option, output](const std::string& text) {
      chosen = OfferedActivation(option, text, output);
    };
    c.add_option_function<std::string>(
         name, set,
         std::string(help) + " (with --layers):\n" + std::string(OfferedActivationsText(output)))
        ->option_text(WithDefault("A", ActivationName(chosen)));
  }
  c.add_option_function<std::string>(
       "--seed",
       [this](const std::string& text) {
         // The seed may be any value in the full 64-bit range.
         layerForm_.seed = WholeNumber("--seed", text, std::numeric_limits<uint64_t>::max());
       },
       "The seed the weights are drawn from (with --layers)")
      ->option_text(WithDefault("S", std::to_string(layerForm_.seed)));
}

void CommandLine::AddTrain() {
  CLI::App* c = app_.add_subcommand("train", "Train a network on a data file");
  c->footer(kTrainFooter);
  c->add_option("NET", train_.network, "The network file to train")->required();
  c->add_option("DATA", train_.data, "The training data (CSV or FANN data)")->required();
  c->add_option("-o,--output", train_.output,
                "Where to write the trained network (default: NET;\n"
                "-: standard output)")
      ->option_text("OUT");
  AddTrainingOptions(*c);
  c->add_flag("--quiet", train_.quiet,
              "Show no progress, no warning and no summary (errors are still reported)");
  // Without -o the trained network is written back to NET, which cannot be done when NET was read
  // from standard input. So that case needs an explicit output.
  c->final_callback([this] {
    RequireOneStandardInput("NET", train_.network, "DATA", train_.data);
    if (IsStandardInput(train_.network) && train_.output.empty()) {
      throw CLI::ValidationError("NET", "is standard input (-): name the file to write with -o");
    }
    chosen_ = [this] { return TrainCommand(train_); };
  });
}

void CommandLine::AddTrainingOptions(CLI::App& c) {
  // The lambdas below capture options and option by reference and write into train_.options while
  // parsing.
  TrainingOptions& options = train_.options;
  for (const OptionInfo& option : TrainingOptionTable()) {
    const std::string name = std::string("--") + option.name;
    if (option.kind == OptionKind::kFlag) {
      // CLI11 counts --NAME and --NAME=true as 1, --NAME=false as -1.
      const auto set = [&options, &option](std::int64_t count) {
        // Any positive count turns the option on; everything else turns it off.
        SetOption(options, option, count > 0 ? "on" : "off");
      };
      // The FlagValue check runs on the flag's value before the function is called, so a bad word
      // is reported with the option's name.
      c.add_flag_function(name, set, option.help)->check(FlagValue());
      continue;
    }
    // Every other kind of option goes through SetOption, which reads the text. A fault is raised
    // as a usage error naming the option.
    const auto set = [&options, &option, name](const std::string& text) {
      const OptionCheck check = SetOption(options, option, text);
      if (!check.ok()) throw CLI::ValidationError(name, check.message);
    };
    c.add_option_function<std::string>(name, set, HelpText(option))
        ->option_text(WithDefault(option.placeholder, DefaultText(option)));
  }
}

void CommandLine::AddRun() {
  CLI::App* c = app_.add_subcommand("run", "Print a network's outputs for rows of inputs");
  c->footer(
      "Prints a line of comma-separated outputs for every row of INPUTS, each the\n"
      "shortest decimal that reads back to the same float. INPUTS is CSV (a name\n"
      "ending in .csv) holding the network's inputs alone, or FANN data, whose\n"
      "desired outputs are ignored. Standard input is read as FANN data when its\n"
      "first line that is not blank holds three numbers separated by blanks (a\n"
      "FANN header, whose counts are then checked), else as CSV.");
  c->add_option("NET", run_.network, "The network file")->required();
  // Not required, so run_.inputs stays empty when INPUTS is left out.
  c->add_option("INPUTS", run_.inputs, "The input rows (default, or -: standard input)");
  c->final_callback([this] {
    RequireOneStandardInput("NET", run_.network, "INPUTS", run_.inputs);
    chosen_ = [this] { return RunCommand(run_); };
  });
}

void CommandLine::AddTest() {
  CLI::App* c =
      app_.add_subcommand("test", "Print a network's mean squared error over a data file");
  c->footer(
      "The mean squared error: the squared differences between the network's\n"
      "outputs and the desired ones, summed over DATA's rows and divided by rows\n"
      "times outputs (nan for no rows), printed as the shortest decimal that reads\n"
      "back to the same double.");
  c->add_option("NET", test_.network, "The network file")->required();
  c->add_option("DATA", test_.data, "The data (CSV or FANN data)")->required();
  c->final_callback([this] {
    RequireOneStandardInput("NET", test_.network, "DATA", test_.data);
    chosen_ = [this] { return TestCommand(test_); };
  });
}

void CommandLine::AddInfo() {
  CLI::App* c = app_.add_subcommand("info", "Print a network's sizes, layers and scaling");
  c->footer(
      "Prints a \"name: value\" a line: the inputs, the outputs, the number of\n"
      "hidden layers, their width (only when they are all of one width), and the\n"
      "number of weights, bias weights included; then a line for each layer, the\n"
      "first hidden layer first, with its width, activation and steepness (the\n"
      "activation is applied to steepness times the neuron's sum); then the\n"
      "scaling of each input and each output, or \"none\" for a side without: the\n"
      "network reads value * scale + offset for an input and gives\n"
      "(y - offset) / scale for an output.");
  c->add_option("NET", info_.network, "The network file")->required();
  // info takes a single file, so there is nothing across options to check.
  c->final_callback([this] { chosen_ = [this] { return InfoCommand(info_); }; });
}

void CommandLine::AddConvert() {
  CLI::App* c = app_.add_subcommand("convert", "Convert a network file to or from FANN's format");
  c->footer(
      "Writes the network in IN to OUT in the other format: a FANN network file\n"
      "(the text fann_save writes, first line \"FANN_FLO_2.1\") becomes a talvo\n"
      "network file of version 2, and a talvo network file (of either version) a\n"
      "FANN one that fann_create_from_file loads. IN's first line says which it is.\n"
      "The network is the same, weight for weight: FANN's bias neuron gives +1\n"
      "where talvo's bias input is -1, so bias weights change sign; FANN_SIGMOID at\n"
      "steepness s is talvo's logistic at 2s (FANN_SIGMOID at 0.5 is the logistic at\n"
      "steepness 1), FANN_SIGMOID_SYMMETRIC tanh at s, and FANN's stepwise, linear\n"
      "and linear-piece functions ours of the same names; scaling parameters are\n"
      "kept both ways. A FANN network converts only when it is layered and fully\n"
      "connected (every neuron reads each neuron of the layer before and its bias,\n"
      "in order), and every neuron's activation has a counterpart here; anything\n"
      "else (shortcut connections, gaussian, elliot, sine, cosine) is refused,\n"
      "naming the line and what does not fit, never approximated. A talvo network\n"
      "that FANN cannot hold (relu, leaky-relu or softmax layers) is refused too.\n"
      "FANN's training settings are not kept: a FANN file is written with FANN's\n"
      "defaults. OUT is replaced only once complete, and never touched when IN is\n"
      "refused (exit status 2).");
  c->add_option("IN", convert_.in, "The network file to convert (talvo's or FANN's)")->required();
  c->add_option("OUT", convert_.out,
                "Where to write it in the other format (-: standard output;\n"
                "not IN's file)")
      ->required();
  // Only the closure is stored here; convert adds no checks of its own at this point.
  c->final_callback([this] { chosen_ = [this] { return ConvertCommand(convert_); }; });
}

void CommandLine::AddScale() {
  CLI::App* c = app_.add_subcommand("scale", "Give a network the scaling of a data file");
  c->footer(
      "Sets the scaling of the network in NET from the rows of DATA and writes it to\n"
      "OUT (NET itself without -o), weights unchanged: each input is mapped from its\n"
      "smallest and largest value in DATA to -1 and 1, and each desired output from\n"
      "its range to the output layer's: 0 to 1 for logistic (and the relus), -1 to 1\n"
      "for tanh; a linear output's mean to 0 and its standard deviation to 1; softmax\n"
      "outputs, which sum to 1, are not scaled. A column of one value keeps scale 1\n"
      "and goes to the middle of the range. run, train and test then take and give\n"
      "values in DATA's own units, and test's error is in those units. The scaling\n"
      "replaces any the network had. OUT may not be DATA's file.");
  c->add_option("NET", scale_.network, "The network file to scale")->required();
  c->add_option("DATA", scale_.data, "The data to scale by (CSV or FANN data)")->required();
  c->add_option("-o,--output", scale_.output,
                "Where to write the scaled network (default: NET;\n"
                "-: standard output)")
      ->option_text("OUT");
  c->final_callback([this] {
    RequireOneStandardInput("NET", scale_.network, "DATA", scale_.data);
    if (IsStandardInput(scale_.network) && scale_.output.empty()) {
      throw CLI::ValidationError("NET", "is standard input (-): name the file to write with -o");
    }
    chosen_ = [this] { return ScaleCommand(scale_); };
  });
}

std::function<int()> CommandLine::Parse(int argc, const char* const* argv) {
  // CLI11 would only say that a subcommand is required.
  const auto named = [argv](const CLI::App* sub) { return sub->get_name() == argv[1]; };
  // Runs only when argv[1] exists and does not start with a dash, so options such as --help and
  // --version still reach CLI11. An argument that matches no subcommand's name is reported
  // together with the list of subcommands.
  if (argc > 1 && argv[1][0] != '-' && app_.get_subcommands(named).empty()) {
    throw CLI::ExtrasError(
        std::string("'") + argv[1] +
            "' is not a subcommand: new, train, run, test, info, convert or scale",
        CLI::ExitCodes::ExtrasError);
  }
  // Cleared so that a closure left by an earlier Parse is never returned.
  chosen_ = nullptr;
  // Throws on any usage error and on help or version. Otherwise the chosen subcommand's final
  // callback has set chosen_.
  app_.parse(argc, argv);
  return chosen_;
}

int CommandLine::Report(const CLI::ParseError& error) const {
  // Help and version requests carry exit code 0. app_.exit prints them to standard output and
  // returns that code.
  if (error.get_exit_code() == 0) return app_.exit(error, std::cout, std::cerr);
  // Every other parse error is printed with the program's prefix and a hint, and always gives
  // kExitUsage, whatever CLI11's own code for it is.
  std::cerr << "talvo: " << error.what() << "\n"
            << "Run \"talvo --help\" for the subcommands and \"talvo SUBCOMMAND --help\" for "
               "their options.\n";
  return kExitUsage;
}

}  // namespace talvo::cli
