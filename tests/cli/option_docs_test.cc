// SPDX-License-Identifier: MIT
// The README's table of named options and the man page tell of every option the program takes,
// and of no other.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "app/option_table.h"

namespace tabulink {
namespace {

std::string ReadSource(const std::string& path) {
  std::ifstream in(std::string(TABULINK_SOURCE_DIR) + "/" + path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The long option names in `text` whose hyphens are written as `hyphen` ("-", or "\-" in roff).
std::set<std::string> LongNames(const std::string& text, const std::string& hyphen) {
  const std::string h = std::regex_replace(hyphen, std::regex(R"([\\-])"), R"(\$&)");
  const std::regex name(h + h + "([a-z](?:[a-z0-9]|" + h + ")*)");
  std::set<std::string> names;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), name); it != std::sregex_iterator();
       ++it) {
    names.insert(std::regex_replace((*it)[1].str(), std::regex(h), "-"));
  }
  return names;
}

std::set<std::string> TableNames() {
  std::set<std::string> names;
  for (const OptionSpec& spec : NamedOptionSpecs()) names.emplace(spec.name);
  return names;
}

TEST(OptionDocs, TheReadmeTableNamesEveryOption) {
  std::string rows;
  std::istringstream readme(ReadSource("README.md"));
  for (std::string line; std::getline(readme, line);) {
    if (line.starts_with("| `")) rows += line + "\n";
  }
  EXPECT_EQ(LongNames(rows, "-"), TableNames());
}

TEST(OptionDocs, TheManPageNamesEveryOption) {
  EXPECT_EQ(LongNames(ReadSource("packaging/tabulink.1"), "\\-"), TableNames());
}

TEST(OptionDocs, HelpTellsOfEveryOption) {
  const std::string help = HelpText();
  for (const OptionSpec& spec : NamedOptionSpecs()) {
    EXPECT_NE(help.find("--" + std::string(spec.name)), std::string::npos) << spec.name;
  }
}

}  // namespace
}  // namespace tabulink
