#include "app/talvo/command_line.h"

#include <cstdint>
#include <iostream>
#include <limits>
#include <memory>
#include <string>

#include "app/talvo/exit_status.h"
#include "app/talvo/input_rows.h"
#include "app/talvo/output_buffer.h"
#include "talvo/training_options.h"

#ifndef TALVO_VERSION
#error "TALVO_VERSION must be defined by the build"
#endif

namespace talvo::cli {
namespace {

constexpr const char* kDescription =
    "talvo makes, trains, runs and tests feed-forward networks of logistic\n"
    "neurons, each kept in a network file, and converts them to and from\n"
    "FANN's network files.";

constexpr const char* kFooter = R"(Files:
  NET is a network file: its four sizes and every weight, as text that reads
  back to the same bits, with a checksum. DATA is a data file of rows, each
  the network's inputs and then its desired outputs. A name ending in .csv
  is CSV: comma-separated numbers, a row a line, an optional header row,
  blank lines ignored; the network says how many are inputs and how many
  outputs. Any other name is FANN's data format: a line "ROWS INPUTS
  OUTPUTS", then each row's inputs and outputs, separated by white space.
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

// A validator of a flag's value (--shuffle=VALUE): the words CLI11 takes
// for true and false and whole numbers, which CLI11 itself would let
// through to a conversion that fails with no word of the option.
CLI::Validator FlagValue() {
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
  std::string make_subcommands(const CLI::App* app, CLI::AppFormatMode mode) const override {
    if (mode != CLI::AppFormatMode::All) return CLI::Formatter::make_subcommands(app, mode);
    std::string text;
    for (const CLI::App* sub : app->get_subcommands({})) {
      text += "\n" + sub->help(sub->get_name(), CLI::AppFormatMode::Sub);
    }
    return text;
  }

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

CommandLine::CommandLine() : app_(kDescription, "talvo") {
  app_.formatter(std::make_shared<Formatter>());
  app_.footer(kFooter);
  app_.set_help_all_flag("--help-all", "Print the help of every subcommand, then exit");
  app_.set_version_flag("--version", std::string("talvo ") + TALVO_VERSION,
                        "Print the version, then exit");
  app_.require_subcommand(1);
  app_.fallthrough(false);
  AddNew();
  AddTrain();
  AddRun();
  AddTest();
  AddInfo();
  AddConvert();
}

void CommandLine::AddNew() {
  CLI::App* c = app_.add_subcommand("new", "Make a network with random weights");
  c->footer(
      "The weights are the program's first draws from the model's fixed generator,\n"
      "so the same sizes always make the same network, on every machine.");
  const struct {
    const char* name;
    int32_t NetworkShape::*size;
    const char* help;
  } sizes[] = {
      {"--inputs", &NetworkShape::inputs, "Number of inputs"},
      {"--outputs", &NetworkShape::outputs, "Number of outputs"},
      {"--hidden-layers", &NetworkShape::hidden,
       "Number of hidden layers (0: the outputs read the inputs)"},
      {"--width", &NetworkShape::width, "Number of neurons in each hidden layer"},
  };
  for (const auto& [name, size, help] : sizes) {
    int32_t& into = new_.shape.*size;
    const std::string option = name;
    const auto set = [&into, option](const std::string& text) {
      uint64_t value = 0;
      const OptionCheck check = ReadWholeNumber(text, std::numeric_limits<int32_t>::max(), value);
      if (!check.ok()) throw CLI::ValidationError(option, check.message);
      into = static_cast<int32_t>(value);
    };
    c->add_option_function<std::string>(name, set, help)->required()->option_text("N REQUIRED");
  }
  c->add_option("-o,--output", new_.output,
                "The network file to write, replaced only once complete;\n"
                "without it (or with -) the text goes to standard output")
      ->option_text("NET");
  c->final_callback([this] { chosen_ = [this] { return NewCommand(new_); }; });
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
  c->final_callback([this] {
    RequireOneStandardInput("NET", train_.network, "DATA", train_.data);
    if (IsStandardInput(train_.network) && train_.output.empty()) {
      throw CLI::ValidationError("NET", "is standard input (-): name the file to write with -o");
    }
    chosen_ = [this] { return TrainCommand(train_); };
  });
}

void CommandLine::AddTrainingOptions(CLI::App& c) {
  TrainingOptions& options = train_.options;
  for (const OptionInfo& option : TrainingOptionTable()) {
    const std::string name = std::string("--") + option.name;
    if (option.kind == OptionKind::kFlag) {
      // CLI11 counts --NAME and --NAME=true as 1, --NAME=false as -1.
      const auto set = [&options, &option](std::int64_t count) {
        SetOption(options, option, count > 0 ? "on" : "off");
      };
      c.add_flag_function(name, set, option.help)->check(FlagValue());
      continue;
    }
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
  CLI::App* c = app_.add_subcommand("info", "Print a network's sizes and weight count");
  c->footer(
      "Prints the four sizes (inputs, outputs, hidden layers, hidden layer width)\n"
      "and the number of weights, bias weights included, a \"name: value\" a line.");
  c->add_option("NET", info_.network, "The network file")->required();
  c->final_callback([this] { chosen_ = [this] { return InfoCommand(info_); }; });
}

void CommandLine::AddConvert() {
  CLI::App* c = app_.add_subcommand("convert", "Convert a network file to or from FANN's format");
  c->footer(
      "Writes the network in IN to OUT in the other format: a FANN network file\n"
      "(the text fann_save writes, first line \"FANN_FLO_2.1\") becomes a talvo\n"
      "network file, and a talvo network file a FANN one that fann_create_from_file\n"
      "loads. IN's first line says which it is. The network is the same, weight for\n"
      "weight: FANN's bias neuron gives +1 where talvo's bias input is -1, so bias\n"
      "weights change sign, and FANN's sigmoid at steepness 0.5 is talvo's logistic.\n"
      "A FANN network converts only when it is layered and fully connected (every\n"
      "neuron reads each neuron of the layer before and its bias, in order), its\n"
      "hidden layers are all of one width, it has no scaling parameters, and every\n"
      "neuron but the inputs and biases is FANN_SIGMOID at steepness 0.5; anything\n"
      "else is refused, naming the line and what does not fit, never approximated.\n"
      "FANN's training settings are not kept: a FANN file is written with FANN's\n"
      "defaults. A network of no hidden layer has no width in FANN's format and\n"
      "comes back with width 0. OUT is replaced only once complete, and never\n"
      "touched when IN is refused (exit status 2).");
  c->add_option("IN", convert_.in, "The network file to convert (talvo's or FANN's)")->required();
  c->add_option("OUT", convert_.out,
                "Where to write it in the other format (-: standard output;\n"
                "not IN's file)")
      ->required();
  c->final_callback([this] { chosen_ = [this] { return ConvertCommand(convert_); }; });
}

std::function<int()> CommandLine::Parse(int argc, const char* const* argv) {
  // CLI11 would only say that a subcommand is required.
  const auto named = [argv](const CLI::App* sub) { return sub->get_name() == argv[1]; };
  if (argc > 1 && argv[1][0] != '-' && app_.get_subcommands(named).empty()) {
    throw CLI::ExtrasError(std::string("'") + argv[1] +
                               "' is not a subcommand: new, train, run, test, info or convert",
                           CLI::ExitCodes::ExtrasError);
  }
  chosen_ = nullptr;
  app_.parse(argc, argv);
  return chosen_;
}

int CommandLine::Report(const CLI::ParseError& error) const {
  if (error.get_exit_code() == 0) return app_.exit(error, std::cout, std::cerr);
  std::cerr << "talvo: " << error.what() << "\n"
            << "Run \"talvo --help\" for the subcommands and \"talvo SUBCOMMAND --help\" for "
               "their options.\n";
  return kExitUsage;
}

}  // namespace talvo::cli
