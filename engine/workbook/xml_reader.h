// SPDX-License-Identifier: MIT
// A streaming reader of the XML that workbook parts are written in: start tags with their
// attributes, end tags and text, one token at a time, with names resolved against the namespaces
// the caller knows. Memory stays at the size of the largest token.
//
// It reads UTF-8 XML 1.0 without a document type: the five predefined entities and character
// references are decoded, CDATA is text, comments and processing instructions are skipped, and
// line ends are read as LF. A DOCTYPE (the door to entity expansion), a tag that is not closed,
// an end tag that does not match, or a token longer than the limit throws BadWorkbookError naming
// the part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "engine/byte_source.h"

namespace tabulink {

class XmlReader {
 public:
  // The namespace of a name without a prefix in attributes, and of one the caller does not know.
  static constexpr int kNoNamespace = -1;
  static constexpr int kOtherNamespace = -2;
  static constexpr size_t kLongestToken = size_t{64} << 20;

  enum class Token { kStart, kEnd, kText, kEndOfDocument };

  // A namespace the caller knows: names in `uri` get namespace `id` (several URIs may share one,
  // as the transitional and strict forms of a format do).
  struct Namespace {
    std::string_view uri;
    int id;
  };

  // The views of `namespaces` must outlive the reader. `archive` and `part` name the XML in
  // errors.
  XmlReader(ByteSource& source, std::vector<Namespace> namespaces, std::string archive,
            std::string part);

  // The next token. An element written as <a/> gives kStart and then kEnd.
  Token Next();

  // Of the last kStart or kEnd: the element's namespace and local name.
  int ns() const { return ns_; }
  std::string_view name() const { return local_; }
  bool Is(int ns, std::string_view local) const { return ns_ == ns && local_ == local; }
  // Of the last kStart: the value of an attribute, decoded, or `fallback` when it is absent.
  std::string_view Attribute(int ns, std::string_view local, std::string_view fallback = {}) const;
  bool HasAttribute(int ns, std::string_view local) const;
  // Of the last kText: the text, decoded.
  std::string_view text() const { return text_; }
  // The number of elements open after the last token (a kStart counts its element).
  size_t depth() const { return open_.size(); }
  // Changes whenever the namespace declarations in force change.
  uint64_t declarations_version() const { return declarations_version_; }

  // After a kStart: when the element's content starts with the element <name>plain text</name>
  // (`name` as written, with its prefix), reads it and gives its text, which needs no decoding;
  // else reads nothing and returns false. A fast path for the common cell.
  bool SimpleChild(std::string_view name, std::string_view& text);
  // An element read in one step by Leaf: its attributes as written, with their prefixes (at most
  // eight), and the text of its one child, when it has one.
  struct LeafElement {
    struct Attr {
      std::string_view name;
      std::string_view value;
    };
    Attr attributes[8];
    size_t attribute_count = 0;
    bool has_child = false;
    std::string_view child_text;
    std::string_view Attribute(std::string_view name, std::string_view fallback = {}) const {
      for (size_t k = 0; k < attribute_count; ++k) {
        if (attributes[k].name == name) return attributes[k].value;
      }
      return fallback;
    }
  };
  // Between tokens: when the next bytes, all in the buffer, are <element .../> or
  // <element ...><child>text</child></element>, with `element` and `child` as written (with their
  // prefixes) in the namespaces `ns` and `child_ns`, at most eight attributes without references
  // or namespace declarations, and text that needs no decoding, reads them into `leaf` and
  // returns true; else reads nothing. The views last until the next token. A fast path for the
  // common cell.
  bool Leaf(std::string_view element, std::string_view child, int ns, int child_ns,
            LeafElement& leaf);
  // Between tokens: when the next bytes, all in the buffer, are the start tag <element ...>
  // (not <element/>), as Leaf reads one, reads it as the kStart of Next would (depth() counts it,
  // name() is its local name) with its attributes in `leaf`, and returns true; else reads
  // nothing. A fast path for rows.
  bool OpenElement(std::string_view element, int ns, LeafElement& leaf);
  // Between tokens: when the next bytes are the end tag of the innermost open element, reads it
  // and returns true; else reads nothing.
  bool CloseElement();
  // The prefix that names namespace `ns` where the reader is, or false when none does (or the
  // default namespace does).
  bool PrefixOf(int ns, std::string_view& prefix) const;
  // Of the last kStart: the element's name as written, with its prefix.
  std::string_view qualified_name() const { return qualified_; }

  // After a kStart: skips the element's content and its end tag without looking at it closely.
  // name() and the attributes are gone afterwards.
  void Skip();
  // After a kStart: appends the text of the element and of all elements inside it, reading up to
  // and including its end tag.
  void AppendText(std::string& out);

  [[noreturn]] void Fail(std::string_view what) const;

 private:
  struct Attr {
    int ns;
    std::string_view local;
    std::string_view value;
  };
  struct Declaration {
    std::string prefix;
    int ns;
    size_t depth;
  };
  struct Open {
    size_t name_at;  // in names_
    size_t name_size;
    size_t declarations;  // declarations_.size() before its own
  };

  // Makes at least `count` bytes after pos_ readable, when the source has them.
  bool Have(size_t count);
  // Reads more bytes behind the unread ones; false at the end of the source.
  bool Fill();
  // The offset after the token that starts at pos_ and ends with `end` (">", "-->", ...).
  size_t FindEnd(std::string_view end, size_t from);
  // The offset of the '>' that ends the tag at pos_, skipping quoted attribute values.
  size_t FindTagEnd();
  struct RawAttribute {
    std::string_view name;
    std::string_view value;
  };
  // Parses the start tag at pos_ when the buffer holds all of it: its name, raw attributes, end
  // and whether it closes itself.
  bool ParseStartTag(size_t& end, bool& self_closing);
  Token StartTag();
  void PopElement();
  Token EndTag(size_t end);
  Token Text();
  int Resolve(std::string_view prefix, bool attribute) const;
  // Of Leaf and OpenElement: reads the attributes of the start tag whose name ends before `at`,
  // up to its '>' (into `tag_end`); false when the tag cannot be read so.
  bool LeafAttributes(size_t& at, size_t& tag_end, LeafElement& leaf);
  // LeafAttributes for a tag of at most 128 bytes, `buffer_` holding 128 bytes from `at`.
  bool MaskedAttributes(size_t& at, size_t tag_end, LeafElement& leaf);
  // The namespace of an element's qualified name, as Resolve gives it.
  int ElementNamespace(std::string_view qualified) const;
  int IdOf(std::string_view uri) const;
  // Decodes entities and line ends of `raw` into scratch_ when needed; `attribute` also turns
  // tabs and line ends into blanks.
  std::string_view Decode(std::string_view raw, bool attribute, std::string& scratch);

  ByteSource& source_;
  std::vector<Namespace> namespaces_;
  std::string archive_;
  std::string part_;
  std::string buffer_;
  size_t pos_ = 0;
  size_t end_ = 0;
  bool source_done_ = false;
  bool started_ = false;
  bool pending_end_ = false;  // the kEnd of an element written as <a/>
  int ns_ = kOtherNamespace;
  std::string_view local_;
  std::string_view text_;
  std::string text_scratch_;
  std::vector<Attr> attributes_;
  std::vector<RawAttribute> raw_attributes_;
  std::string_view qualified_;
  // The default namespace as last resolved, while the declarations are as they were then.
  uint64_t declarations_version_ = 0;
  mutable uint64_t default_version_ = UINT64_MAX;
  mutable int default_ns_ = kNoNamespace;
  // The last prefixes resolved for elements read in one step, while the declarations are as they
  // were (a cell and its paragraph have two).
  struct ResolvedPrefix {
    uint64_t version = UINT64_MAX;
    std::string prefix;
    int ns = kNoNamespace;
  };
  mutable ResolvedPrefix prefixes_[4];
  mutable size_t next_prefix_ = 0;
  std::deque<std::string> attribute_scratch_;  // a deque: growing it moves no string
  std::vector<Declaration> declarations_;
  std::vector<Open> open_;
  std::string names_;  // the qualified names of the open elements, one after another
};

}  // namespace tabulink
