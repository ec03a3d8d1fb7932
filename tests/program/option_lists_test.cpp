// Every option that --help lists is in the README's command-line table, in the preview's option
// table, and offered by the bash completion, and none of them lists one that --help does not.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "program_run.h"

namespace {

using Options = std::set<std::string>;

const std::string sourceDir = HINGECUT_SOURCE_DIR;

// The option names in `text`: a word of one or two dashes and a letter, at the start or after a
// blank, `[`, `|`, `(` or a backquote; a GNU `=value` is not part of the name.
Options optionsIn(const std::string& text) {
  static const std::regex option(R"((?:^|[\s\[|(`])(--?[a-z][a-z0-9-]*))");
  Options found;
  for (auto match = std::sregex_iterator(text.begin(), text.end(), option); match != std::sregex_iterator(); ++match)
    found.insert((*match)[1]);
  return found;
}

// The rows of the first table after the heading line `heading` of README.md.
std::string tableAfter(const std::string& heading) {
  std::string readme = readFile(sourceDir + "/README.md");
  size_t start = readme.find("\n" + heading + "\n");
  EXPECT_NE(start, std::string::npos) << "README.md has no heading " << heading;
  if (start == std::string::npos) return "";
  size_t row = readme.find("\n|", start);
  std::string rows;
  while (row != std::string::npos && readme.compare(row, 2, "\n|") == 0) {
    size_t end = readme.find('\n', row + 1);
    rows += readme.substr(row + 1, end - row);
    row = end;
  }
  return rows;
}

ProgramRun runHelp() {
  TempDir dir;
  RunOptions options;
  options.arguments = {"--help"};
  return runProgram(dir.path(), "", options);
}

// The options of --help, all of them and those listed under --preview (the lines indented
// deeper than --preview's own).
struct HelpOptions {
  Options all;
  Options preview;
};

HelpOptions helpOptions() {
  ProgramRun run = runHelp();
  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  // The options are those of the lines before the exit statuses; the last line names man's -l.
  HelpOptions help{optionsIn(run.output.substr(0, run.output.find("\nExit status:"))), {}};
  static const std::regex previewLine(R"( {4,}(--?[a-z][a-z0-9-]*).*)");
  std::istringstream lines(run.output);
  bool underPreview = false;
  for (std::string line; std::getline(lines, line);) {
    std::smatch option;
    if (line.rfind("  --preview ", 0) == 0)
      underPreview = true;
    else if (underPreview && std::regex_match(line, option, previewLine))
      help.preview.insert(option[1]);
    else
      underPreview = false;
  }
  return help;
}

// What the completion script offers for the words after `hingecut`, the last being completed;
// a GNU form `--name=` counts as --name.
Options completionOf(const std::vector<std::string>& words) {
  TempDir dir;
  RunOptions options;
  options.program = "/bin/bash";
  options.arguments = {"-c",
                       "source \"$0\"\n"
                       "COMP_WORDS=(hingecut \"$@\")\n"
                       "COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
                       "COMP_LINE=\"${COMP_WORDS[*]}\"\n"
                       "COMP_POINT=${#COMP_LINE}\n"
                       "_hingecut\n"
                       "printf '%s\\n' \"${COMPREPLY[@]}\"",
                       sourceDir + "/packaging/hingecut.bash-completion"};
  options.arguments.insert(options.arguments.end(), words.begin(), words.end());
  ProgramRun run = runProgram(dir.path(), "", options);
  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  return optionsIn(run.output);
}

std::string missingFrom(const Options& wanted, const Options& listed) {
  std::string missing;
  for (const std::string& option : wanted)
    if (!listed.count(option)) missing += " " + option;
  return missing;
}

TEST(OptionLists, TheReadmeCommandLineTableListsTheOptionsOfHelp) {
  HelpOptions help = helpOptions();
  ASSERT_TRUE(help.all.count("--preview") && help.all.count("-o"))
      << "options read from --help:" << missingFrom(help.all, {});
  Options table = optionsIn(tableAfter("## Command line"));
  EXPECT_EQ(missingFrom(help.all, table), "") << "missing from the README's command-line table";
  EXPECT_EQ(missingFrom(table, help.all), "") << "in the README's command-line table, not in --help";
}

TEST(OptionLists, TheReadmePreviewTableListsThePreviewOptionsOfHelp) {
  HelpOptions help = helpOptions();
  ASSERT_TRUE(help.preview.count("--width") && help.preview.count("-o"))
      << "preview options read from --help:" << missingFrom(help.preview, {});
  Options table = optionsIn(tableAfter("## Preview"));
  EXPECT_EQ(missingFrom(help.preview, table), "") << "missing from the README's preview option table";
  EXPECT_EQ(missingFrom(table, help.all), "") << "in the README's preview option table, not in --help";
}

TEST(OptionLists, TheCompletionOffersTheOptionsOfHelp) {
  Options offered = completionOf({"-"});
  Options previewOffered = completionOf({"--preview", "door.lsp", "-"});
  offered.insert(previewOffered.begin(), previewOffered.end());
  Options help = helpOptions().all;
  EXPECT_EQ(missingFrom(help, offered), "") << "not offered by packaging/hingecut.bash-completion";
  EXPECT_EQ(missingFrom(offered, help), "") << "offered by the completion, not in --help";
}

}  // namespace
