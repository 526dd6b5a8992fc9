// SPDX-License-Identifier: MIT
#include "engine/workbook/xml_reader.h"

#include <algorithm>
#include <cstring>

#include "engine/byte_scan.h"
#include "engine/messages.h"
#include "engine/run_error.h"
#include "engine/workbook/book_parts.h"

namespace tabulink {
namespace {

// A pull reader for UTF-8 XML over a sliding buffer. Next gives start, end and text tokens, while
// open_, names_ and declarations_ serve as stacks that match end tags and resolve prefixes.
// SimpleChild, OpenElement, CloseElement and Leaf are shortcuts for plain spellings: they look at
// what is already buffered and, when they return false, have consumed nothing, so the caller goes
// on with Next. Names, values and text are handed out as views and hold until the reader moves on.
constexpr size_t kFirstBufferSize = size_t{1} << 18;
// Start tags beyond this depth fail. Skip counts from the element it skips, so there the bound
// applies to the depth below that element.
constexpr size_t kDeepest = 256;
constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool IsAllBlank(std::string_view text) { return std::all_of(text.begin(), text.end(), IsBlank); }

// The prefix and local part of a qualified name.
std::pair<std::string_view, std::string_view> Split(std::string_view qualified) {
  const size_t colon = qualified.find(':');
  // No colon means an empty prefix, which Resolve takes as the default namespace for elements.
  if (colon == std::string_view::npos) return {{}, qualified};
  return {qualified.substr(0, colon), qualified.substr(colon + 1)};
}

}  // namespace

XmlReader::XmlReader(ByteSource& source, std::vector<Namespace> namespaces, std::string archive,
                     std::string part)
    : source_(source),
      namespaces_(std::move(namespaces)),
      archive_(std::move(archive)),
      part_(std::move(part)),
      buffer_(kFirstBufferSize, '\0') {}

void XmlReader::Fail(std::string_view what) const {
  throw BadWorkbookError(archive_, messages::WorkbookBadXml(part_, what));
}

// Moves the unread bytes to the front before reading more, so each offset and view into the buffer
// is void after a call. Code that calls it in a loop therefore counts from pos_. False means that
// the source has no more.
bool XmlReader::Fill() {
  if (source_done_) return false;
  if (pos_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
  }
  // Still full after the move, so a single token takes up the whole buffer. It doubles, from 256
  // KiB to 512 KiB and so on, until the cap makes the token an error.
  if (end_ == buffer_.size()) {
    if (buffer_.size() >= kLongestToken) Fail("a tag or text longer than 64 MiB");
    buffer_.resize(std::min(buffer_.size() * 2, kLongestToken));
  }
  const size_t n = source_.Read(buffer_.data() + end_, buffer_.size() - end_);
  if (n == 0) {
    source_done_ = true;
    return false;
  }
  end_ += n;
  return true;
}

// False when the source ends first; whatever bytes there are then remain readable between pos_ and
// end_.
bool XmlReader::Have(size_t count) {
  while (end_ - pos_ < count) {
    if (!Fill()) return false;
  }
  return true;
}

// Gives the buffer offset just past `end`, to be used with pos_ as it stands after the call.
// `from` passes over the token's opening, so that the dashes of "<!--" are not taken for part of
// "-->".
size_t XmlReader::FindEnd(std::string_view end, size_t from) {
  size_t scanned = from;  // relative to pos_, which Fill may move
  for (;;) {
    const std::string_view rest(buffer_.data() + pos_, end_ - pos_);
    const size_t at = rest.find(end, scanned);
    if (at != std::string_view::npos) return pos_ + at + end.size();
    // Backs up by one byte less than the terminator's length, since it may be split between two
    // reads: with 10 bytes seen and "-->" sought, the search resumes at 8, where a "--" may be
    // waiting.
    scanned = std::max(scanned, rest.size() >= end.size() ? rest.size() - end.size() + 1 : 0);
    if (!Fill()) Fail("the part ends inside a tag, comment or CDATA section");
  }
}

size_t XmlReader::FindTagEnd() {
  size_t at = 1;  // relative to pos_
  // Kept across refills. A '>' inside a quoted value does not end the tag, and the other kind of
  // quote inside a value does not close it.
  char quote = 0;
  for (;;) {
    const char* data = buffer_.data() + pos_;
    const size_t size = end_ - pos_;
    for (; at < size; ++at) {
      const char c = data[at];
      if (quote != 0) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        return pos_ + at;
      } else if (c == '<') {
        Fail("a '<' inside a tag");
      }
    }
    if (!Fill()) Fail("the part ends inside a tag");
  }
}

int XmlReader::Resolve(std::string_view prefix, bool attribute) const {
  // An attribute without a prefix belongs to no namespace; unlike an element's, its name does not
  // take the default one.
  if (attribute && prefix.empty()) return kNoNamespace;
  if (prefix == "xml") return IdOf(kXmlNamespace);
  // The default namespace is remembered along with the version of the declarations it was found
  // under; any declaration added or dropped changes the version and forces a new search.
  if (prefix.empty() && default_version_ == declarations_version_) return default_ns_;
  // From the latest declaration back, so the innermost one of a prefix wins.
  for (auto it = declarations_.rbegin(); it != declarations_.rend(); ++it) {
    if (it->prefix != prefix) continue;
    if (prefix.empty()) {
      default_ns_ = it->ns;
      default_version_ = declarations_version_;
    }
    return it->ns;
  }
  if (prefix.empty()) return kNoNamespace;
  Fail("the prefix '" + std::string(prefix) + "' is not declared");
}

int XmlReader::IdOf(std::string_view uri) const {
  for (const Namespace& known : namespaces_) {
    if (known.uri == uri) return known.id;
  }
  // An unknown namespace is no error: its elements match none of the ids asked for, and the caller
  // passes them by.
  return kOtherNamespace;
}

// Returns `raw` itself when there is nothing to change, otherwise a view of `scratch`, so the
// result lives no longer than the one it points into. StartTag tells the two apart by the data
// pointer.
std::string_view XmlReader::Decode(std::string_view raw, bool attribute, std::string& scratch) {
  const bool plain = std::none_of(raw.begin(), raw.end(), [attribute](char c) {
    return c == '&' || c == '\r' || (attribute && (c == '\t' || c == '\n'));
  });
  if (plain) return raw;
  scratch.clear();
  for (size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '\r') {
      // CR LF counts as one line end and gives one character, a line feed in text or a blank in an
      // attribute value.
      if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
      scratch += attribute ? ' ' : '\n';
    } else if (attribute && (c == '\t' || c == '\n')) {
      scratch += ' ';
    } else if (c != '&') {
      scratch += c;
    } else {
      const size_t semicolon = raw.find(';', i);
      // The bound on the distance keeps a lone '&' from being paired with a semicolon far behind
      // it; the longest references accepted, such as "&#x10FFFF;", fit well within it.
      if (semicolon == std::string_view::npos || semicolon - i > 12) Fail("a stray '&'");
      const std::string_view entity = raw.substr(i + 1, semicolon - i - 1);
      i = semicolon;
      if (entity == "lt") {
        scratch += '<';
      } else if (entity == "gt") {
        scratch += '>';
      } else if (entity == "amp") {
        scratch += '&';
      } else if (entity == "quot") {
        scratch += '"';
      } else if (entity == "apos") {
        scratch += '\'';
      } else if (entity.size() >= 2 && entity[0] == '#') {
        const bool hex = entity[1] == 'x';
        const std::string_view digits = entity.substr(hex ? 2 : 1);
        uint32_t code = 0;
        bool valid = !digits.empty();
        for (const char d : digits) {
          uint32_t value = 0;
          if (d >= '0' && d <= '9') {
            value = static_cast<uint32_t>(d - '0');
          } else if (hex && d >= 'a' && d <= 'f') {
            value = static_cast<uint32_t>(d - 'a' + 10);
          } else if (hex && d >= 'A' && d <= 'F') {
            value = static_cast<uint32_t>(d - 'A' + 10);
          } else {
            valid = false;
            break;
          }
          code = code * (hex ? 16 : 10) + value;
          // Checked after each digit, so `code` stays small enough that the next multiplication
          // cannot overflow 32 bits, however many digits follow. For "&#65;" it goes 6, then 65,
          // which is 'A'.
          if (code > 0x10FFFF) valid = false;
          if (!valid) break;
        }
        // Zero and the surrogate halves are within the range but are not characters that XML
        // allows.
        if (!valid || code == 0 || (code >= 0xD800 && code <= 0xDFFF)) {
          Fail("a character reference to no character");
        }
        AppendUtf8(code, scratch);
      } else {
        Fail("the entity '&" + std::string(entity) + ";', which XML does not define");
      }
    }
  }
  return scratch;
}

XmlReader::Token XmlReader::Next() {
  // A self-closed tag gave its start token last time and owes an end token now. ns_ and local_
  // still hold its name, so the caller can ask for it as after a written end tag.
  if (pending_end_) {
    pending_end_ = false;
    PopElement();
    return Token::kEnd;
  }
  if (!started_) {
    started_ = true;
    // A byte order mark may stand at the very start, so this is looked at once, before the first
    // token.
    if (Have(3) && std::string_view(buffer_.data() + pos_, 3) == "\xEF\xBB\xBF") pos_ += 3;
    if (Have(2) && (std::string_view(buffer_.data() + pos_, 2) == "\xFE\xFF" ||
                    std::string_view(buffer_.data() + pos_, 2) == "\xFF\xFE")) {
      Fail("UTF-16, where UTF-8 is expected");
    }
  }
  for (;;) {
    if (pos_ == end_ && !Fill()) {
      // The end of the document is reported just when all elements are closed. Loops that wait for
      // an element's end can count on either getting it or failing here.
      if (!open_.empty()) Fail("the part ends inside an element");
      return Token::kEndOfDocument;
    }
    if (buffer_[pos_] != '<') {
      const Token token = Text();
      if (open_.empty()) {
        // Blanks and line ends around the root are dropped. Inside elements even blank text is
        // returned, and it is up to the caller to ignore it.
        if (!IsAllBlank(text_)) Fail("text outside the root element");
        continue;
      }
      return token;
    }
    if (!Have(2)) Fail("the part ends inside a tag");
    const char second = buffer_[pos_ + 1];
    if (second == '/') return EndTag(FindEnd(">", 2) - 1);
    // Processing instructions, the XML declaration among them, are passed over without being read.
    if (second == '?') {
      pos_ = FindEnd("?>", 2);
      continue;
    }
    if (second == '!') {
      // The result is not needed: near the end of the part fewer bytes may be left, and the view
      // below is cut to what is there.
      Have(9);
      const std::string_view head(buffer_.data() + pos_, std::min<size_t>(9, end_ - pos_));
      if (head.starts_with("<!--")) {
        pos_ = FindEnd("-->", 4);
        continue;
      }
      if (head == "<![CDATA[") {
        // The end is found before the view is formed, because the search may refill the buffer and
        // move pos_. The 9 and the 3 cut off "<![CDATA[" and "]]>".
        const size_t end = FindEnd("]]>", 9);
        const std::string_view raw(buffer_.data() + pos_ + 9, end - 3 - (pos_ + 9));
        pos_ = end;
        if (open_.empty()) Fail("text outside the root element");
        text_ = raw;
        // References mean nothing in a CDATA section, so Decode is not used; line ends still have
        // to become single line feeds. A CR before a line feed is dropped, and one by itself is
        // replaced.
        if (raw.find('\r') != std::string_view::npos) {
          text_scratch_.clear();
          for (size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] != '\r') {
              text_scratch_ += raw[i];
            } else if (i + 1 >= raw.size() || raw[i + 1] != '\n') {
              text_scratch_ += '\n';
            }
          }
          text_ = text_scratch_;
        }
        return Token::kText;
      }
      Fail("a document type declaration, which is not read");
    }
    return StartTag();
  }
}

// Collects the run up to the next '<' in the buffer before decoding it, so that a reference or a
// CR LF pair is not cut in two by a refill. A comment or CDATA section still splits a text into
// several tokens.
XmlReader::Token XmlReader::Text() {
  size_t scanned = 0;
  for (;;) {
    const void* lt = std::memchr(buffer_.data() + pos_ + scanned, '<', end_ - pos_ - scanned);
    if (lt != nullptr) {
      const size_t at = static_cast<size_t>(static_cast<const char*>(lt) - buffer_.data());
      text_ = Decode(std::string_view(buffer_.data() + pos_, at - pos_), false, text_scratch_);
      pos_ = at;
      return Token::kText;
    }
    // What has been searched need not be searched again: a '<' is one byte and cannot straddle two
    // reads.
    scanned = end_ - pos_;
    if (!Fill()) {
      text_ = Decode(std::string_view(buffer_.data() + pos_, end_ - pos_), false, text_scratch_);
      pos_ = end_;
      return Token::kText;
    }
  }
}

// Parses the tag at pos_ as far as the buffer goes; false means that it ran out. The names and
// values it stores view the buffer, so after a refill the caller starts it over from the '<'.
// Values are left undecoded.
bool XmlReader::ParseStartTag(size_t& end, bool& self_closing) {
  const char* data = buffer_.data();
  raw_attributes_.clear();
  size_t at = pos_ + 1;
  while (at < end_ && !IsBlank(data[at]) && data[at] != '/' && data[at] != '>') ++at;
  qualified_ = std::string_view(data + pos_ + 1, at - pos_ - 1);
  for (;;) {
    while (at < end_ && IsBlank(data[at])) ++at;
    if (at >= end_) return false;
    const char c = data[at];
    if (c == '>') {
      end = at;
      self_closing = false;
      return true;
    }
    if (c == '/') {
      if (at + 1 >= end_) return false;
      if (data[at + 1] != '>') Fail("a '/' inside a tag");
      end = at + 1;
      self_closing = true;
      return true;
    }
    if (c == '<') Fail("a '<' inside a tag");
    const size_t name_start = at;
    while (at < end_ && data[at] != '=' && !IsBlank(data[at]) && data[at] != '>' &&
           data[at] != '/') {
      ++at;
    }
    const std::string_view attribute(data + name_start, at - name_start);
    while (at < end_ && IsBlank(data[at])) ++at;
    if (at >= end_) return false;
    if (data[at] != '=') Fail("an attribute without a value");
    ++at;
    while (at < end_ && IsBlank(data[at])) ++at;
    if (at >= end_) return false;
    if (data[at] != '"' && data[at] != '\'') Fail("an attribute value without quotes");
    const char quote = data[at];
    const size_t value_start = ++at;
    // Jumps straight to the matching quote, so a '>', '/' or '=' inside the value is not taken for
    // markup.
    const void* close = std::memchr(data + at, quote, end_ - at);
    if (close == nullptr) return false;
    at = static_cast<size_t>(static_cast<const char*>(close) - data);
    raw_attributes_.push_back({attribute, std::string_view(data + value_start, at - value_start)});
    ++at;
  }
}

XmlReader::Token XmlReader::StartTag() {
  size_t end = 0;
  bool self_closing = false;
  while (!ParseStartTag(end, self_closing)) {
    if (!Fill()) Fail("the part ends inside a tag");
  }
  if (qualified_.empty()) Fail("a tag without a name");
  if (open_.size() >= kDeepest) Fail("elements nested too deep");

  attributes_.clear();
  const size_t declarations_before = declarations_.size();
  size_t decoded = 0;
  for (const RawAttribute& raw : raw_attributes_) {
    // One scratch string for each value that needed decoding, as all the values of a tag must be
    // readable at the same time. A slot that Decode did not use is offered to the next attribute.
    if (decoded == attribute_scratch_.size()) attribute_scratch_.emplace_back();
    std::string_view value = Decode(raw.value, true, attribute_scratch_[decoded]);
    if (value.data() == attribute_scratch_[decoded].data()) ++decoded;
    const std::string_view attribute = raw.name;
    if (attribute == "xmlns" || attribute.starts_with("xmlns:")) {
      const std::string_view prefix =
          attribute.size() > 5 ? attribute.substr(6) : std::string_view();
      // An empty value takes the default namespace back, so elements without a prefix are in none
      // from here on.
      const int ns = value.empty() ? kNoNamespace : IdOf(value);
      declarations_.push_back({std::string(prefix), ns, open_.size() + 1});
      ++declarations_version_;
      continue;
    }
    attributes_.push_back({kNoNamespace, attribute, value});
  }
  // A second pass, because a tag may use a prefix before the attribute that declares it.
  for (Attr& attr : attributes_) {
    const size_t colon = attr.local.find(':');
    if (colon == std::string_view::npos) continue;
    attr.ns = Resolve(attr.local.substr(0, colon), true);
    attr.local.remove_prefix(colon + 1);
  }
  const auto [prefix, local] = Split(qualified_);
  ns_ = Resolve(prefix, false);
  local_ = local;
  // Remembers where the name starts in names_ and how many declarations there were before this
  // tag, so that PopElement can cut both back to that state.
  open_.push_back({names_.size(), qualified_.size(), declarations_before});
  names_ += qualified_;
  pos_ = end + 1;
  // For a self-closed tag the element counts as open until the next call, just as if its end tag
  // were still to come.
  pending_end_ = self_closing;
  return Token::kStart;
}

// To be called right after a start tag. For "<v>57</v>" head is 3 and close is 5, the text is
// bytes 3 to 5, and pos_ moves by 5 + 3 + 1 = 9, the length of it all. The namespace is not
// checked, and the text must be copied before reading on.
bool XmlReader::SimpleChild(std::string_view name, std::string_view& text) {
  if (pending_end_) return false;
  const std::string_view rest(buffer_.data() + pos_, end_ - pos_);
  // <name>text</name>, all of it in the buffer, the text without references or CRs.
  const size_t head = name.size() + 2;
  if (rest.size() < 2 * head + 1 || rest[0] != '<' || rest[head - 1] != '>' ||
      rest.substr(1, name.size()) != name) {
    return false;
  }
  const size_t close = rest.find('<', head);
  // Room for the whole end tag is checked here, so the comparisons below stay within the buffered
  // bytes.
  if (close == std::string_view::npos || rest.size() - close < head + 1) return false;
  if (rest[close + 1] != '/' || rest.substr(close + 2, name.size()) != name ||
      rest[close + 2 + name.size()] != '>') {
    return false;
  }
  text = rest.substr(head, close - head);
  for (const char c : text) {
    // Such a text would need decoding, so it is left to the ordinary tokens; pos_ has not moved
    // yet.
    if (c == '&' || c == '\r') return false;
  }
  pos_ += close + head + 1;
  return true;
}

int XmlReader::ElementNamespace(std::string_view qualified) const {
  const size_t colon = qualified.find(':');
  if (colon == std::string_view::npos) return Resolve({}, false);
  const std::string_view prefix = qualified.substr(0, colon);
  for (const ResolvedPrefix& known : prefixes_) {
    // A remembered prefix counts under the version of the declarations it was resolved with; after
    // any change the same prefix may mean another namespace.
    if (known.version == declarations_version_ && known.prefix == prefix) return known.ns;
  }
  // The entries are replaced in turn, oldest first.
  ResolvedPrefix& entry = prefixes_[next_prefix_++ % std::size(prefixes_)];
  entry.ns = Resolve(prefix, false);
  entry.prefix.assign(prefix);
  entry.version = declarations_version_;
  return entry.ns;
}

// A prefix that means `ns` at this point, the latest declared first. False when there is none,
// which includes the case that `ns` is just the default namespace.
bool XmlReader::PrefixOf(int ns, std::string_view& prefix) const {
  for (auto it = declarations_.rbegin(); it != declarations_.rend(); ++it) {
    if (it->ns != ns || it->prefix.empty()) continue;
    // A later declaration of the same prefix would hide this one.
    if (Resolve(it->prefix, false) != ns) continue;
    prefix = it->prefix;
    return true;
  }
  return false;
}

namespace {

// The offset in [data, data + size) of the first '>', or `size` when there is none or when a byte
// before it is one that a start tag read in one step may not hold: '&', '<', an apostrophe or a
// control character (a tab or line end, which an attribute value turns into a blank).
size_t PlainTagEnd(const char* data, size_t size) {
  size_t i = 0;
#if TABULINK_SSE2_SCANS
  const __m128i gt = _mm_set1_epi8('>');
  const __m128i amp = _mm_set1_epi8('&');
  const __m128i lt = _mm_set1_epi8('<');
  const __m128i apostrophe = _mm_set1_epi8('\'');
  const __m128i control = _mm_set1_epi8(0x1F);
  for (; i + 16 <= size; i += 16) {
    __m128i v;
    std::memcpy(&v, data + i, sizeof v);
    // The larger of a byte and 0x1F equals 0x1F just when the byte is at most 0x1F. The comparison
    // is unsigned, so the bytes of UTF-8 characters, from 0x80 up, are not taken for control
    // characters.
    const __m128i bad = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(v, amp), _mm_cmpeq_epi8(v, lt)),
        _mm_or_si128(_mm_cmpeq_epi8(v, apostrophe),
                     _mm_cmpeq_epi8(_mm_max_epu8(v, control), control)));
    const auto end_mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, gt)));
    const auto bad_mask = static_cast<unsigned>(_mm_movemask_epi8(bad));
    if ((end_mask | bad_mask) == 0) continue;
    const auto first = static_cast<unsigned>(__builtin_ctz(end_mask | bad_mask));
    // The lowest bit decides, whichever mask it is in. A bad byte that comes after the '>' belongs
    // to what follows the tag and does no harm.
    return (bad_mask >> first & 1) != 0 ? size : i + first;
  }
#endif
  // The last bytes, fewer than 16, or all of them where the block scan is not built in.
  for (; i < size; ++i) {
    const char c = data[i];
    if (c == '>') return i;
    if (c == '&' || c == '<' || c == '\'' || static_cast<unsigned char>(c) < ' ') return size;
  }
  return size;
}

// The offset in [data, data + size) of the first '<', '&' or CR, or `size` when there is none.
size_t PlainTextEnd(const char* data, size_t size) {
  size_t i = 0;
#if TABULINK_SSE2_SCANS
  const __m128i lt = _mm_set1_epi8('<');
  const __m128i amp = _mm_set1_epi8('&');
  const __m128i cr = _mm_set1_epi8('\r');
  for (; i + 16 <= size; i += 16) {
    __m128i v;
    std::memcpy(&v, data + i, sizeof v);
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(v, lt), _mm_cmpeq_epi8(v, amp)), _mm_cmpeq_epi8(v, cr))));
    // The bit's position in the mask is the byte's position in the block.
    if (mask != 0) return i + static_cast<unsigned>(__builtin_ctz(mask));
  }
#endif
  for (; i < size; ++i) {
    if (data[i] == '<' || data[i] == '&' || data[i] == '\r') return i;
  }
  return size;
}

// Does not check any length: the caller has made sure that `data` holds text.size() bytes.
bool SameBytes(const char* data, std::string_view text) {
  for (size_t k = 0; k < text.size(); ++k) {
    if (data[k] != text[k]) return false;
  }
  return true;
}

}  // namespace

// Expects `at` just past the element's name. On success it stands at the '>' or at the '/' of a
// "/>", which is how callers tell a self-closed tag. On false the reader has not moved, though
// `leaf` may be partly filled.
bool XmlReader::LeafAttributes(size_t& at, size_t& tag_end, LeafElement& leaf) {
  const char* data = buffer_.data();
  const size_t end = end_;
  // The tag up to its '>', none of it a byte that needs decoding; then its attributes, each
  // name="value" (a '>' in a value ends the tag early, and the tag does not parse).
  tag_end = at + PlainTagEnd(data + at, end - at);
  // Either the tag is not wholly in the buffer or it holds a byte that needs the full parser; Next
  // deals with both.
  if (tag_end >= end) return false;
  leaf.attribute_count = 0;
  leaf.has_child = false;
#if TABULINK_SSE2_SCANS
  // A tag of 20 to 128 bytes by masks of its quotes, blanks and the bytes a name may not hold
  // (a shorter one is read faster byte by byte).
  if (tag_end - at >= 20 && tag_end - at <= 128 && buffer_.size() - at >= 128) {
    return MaskedAttributes(at, tag_end, leaf);
  }
#endif
  for (;;) {
    while (data[at] == ' ') ++at;
    // The scan for blanks needs no bound of its own, because the '>' at tag_end stops it.
    if (at == tag_end || (data[at] == '/' && at + 1 == tag_end)) break;
    const size_t name_start = at;
    while (data[at] != '=' && data[at] != ' ' && data[at] != '"' && at < tag_end) ++at;
    if (at + 1 >= tag_end || data[at] != '=' || data[at + 1] != '"') return false;
    // More attributes than the leaf has room for is no error; the general path takes the tag
    // instead.
    if (leaf.attribute_count == std::size(leaf.attributes)) return false;
    const std::string_view name(data + name_start, at - name_start);
    // A namespace declaration has to be entered in declarations_, which StartTag does. Refusing it
    // here also means that the namespace found before the attributes holds for the tag.
    if (name.empty() || name.starts_with("xmlns")) return false;
    at += 2;
    // Values are short: a loop, not a call.
    size_t value_end = at;
    while (value_end < tag_end && data[value_end] != '"') ++value_end;
    if (value_end == tag_end) return false;
    leaf.attributes[leaf.attribute_count++] = {name,
                                               std::string_view(data + at, value_end - at)};
    at = value_end + 1;
    if (data[at] != ' ' && data[at] != '/' && at != tag_end) return false;
  }
  return true;
}

#if TABULINK_SSE2_SCANS
namespace {

// 128 bits, one a byte of a tag.
struct TagMask {
  uint64_t words[2] = {0, 0};

  // The first set bit at or after `from`, or 128.
  size_t Next(size_t from) const {
    if (from < 64) {
      // The shift clears the bits below `from`. A set bit 70 is bit 6 of the second word, hence
      // the 64 added further down.
      const uint64_t w = words[0] & (~uint64_t{0} << from);
      if (w != 0) return static_cast<size_t>(__builtin_ctzll(w));
      from = 64;
    }
    if (from < 128) {
      const uint64_t w = words[1] & (~uint64_t{0} << (from - 64));
      if (w != 0) return 64 + static_cast<size_t>(__builtin_ctzll(w));
    }
    return 128;
  }
};

}  // namespace

// Does the work of the loop in LeafAttributes, under the same rules and with the same meaning of
// `at`, by jumping from one marked byte to the next.
bool XmlReader::MaskedAttributes(size_t& at, size_t tag_end, LeafElement& leaf) {
  const char* data = buffer_.data() + at;
  const size_t size = tag_end - at;
  TagMask quotes, blanks, stops;  // stops: a blank, '=' or '/', which end a name
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i blank = _mm_set1_epi8(' ');
  const __m128i equals = _mm_set1_epi8('=');
  const __m128i slash = _mm_set1_epi8('/');
  for (size_t i = 0; i < size; i += 16) {
    __m128i v;
    std::memcpy(&v, data + i, sizeof v);
    const __m128i is_blank = _mm_cmpeq_epi8(v, blank);
    const auto q = static_cast<uint64_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, quote)));
    const auto b = static_cast<uint64_t>(_mm_movemask_epi8(is_blank));
    const auto e = static_cast<uint64_t>(_mm_movemask_epi8(
        _mm_or_si128(is_blank, _mm_or_si128(_mm_cmpeq_epi8(v, equals), _mm_cmpeq_epi8(v, slash)))));
    // Block i starts at byte i, so its 16 bits go to word i / 64, shifted by i % 64: the block at
    // 80 fills bits 16 to 31 of the second word.
    quotes.words[i / 64] |= q << (i % 64);
    blanks.words[i / 64] |= b << (i % 64);
    stops.words[i / 64] |= e << (i % 64);
  }
  // Bits past the tag's end are none of it.
  const auto keep = [size](TagMask& mask) {
    // With a size of 70 the first word stays whole and the second keeps its low 6 bits. Quotes of
    // the text after the tag would otherwise be taken for those of an attribute.
    for (size_t w = 0; w < 2; ++w) {
      const size_t from = w * 64;
      if (size <= from) {
        mask.words[w] = 0;
      } else if (size - from < 64) {
        mask.words[w] &= (uint64_t{1} << (size - from)) - 1;
      }
    }
  };
  keep(quotes);
  keep(blanks);
  keep(stops);
  TagMask non_blanks;
  non_blanks.words[0] = ~blanks.words[0];
  non_blanks.words[1] = ~blanks.words[1];
  size_t p = 0;
  for (;;) {
    // Turning the blanks round has set the bits past the tag, so the result is held to `size`.
    p = std::min(non_blanks.Next(p), size);
    if (p == size) break;
    if (data[p] == '/') {
      if (p + 1 == size) break;
      return false;
    }
    // name="value": the name up to the '=' before the first quote, the value up to the next.
    const size_t open = quotes.Next(p);
    if (open >= size) return false;
    const size_t close = quotes.Next(open + 1);
    if (close >= size) return false;
    // At least one letter and the '=' must stand before the quote, and the first stop from p on
    // must be that '='. For r="B7" at p = 1 the quotes are at 3 and 6: the name is the one byte at
    // 1, the value bytes 4 and 5, and p goes on to 7.
    if (open < p + 2 || data[open - 1] != '=' || stops.Next(p) < open - 1) return false;
    if (leaf.attribute_count == std::size(leaf.attributes)) return false;
    const std::string_view name(data + p, open - 1 - p);
    if (name.starts_with("xmlns")) return false;
    leaf.attributes[leaf.attribute_count++] = {name,
                                               std::string_view(data + open + 1, close - open - 1)};
    p = close + 1;
    if (p < size && data[p] != ' ' && data[p] != '/') return false;
  }
  // p is now either the tag's size, which puts `at` on the '>', or the place of a closing '/' just
  // before it.
  at += p;
  return true;
}
#endif

// Enters an element as a start token would, but its attributes are in `leaf` and Attribute finds
// none. The root is left to Next, and so is a tag nested too deep, which StartTag then reports.
bool XmlReader::OpenElement(std::string_view element, int ns, LeafElement& leaf) {
  if (pending_end_ || open_.empty() || open_.size() >= kDeepest) return false;
  const char* data = buffer_.data();
  size_t at = pos_;
  if (end_ - at < element.size() + 3 || data[at] != '<' || !SameBytes(data + at + 1, element)) {
    return false;
  }
  at += 1 + element.size();
  // The name must end here, or "row" would also match the beginning of a longer name.
  if (data[at] != ' ' && data[at] != '>') return false;
  if (ElementNamespace(element) != ns) return false;
  size_t tag_end = 0;
  // A self-closed tag would owe an end token, so it is left to Next.
  if (!LeafAttributes(at, tag_end, leaf) || data[at] == '/') return false;
  const size_t colon = element.find(':');
  ns_ = ns;
  local_ = colon == std::string_view::npos ? element : element.substr(colon + 1);
  qualified_ = element;
  attributes_.clear();
  // The tag declares no namespace, so the count recorded is the present one and closing the
  // element drops nothing.
  open_.push_back({names_.size(), element.size(), declarations_.size()});
  names_ += element;
  pos_ = tag_end + 1;
  return true;
}

// Closes the innermost element if its end tag is next and spelled without blanks. ns_ and local_
// are not updated, so the caller should go by the result and not ask for the name.
bool XmlReader::CloseElement() {
  if (pending_end_ || open_.empty()) return false;
  const Open& open = open_.back();
  const size_t size = open.name_size + 3;  // "</" name ">"
  if (end_ - pos_ < size) return false;
  const char* data = buffer_.data() + pos_;
  if (data[0] != '<' || data[1] != '/' || data[size - 1] != '>' ||
      std::memcmp(data + 2, names_.data() + open.name_at, open.name_size) != 0) {
    return false;
  }
  pos_ += size;
  // `open` refers to the entry that is removed here and must not be used after it; `size` was
  // copied for that reason.
  PopElement();
  return true;
}

// Reads an element that is self-closed or has the one child and nothing else. It is never entered
// in open_, so the depth is the same before and after. All checks come before pos_ is set, so
// false leaves the reader at the element's '<'.
bool XmlReader::Leaf(std::string_view element, std::string_view child, int ns, int child_ns,
                     LeafElement& leaf) {
  if (pending_end_ || open_.empty()) return false;
  const char* data = buffer_.data();
  const size_t end = end_;
  size_t at = pos_;
  // "<element" and a blank, "/" or ">".
  if (end - at < element.size() + 3 || data[at] != '<' || !SameBytes(data + at + 1, element)) {
    return false;
  }
  at += 1 + element.size();
  if (data[at] != ' ' && data[at] != '/' && data[at] != '>') return false;
  if (ElementNamespace(element) != ns) return false;
  size_t tag_end = 0;
  if (!LeafAttributes(at, tag_end, leaf)) return false;
  if (data[at] == '/') {
    if (at + 1 >= end || data[at + 1] != '>') return false;
    pos_ = at + 2;
    return true;
  }
  ++at;  // '>'
  // "<child>text</child></element>"
  const size_t head = child.size() + 2;
  if (end - at < 2 * head + 1 || data[at] != '<' || data[at + head - 1] != '>' ||
      !SameBytes(data + at + 1, child)) {
    return false;
  }
  const size_t close = at + head + PlainTextEnd(data + at + head, end - at - head);
  // The text ended at a reference or CR, or ran to the end of the buffer; each of these needs the
  // ordinary tokens.
  if (close >= end || data[close] != '<') return false;
  const std::string_view text(data + at + head, close - at - head);
  // "</child></element>"
  const size_t tail = head + 1 + element.size() + 3;
  if (end - close < tail || data[close + 1] != '/' || !SameBytes(data + close + 2, child) ||
      data[close + 2 + child.size()] != '>' || data[close + head + 1] != '<' ||
      data[close + head + 2] != '/' || !SameBytes(data + close + head + 3, element) ||
      data[close + head + 3 + element.size()] != '>') {
    return false;
  }
  if (ElementNamespace(child) != child_ns) return false;
  leaf.has_child = true;
  leaf.child_text = text;
  pos_ = close + tail;
  return true;
}

// `end` is the offset of the '>'. Blanks are allowed between the name and it, and are cut off
// before the comparison.
XmlReader::Token XmlReader::EndTag(size_t end) {
  std::string_view qualified(buffer_.data() + pos_ + 2, end - pos_ - 2);
  while (!qualified.empty() && IsBlank(qualified.back())) qualified.remove_suffix(1);
  if (open_.empty()) Fail("an end tag without its start");
  const Open& open = open_.back();
  if (std::string_view(names_).substr(open.name_at, open.name_size) != qualified) {
    Fail("</" + std::string(qualified) + "> closes <" + names_.substr(open.name_at) + ">");
  }
  const auto [prefix, local] = Split(qualified);
  // Resolved before the element is popped, since the prefix may be declared on that same element.
  ns_ = Resolve(prefix, false);
  local_ = local;
  PopElement();
  pos_ = end + 1;
  return Token::kEnd;
}

// Looks at the start tag that Next read last. An attribute that is present but empty gives the
// empty value, not the fallback.
std::string_view XmlReader::Attribute(int ns, std::string_view local,
                                      std::string_view fallback) const {
  for (const Attr& attr : attributes_) {
    if (attr.ns == ns && attr.local == local) return attr.value;
  }
  return fallback;
}

bool XmlReader::HasAttribute(int ns, std::string_view local) const {
  return std::any_of(attributes_.begin(), attributes_.end(),
                     [&](const Attr& attr) { return attr.ns == ns && attr.local == local; });
}

// To be called right after a start token; leaves the reader past the element's end. What is inside
// is counted by its tags and neither decoded nor entered in open_, so end tag names are not
// compared and prefixes not resolved there.
void XmlReader::Skip() {
  // A self-closed element has nothing to pass over, but its owed end token must be taken, or the
  // caller would still get it.
  if (pending_end_) {
    Next();
    return;
  }
  size_t depth = 1;
  for (;;) {
    // The next '<'; text between tags is not looked at.
    for (;;) {
      const void* lt = std::memchr(buffer_.data() + pos_, '<', end_ - pos_);
      if (lt != nullptr) {
        pos_ = static_cast<size_t>(static_cast<const char*>(lt) - buffer_.data());
        break;
      }
      pos_ = end_;
      if (!Fill()) Fail("the part ends inside an element");
    }
    if (!Have(2)) Fail("the part ends inside a tag");
    const char second = buffer_[pos_ + 1];
    if (second == '/') {
      pos_ = FindEnd(">", 2);
      if (--depth == 0) break;
    } else if (second == '?') {
      pos_ = FindEnd("?>", 2);
    } else if (second == '!') {
      Have(9);
      const std::string_view head(buffer_.data() + pos_, std::min<size_t>(9, end_ - pos_));
      if (head.starts_with("<!--")) {
        pos_ = FindEnd("-->", 4);
      } else if (head == "<![CDATA[") {
        pos_ = FindEnd("]]>", 9);
      } else {
        Fail("a document type declaration, which is not read");
      }
    } else {
      // Quotes are minded here, as a value may hold a '>' that would throw the count off.
      const size_t end = FindTagEnd();
      if (buffer_[end - 1] != '/') ++depth;
      if (depth > kDeepest) Fail("elements nested too deep");
      pos_ = end + 1;
    }
  }
  // Just the skipped element itself was in open_, so one pop restores the depth of its parent.
  PopElement();
}

void XmlReader::PopElement() {
  const Open& open = open_.back();
  // The version changes just when declarations are really dropped, so the remembered prefixes stay
  // good across the many elements that declare none.
  if (declarations_.size() != open.declarations) {
    declarations_.resize(open.declarations);
    ++declarations_version_;
  }
  names_.resize(open.name_at);
  open_.pop_back();
}

// To be called right after a start token; reads through that element's end. The pieces that
// comments and CDATA sections make of a text are joined, the text of nested elements is included,
// and what `out` already holds is kept.
void XmlReader::AppendText(std::string& out) {
  const size_t outer = open_.size() - 1;
  for (;;) {
    const Token token = Next();
    if (token == Token::kText) out += text_;
    if (token == Token::kEnd && open_.size() == outer) return;
    if (token == Token::kEndOfDocument) Fail("the part ends inside an element");
  }
}

}  // namespace tabulink
