// SPDX-License-Identifier: MIT
// Writes a deterministic edge table for benchmarks: a header row, then one row per edge with two
// name columns and a value column, comma separated. Names follow a Zipf-like skew (the rank r of an
// already introduced name is drawn with a probability about 1/r), come in mixed case, hold blanks
// and some UTF-8 bytes, and exactly the requested number of distinct names (after folding a to z)
// appears.
//
//   make_table --rows N --names D [--second-names D2] [--seed S] [--two-mode] [--quotes]
//              [--blank-rows PERCENT] [--crlf] [--out FILE]
//
// With --two-mode the second column draws on a pool of its own (D2 names, default D) whose spelling
// differs from the first pool's.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Options {
  uint64_t rows = 100000;
  uint64_t names = 20000;
  uint64_t second_names = 0;
  uint64_t seed = 1;
  bool two_mode = false;
  bool quotes = false;
  unsigned blank_rows_percent = 0;
  bool crlf = false;
  std::string out;
};

[[noreturn]] void Usage() {
  std::fputs(
      "usage: make_table --rows N --names D [--second-names D2] [--seed S] [--two-mode]\n"
      "                  [--quotes] [--blank-rows PERCENT] [--crlf] [--out FILE]\n",
      stderr);
  std::exit(2);
}

uint64_t Number(const char* text) {
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 10);
  if (end == text || *end != '\0') Usage();
  return value;
}

Options Parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const auto value = [&]() -> const char* {
      if (i + 1 >= argc) Usage();
      return argv[++i];
    };
    if (arg == "--rows") {
      o.rows = Number(value());
    } else if (arg == "--names") {
      o.names = Number(value());
    } else if (arg == "--second-names") {
      o.second_names = Number(value());
    } else if (arg == "--seed") {
      o.seed = Number(value());
    } else if (arg == "--two-mode") {
      o.two_mode = true;
    } else if (arg == "--quotes") {
      o.quotes = true;
    } else if (arg == "--blank-rows") {
      o.blank_rows_percent = static_cast<unsigned>(Number(value()));
    } else if (arg == "--crlf") {
      o.crlf = true;
    } else if (arg == "--out") {
      o.out = value();
    } else {
      Usage();
    }
  }
  if (o.names == 0 || o.names > o.rows * 2) Usage();
  if (o.second_names == 0) o.second_names = o.names;
  if (o.two_mode && (o.names > o.rows || o.second_names > o.rows)) Usage();
  return o;
}

// splitmix64: small, fast and the same on every machine.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ULL + 0x632BE59BD9B4E019ULL) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
  uint64_t Below(uint64_t n) { return Next() % n; }

 private:
  uint64_t state_;
};

// Syllables of exactly three bytes, distinct after folding, so that a sequence of them spells one
// sequence only. Some hold a two-byte UTF-8 letter.
const char* const kSyllables[64] = {
    "bar",       "ben",       "cor",       "dal",       "den",       "fin",       "gar",
    "hol",       "jan",       "kar",       "lin",       "mar",       "nor",       "pet",
    "ros",       "sal",       "tor",       "van",       "wil",       "zen",       "ber",
    "cal",       "dor",       "fel",       "gun",       "han",       "ivo",       "kim",
    "lau",       "mor",       "nil",       "ols",       "par",       "qui",       "rik",
    "sen",       "tan",       "ulf",       "ver",       "wen",       "yng",       "zor",
    "ast",       "bro",       "che",       "dun",       "eri",       "fox",       "gil",
    "hum",       "isk",       "jor",       "kel",       "lun",       "mic",       "nas",
    "\xc3\xa9n", "\xc3\xb8r", "\xc3\xbcl", "\xc3\xa5s", "r\xc3\xa9", "s\xc3\xb8", "t\xc3\xbc",
    "l\xc3\xa5"};

// Given names, distinct after folding and without blanks; the empty one gives a surname alone.
const char* const kGiven[16] = {"Anna",  "Bjorn", "Carla", "David", "Eva",   "Farid",
                                "Grete", "",      "Hugo",  "Ines",  "Jonas", "Karin",
                                "Lars",  "Mia",   "Nils",  "Olga"};

// Name number `index` of a pool. Pool 1 spells "Given Surname"; pool 2 spells "Surname Given" with
// a dash, so the two pools never share a name.
std::string MakeName(uint64_t index, int pool) {
  const char* given = kGiven[index % 16];
  uint64_t j = index / 16;
  // Two leading syllables that depend on the index alone keep the names about as long as real ones;
  // the name stays a sequence of three-byte syllables that only this index spells.
  std::string surname = kSyllables[(index * 37) % 64];
  surname += kSyllables[(index / 64 * 11 + 5) % 64];
  // Bijective base 64: every j has its own syllable sequence.
  do {
    surname += kSyllables[j % 64];
    j = j / 64;
    if (j == 0) break;
    --j;
  } while (true);
  surname[0] = static_cast<char>(surname[0] - ('a' <= surname[0] && surname[0] <= 'z' ? 32 : 0));
  if (pool == 1) return *given ? std::string(given) + " " + surname : surname;
  return *given ? surname + "-" + given : surname + "-";
}

// The name as one row spells it: mostly as introduced, sometimes in other letter case.
void Spell(const std::string& name, Random& random, std::string& out) {
  const uint64_t r = random.Below(100);
  if (r < 90) {
    out += name;
    return;
  }
  for (char c : name) {
    if (r < 95 && 'a' <= c && c <= 'z') c = static_cast<char>(c - 32);
    if (r >= 95 && 'A' <= c && c <= 'Z') c = static_cast<char>(c + 32);
    out += c;
  }
}

// Hands out names of one pool: exactly `distinct` of them over `draws` draws, new ones spread over
// the whole table, repeated ones with a probability falling about as 1/rank.
class Pool {
 public:
  Pool(uint64_t distinct, uint64_t draws, int number)
      : distinct_(distinct), left_(draws), number_(number) {}
  const std::string& Draw(Random& random) {
    const uint64_t missing = distinct_ - names_.size();
    const bool fresh =
        names_.empty() ||
        (missing > 0 && random.Unit() * static_cast<double>(left_) < static_cast<double>(missing));
    --left_;
    if (fresh) {
      names_.push_back(MakeName(names_.size(), number_));
      return names_.back();
    }
    const double span = std::log(static_cast<double>(names_.size()) + 1.0);
    auto rank = static_cast<uint64_t>(std::exp(random.Unit() * span)) - 1;
    if (rank >= names_.size()) rank = names_.size() - 1;
    return names_[rank];
  }

 private:
  std::vector<std::string> names_;
  uint64_t distinct_;
  uint64_t left_;
  int number_;
};

}  // namespace

int main(int argc, char** argv) {
  const Options o = Parse(argc, argv);
  std::FILE* out = o.out.empty() ? stdout : std::fopen(o.out.c_str(), "wb");
  if (out == nullptr) {
    std::perror(o.out.c_str());
    return 1;
  }
  static char buffer[1 << 20];
  std::setvbuf(out, buffer, _IOFBF, sizeof buffer);

  Random random(o.seed);
  Pool first(o.names, o.two_mode ? o.rows : o.rows * 2, 1);
  Pool second(o.second_names, o.rows, 2);
  const std::string_view eol = o.crlf ? "\r\n" : "\n";
  std::string line = "source,target,weight";
  line += eol;
  std::fwrite(line.data(), 1, line.size(), out);
  const auto cell = [&](const std::string& name) {
    if (o.quotes && random.Below(4) == 0) {
      line += '"';
      Spell(name, random, line);
      line += '"';
    } else {
      Spell(name, random, line);
    }
  };
  for (uint64_t row = 0; row < o.rows; ++row) {
    line.clear();
    if (o.blank_rows_percent > 0 && random.Below(100) < o.blank_rows_percent) {
      if (random.Below(2) == 0) line += " \t";
      line += eol;
    }
    cell(first.Draw(random));
    line += ',';
    cell(o.two_mode ? second.Draw(random) : first.Draw(random));
    line += ',';
    line += std::to_string(1 + random.Below(random.Below(8) == 0 ? 1000 : 9));
    line += eol;
    if (std::fwrite(line.data(), 1, line.size(), out) != line.size()) {
      std::perror("write");
      return 1;
    }
  }
  if (std::fflush(out) != 0 || (out != stdout && std::fclose(out) != 0)) {
    std::perror("write");
    return 1;
  }
  return 0;
}
