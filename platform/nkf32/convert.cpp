#include "platform/nkf32/convert.h"

#include <windows.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace qv::nkf {
namespace {

// 〓, the geta mark: the customary stand-in for a character that has no
// form in the output, as Shift_JIS, its JIS X 0208 row/cell and EUC-JP.
constexpr uint8_t kSubstituteSjis[2] = {0x81, 0xAC};
constexpr uint8_t kSubstituteJis[2] = {0x22, 0x2E};
constexpr uint8_t kEsc = 0x1B;

bool IsSjisLead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool IsSjisTrail(uint8_t b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }
bool IsHalfWidthKana(uint8_t b) { return b >= 0xA1 && b <= 0xDF; }
bool IsEucByte(uint8_t b) { return b >= 0xA1 && b <= 0xFE; }
bool IsJisByte(uint8_t b) { return b >= 0x21 && b <= 0x7E; }

// JIS X 0208 rows that make up most Japanese text: the symbol row,
// hiragana, katakana and the level-1 kanji (rows 16 to 47).
bool IsCommonJisRow(int j1) { return j1 == 0x21 || j1 == 0x24 || j1 == 0x25 || (j1 >= 0x30 && j1 <= 0x4F); }
bool IsCommonCodePoint(uint32_t cp) {
  return (cp >= 0x3000 && cp <= 0x30FF) || (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xFF01 && cp <= 0xFF5E);
}

// JIS X 0208 row/cell (0x21..0x7E each) to Shift_JIS, by arithmetic.
void JisToSjis(int j1, int j2, uint8_t out[2]) {
  out[0] = static_cast<uint8_t>(((j1 + 1) >> 1) + (j1 <= 0x5E ? 0x70 : 0xB0));
  out[1] = static_cast<uint8_t>((j1 & 1) ? j2 + (j2 >= 0x60 ? 0x20 : 0x1F) : j2 + 0x7E);
}

// The inverse, for a valid lead and trail; rows beyond 94 (user-defined and
// vendor areas of code page 932) come out above 0x7E.
void SjisToJis(uint8_t s1, uint8_t s2, int& j1, int& j2) {
  int k = s1 - (s1 <= 0x9F ? 0x70 : 0xB0);
  if (s2 >= 0x9F) {
    j1 = 2 * k;
    j2 = s2 - 0x7E;
  } else {
    j1 = 2 * k - 1;
    j2 = s2 - (s2 >= 0x80 ? 0x20 : 0x1F);
  }
}

// Characters that the JIS X 0208 mapping and code page 932 name with
// different code points: UTF-8 pages written from JIS-based tools use the
// left-hand ones, which code page 932 has no exact form for.
constexpr std::pair<uint16_t, uint16_t> kJisLookAlikes[] = {
    {0x301C, 0x8160},  // wave dash (code page 932: U+FF5E)
    {0x2016, 0x8161},  // double vertical line (U+2225)
    {0x2212, 0x817C},  // minus sign (U+FF0D)
    {0x2014, 0x815C},  // em dash (U+2015)
    {0x00A2, 0x8191},  // cent sign (U+FFE0)
    {0x00A3, 0x8192},  // pound sign (U+FFE1)
    {0x00AC, 0x81CA},  // not sign (U+FFE2)
    {0x00A6, 0xFA55},  // broken bar (U+FFE4)
};

// Unicode (BMP) to code page 932, taken from the platform's own table once
// per process, plus the look-alikes above. Each entry is a single byte, a
// lead/trail pair as lead << 8 | trail, or 0 for a character with no form.
// A best fit to a plain ASCII byte (e to stand for e-acute) would change
// the text and is not taken; a best fit to a two-byte character is.
class UnicodeTable {
 public:
  UnicodeTable() : map_(0x10000, 0) {
    std::vector<wchar_t> block;
    for (uint32_t first = 0x80; first < 0x10000; first += kBlock) {
      block.clear();
      for (uint32_t cp = first; cp < first + kBlock && cp < 0x10000; ++cp)
        if (cp < 0xD800 || cp > 0xDFFF) block.push_back(static_cast<wchar_t>(cp));
      if (!FillBlock(block))
        for (wchar_t wc : block) FillOne(wc);
    }
    for (auto [cp, sjis] : kJisLookAlikes)
      if (map_[cp] == 0) map_[cp] = sjis;
  }
  uint16_t operator[](uint32_t cp) const { return cp < 0x10000 ? map_[cp] : 0; }

 private:
  static constexpr uint32_t kBlock = 256;

  static int ToAnsi(const wchar_t* w, int n, char* out, int room) {
    return WideCharToMultiByte(932, 0, w, n, out, room, "?", nullptr);
  }
  void Store(wchar_t wc, const uint8_t* b, int len, bool round_trip) {
    uint16_t v = 0;
    if (len == 1 && round_trip && IsHalfWidthKana(b[0])) v = b[0];
    if (len == 2 && IsSjisLead(b[0]) && IsSjisTrail(b[1])) v = static_cast<uint16_t>(b[0] << 8 | b[1]);
    map_[static_cast<uint16_t>(wc)] = v;
  }
  // One call for the block; false when the result cannot be split back into
  // one character per code point, so the caller goes one by one.
  bool FillBlock(const std::vector<wchar_t>& block) {
    int n = static_cast<int>(block.size());
    std::vector<char> bytes(2 * block.size() + 2);
    int got = ToAnsi(block.data(), n, bytes.data(), static_cast<int>(bytes.size()));
    std::vector<wchar_t> back(block.size() + 1);
    if (got <= 0 || MultiByteToWideChar(932, 0, bytes.data(), got, back.data(), n + 1) != n) return false;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes.data());
    int at = 0;
    for (int i = 0; i < n; ++i) {
      int len = (IsSjisLead(p[at]) && at + 1 < got) ? 2 : 1;
      if (at + len > got) return false;
      Store(block[i], p + at, len, back[i] == block[i]);
      at += len;
    }
    return at == got;
  }
  void FillOne(wchar_t wc) {
    char bytes[4] = {};
    wchar_t back[2] = {};
    int got = ToAnsi(&wc, 1, bytes, 4);
    if (got > 0 && got <= 2 && MultiByteToWideChar(932, 0, bytes, got, back, 2) == 1)
      Store(wc, reinterpret_cast<const uint8_t*>(bytes), got, back[0] == wc);
  }

  std::vector<uint16_t> map_;
};

const UnicodeTable& Table() {
  static const UnicodeTable table;
  return table;
}

// Code page 932's double-byte codes, taken from the platform's own table
// once per process: the character of each lead/trail pair (0 for a pair that
// names none, such as lead 85, 86, EB, EC or EF), and for each pair beyond
// row 94 (leads F0 to FC) its twin, the lowest pair of rows 1 to 94 that
// names the same character (0 for none). The IBM rows FA40..FC4B all have
// twins, in the standard rows or the NEC-selected rows 89 to 92 (ED, EE);
// the user-defined area F040..F9FC has none.
class DoubleByteTable {
 public:
  DoubleByteTable() : chars_(0x8000, 0), twins_(chars_.size() - Index(0xF0, 0), 0) {
    for (int lead = 0x81; lead <= 0xFC; ++lead)
      for (int trail = 0x40; trail <= 0xFC; ++trail) {
        if (!IsSjisLead(static_cast<uint8_t>(lead)) || !IsSjisTrail(static_cast<uint8_t>(trail))) continue;
        char b[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        wchar_t w[2] = {};
        if (MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, b, 2, w, 2) == 1)
          chars_[Index(lead, trail)] = static_cast<uint16_t>(w[0]);
      }
    std::vector<uint16_t> lowest(0x10000, 0);  // per character, its lowest pair in rows 1 to 94
    for (size_t i = Index(0xF0, 0); i-- > Index(0x81, 0);)
      if (chars_[i] != 0) lowest[chars_[i]] = static_cast<uint16_t>(i + 0x8000);
    for (size_t i = Index(0xF0, 0); i < chars_.size(); ++i) twins_[i - Index(0xF0, 0)] = lowest[chars_[i]];
  }
  bool Defined(uint8_t lead, uint8_t trail) const { return lead >= 0x80 && chars_[Index(lead, trail)] != 0; }
  uint16_t Twin(uint8_t lead, uint8_t trail) const {
    return lead >= 0xF0 ? twins_[Index(lead, trail) - Index(0xF0, 0)] : 0;
  }

 private:
  static size_t Index(int lead, int trail) { return static_cast<size_t>((lead - 0x80) << 8 | trail); }

  std::vector<uint16_t> chars_;  // by (lead - 0x80) << 8 | trail
  std::vector<uint16_t> twins_;  // the same, from lead F0 on
};

const DoubleByteTable& DoubleBytes() {
  static const DoubleByteTable table;
  return table;
}

// A Shift_JIS pair as the JIS X 0208 row/cell that EUC-JP and ISO-2022-JP
// write: a pair beyond row 94 as its twin's, or as 〓 when it has none.
void SjisToOutputJis(uint8_t s1, uint8_t s2, int& j1, int& j2) {
  SjisToJis(s1, s2, j1, j2);
  if (j1 <= 0x7E) return;
  uint16_t twin = DoubleBytes().Twin(s1, s2);
  if (twin != 0)
    SjisToJis(static_cast<uint8_t>(twin >> 8), static_cast<uint8_t>(twin), j1, j2);
  else
    j1 = kSubstituteJis[0], j2 = kSubstituteJis[1];
}

struct Tally {
  size_t errors = 0;
  size_t score = 0;
};

// Where the decoders put their Shift_JIS: a string, or nowhere while the
// encoding is still being recognised.
struct CountOnly {
  void Byte(uint8_t) {}
  void Pair(uint8_t, uint8_t) {}
  void Substitute() {}
  void Unicode(uint32_t) {}
};
struct SjisText {
  std::string& s;
  void Byte(uint8_t b) { s.push_back(static_cast<char>(b)); }
  void Pair(uint8_t a, uint8_t b) {
    s.push_back(static_cast<char>(a));
    s.push_back(static_cast<char>(b));
  }
  void Substitute() { Pair(kSubstituteSjis[0], kSubstituteSjis[1]); }
  void Unicode(uint32_t cp) {
    uint16_t v = Table()[cp];
    if (v == 0)
      Substitute();
    else if (v < 0x100)
      Byte(static_cast<uint8_t>(v));
    else
      Pair(static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v));
  }
};

template <class Sink>
void DecodeSjis(const uint8_t* p, size_t n, Sink& out, Tally& t) {
  const DoubleByteTable& table = DoubleBytes();
  for (size_t i = 0; i < n;) {
    uint8_t b = p[i];
    if (b < 0x80 || IsHalfWidthKana(b)) {
      out.Byte(b);
      ++i;
    } else if (IsSjisLead(b) && i + 1 < n && IsSjisTrail(p[i + 1])) {
      if (table.Defined(b, p[i + 1])) {
        int j1, j2;
        SjisToJis(b, p[i + 1], j1, j2);
        if (IsCommonJisRow(j1)) t.score += 2;
        out.Pair(b, p[i + 1]);
      } else {
        ++t.errors;  // a pair that names no character: one substitute, as code page 932 decodes it
        out.Substitute();
      }
      i += 2;
    } else {
      ++t.errors;
      out.Substitute();
      ++i;
    }
  }
}

template <class Sink>
void DecodeEuc(const uint8_t* p, size_t n, Sink& out, Tally& t) {
  const DoubleByteTable& table = DoubleBytes();
  for (size_t i = 0; i < n;) {
    uint8_t b = p[i];
    if (b < 0x80) {
      out.Byte(b);
      ++i;
    } else if (IsEucByte(b) && i + 1 < n && IsEucByte(p[i + 1])) {
      uint8_t s[2];
      JisToSjis(b - 0x80, p[i + 1] - 0x80, s);
      if (table.Defined(s[0], s[1])) {
        if (IsCommonJisRow(b - 0x80)) t.score += 2;
        out.Pair(s[0], s[1]);
      } else {
        ++t.errors;
        out.Substitute();
      }
      i += 2;
    } else if (b == 0x8E && i + 1 < n && IsHalfWidthKana(p[i + 1])) {
      t.score += 2;
      out.Byte(p[i + 1]);
      i += 2;
    } else if (b == 0x8F && i + 2 < n && IsEucByte(p[i + 1]) && IsEucByte(p[i + 2])) {
      out.Substitute();  // JIS X 0212 has no Shift_JIS form
      i += 3;
    } else {
      ++t.errors;
      out.Substitute();
      ++i;
    }
  }
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
// A malformed sequence counts as one error and one substitute, and the scan
// goes on after the bytes that were still well-formed.
template <class Sink>
void DecodeUtf8(const uint8_t* p, size_t n, Sink& out, Tally& t) {
  for (size_t i = 0; i < n;) {
    uint8_t b = p[i];
    if (b < 0x80) {
      out.Byte(b);
      ++i;
      continue;
    }
    int more = 0;
    uint32_t cp = 0;
    uint8_t lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      more = 1, cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      more = 2, cp = b & 0x0F;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      more = 3, cp = b & 0x07;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    }
    size_t j = i + 1;
    int k = 0;
    for (; more > 0 && k < more && j < n; ++k, ++j) {
      uint8_t c = p[j];
      if (c < lo || c > hi) break;
      cp = cp << 6 | (c & 0x3F);
      lo = 0x80, hi = 0xBF;
    }
    if (more == 0 || k < more) {
      ++t.errors;
      out.Substitute();
      i = j;
      continue;
    }
    if (IsCommonCodePoint(cp) || Table()[cp] != 0) t.score += 2;
    out.Unicode(cp);
    i = j;
  }
}

// ISO-2022-JP with its JIS X 0201 kana (ESC ( I, or SO/SI) and 8-bit kana
// bytes; controls and space pass in every mode so that a line end inside a
// kanji run does not eat the next byte.
enum class JisMode { kAscii, kKanji, kKana, kSupplement };

bool ReadDesignation(const uint8_t* p, size_t n, size_t i, JisMode& mode, size_t& len) {
  auto at = [&](size_t k) -> int { return i + k < n ? p[i + k] : -1; };
  if (at(0) != kEsc) return false;
  if (at(1) == '$' && (at(2) == '@' || at(2) == 'B')) return mode = JisMode::kKanji, len = 3, true;
  if (at(1) == '$' && at(2) == '(' && (at(3) == '@' || at(3) == 'B')) return mode = JisMode::kKanji, len = 4, true;
  if (at(1) == '$' && at(2) == '(' && at(3) == 'D') return mode = JisMode::kSupplement, len = 4, true;
  if (at(1) == '(' && (at(2) == 'B' || at(2) == 'J' || at(2) == 'H')) return mode = JisMode::kAscii, len = 3, true;
  if (at(1) == '(' && at(2) == 'I') return mode = JisMode::kKana, len = 3, true;
  return false;
}

bool HasDesignation(const uint8_t* p, size_t n) {
  JisMode mode;
  size_t len;
  for (const uint8_t* e = static_cast<const uint8_t*>(std::memchr(p, kEsc, n)); e;
       e = static_cast<const uint8_t*>(std::memchr(e + 1, kEsc, n - (e + 1 - p))))
    if (ReadDesignation(p, n, e - p, mode, len)) return true;
  return false;
}

void DecodeJis(const uint8_t* p, size_t n, SjisText& out) {
  JisMode mode = JisMode::kAscii;
  bool shifted = false;  // SO ... SI: kana in the 7-bit range
  for (size_t i = 0; i < n;) {
    uint8_t b = p[i];
    size_t len = 0;
    if (ReadDesignation(p, n, i, mode, len)) {
      i += len;
    } else if (b == 0x0E || b == 0x0F) {
      shifted = b == 0x0E;
      ++i;
    } else if (b >= 0x80) {
      if (IsHalfWidthKana(b))
        out.Byte(b);
      else
        out.Substitute();
      ++i;
    } else if (!IsJisByte(b)) {
      out.Byte(b);
      ++i;
    } else if (shifted || mode == JisMode::kKana) {
      if (b <= 0x5F)
        out.Byte(b + 0x80);
      else
        out.Substitute();
      ++i;
    } else if (mode == JisMode::kKanji || mode == JisMode::kSupplement) {
      if (i + 1 < n && IsJisByte(p[i + 1])) {
        uint8_t s[2];
        JisToSjis(b, p[i + 1], s);
        if (mode == JisMode::kKanji)
          out.Pair(s[0], s[1]);
        else
          out.Substitute();
        i += 2;
      } else {
        out.Substitute();
        ++i;
      }
    } else {
      out.Byte(b);
      ++i;
    }
  }
}

// Writes whole characters while they fit, keeping room for the zero and for
// whatever the output still owes at its end (ESC ( B of ISO-2022-JP).
class Bounded {
 public:
  Bounded(char* out, size_t capacity) : out_(out), capacity_(capacity) {}
  bool Put(const uint8_t* b, size_t k, size_t owed_after = 0) {
    if (full_ || len_ + k + owed_after + 1 > capacity_) return full_ = true, false;
    std::memcpy(out_ + len_, b, k);
    len_ += k;
    return true;
  }
  // Bytes that earlier Puts kept room for; they always fit.
  void PutOwed(const uint8_t* b, size_t k) {
    std::memcpy(out_ + len_, b, k);
    len_ += k;
  }
  bool full() const { return full_; }
  size_t Finish() {
    out_[len_] = '\0';
    return len_;
  }

 private:
  char* out_;
  size_t capacity_;
  size_t len_ = 0;
  bool full_ = false;
};

// One Shift_JIS character at p[i]: its length in bytes (1 or 2).
size_t SjisCharLength(const std::string& s, size_t i) {
  return IsSjisLead(static_cast<uint8_t>(s[i])) && i + 1 < s.size() ? 2 : 1;
}

void WriteSjis(const std::string& s, Bounded& out) {
  for (size_t i = 0; i < s.size() && !out.full();) {
    size_t k = SjisCharLength(s, i);
    out.Put(reinterpret_cast<const uint8_t*>(s.data() + i), k);
    i += k;
  }
}

void WriteEuc(const std::string& s, Bounded& out) {
  for (size_t i = 0; i < s.size() && !out.full();) {
    const uint8_t* c = reinterpret_cast<const uint8_t*>(s.data() + i);
    size_t k = SjisCharLength(s, i);
    uint8_t e[2];
    if (k == 1 && c[0] < 0x80) {
      out.Put(c, 1);
    } else if (k == 1) {
      e[0] = 0x8E, e[1] = c[0];
      out.Put(e, 2);
    } else {
      int j1, j2;
      SjisToOutputJis(c[0], c[1], j1, j2);
      e[0] = static_cast<uint8_t>(j1 | 0x80), e[1] = static_cast<uint8_t>(j2 | 0x80);
      out.Put(e, 2);
    }
    i += k;
  }
}

void WriteJis(const std::string& s, Bounded& out) {
  static const uint8_t kToAscii[3] = {kEsc, '(', 'B'};
  static const uint8_t kToKanji[3] = {kEsc, '$', 'B'};
  static const uint8_t kToKana[3] = {kEsc, '(', 'I'};
  JisMode mode = JisMode::kAscii;
  // A character in `want` mode, preceded by the designation when the mode
  // changes; the closing ESC ( B stays owed while not in ASCII.
  auto put = [&](JisMode want, const uint8_t* c, size_t k) {
    uint8_t buf[5];
    size_t len = 0;
    if (want != mode) {
      const uint8_t* d = want == JisMode::kAscii ? kToAscii : want == JisMode::kKanji ? kToKanji : kToKana;
      std::memcpy(buf, d, 3);
      len = 3;
    }
    std::memcpy(buf + len, c, k);
    if (out.Put(buf, len + k, want == JisMode::kAscii ? 0 : 3)) mode = want;
  };
  for (size_t i = 0; i < s.size() && !out.full();) {
    const uint8_t* c = reinterpret_cast<const uint8_t*>(s.data() + i);
    size_t k = SjisCharLength(s, i);
    if (k == 1 && c[0] < 0x80) {
      put(JisMode::kAscii, c, 1);
    } else if (k == 1) {
      uint8_t b = c[0] - 0x80;
      put(JisMode::kKana, &b, 1);
    } else {
      int j1, j2;
      SjisToOutputJis(c[0], c[1], j1, j2);
      uint8_t jj[2] = {static_cast<uint8_t>(j1), static_cast<uint8_t>(j2)};
      put(JisMode::kKanji, jj, 2);
    }
    i += k;
  }
  if (mode != JisMode::kAscii) out.PutOwed(kToAscii, 3);
}

}  // namespace

OutputForm ParseOption(const char* option) {
  OutputForm form;
  if (!option) return form;
  bool j = false, e = false, s = false;
  for (const char* c = option; *c; ++c) {
    j |= *c == 'j' || *c == 'J';
    e |= *c == 'e' || *c == 'E';
    s |= *c == 's' || *c == 'S';
  }
  if (j)
    form = {Encoding::kIso2022Jp, 4};
  else if (e)
    form = {Encoding::kEucJp, 2};
  else if (s)
    form = {Encoding::kShiftJis, 2};
  return form;
}

Encoding Detect(const uint8_t* p, size_t n) {
  if (HasDesignation(p, n)) return Encoding::kIso2022Jp;
  if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) return Encoding::kUtf8;
  bool eight_bit = false;
  for (size_t i = 0; i < n && !eight_bit; ++i) eight_bit = p[i] >= 0x80;
  if (!eight_bit) return Encoding::kAscii;

  CountOnly none;
  Tally utf8, sjis, euc;
  DecodeUtf8(p, n, none, utf8);
  DecodeSjis(p, n, none, sjis);
  DecodeEuc(p, n, none, euc);
  auto better = [](const Tally& a, const Tally& b) {
    return a.errors < b.errors || (a.errors == b.errors && a.score > b.score);
  };
  Encoding best = Encoding::kUtf8;
  Tally best_tally = utf8;
  if (better(euc, best_tally)) best = Encoding::kEucJp, best_tally = euc;
  if (better(sjis, best_tally)) best = Encoding::kShiftJis;
  return best;
}

std::string ToShiftJis(const uint8_t* p, size_t n, Encoding from) {
  std::string s;
  s.reserve(n + n / 4);
  SjisText out{s};
  Tally t;
  switch (from) {
    case Encoding::kAscii:
      s.assign(reinterpret_cast<const char*>(p), n);
      break;
    case Encoding::kIso2022Jp:
      DecodeJis(p, n, out);
      break;
    case Encoding::kUtf8:
      if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) p += 3, n -= 3;
      DecodeUtf8(p, n, out, t);
      break;
    case Encoding::kShiftJis:
      DecodeSjis(p, n, out, t);
      break;
    case Encoding::kEucJp:
      DecodeEuc(p, n, out, t);
      break;
  }
  return s;
}

size_t Convert(const uint8_t* p, size_t n, const OutputForm& form, char* out, size_t capacity) {
  std::string sjis = ToShiftJis(p, n, Detect(p, n));
  Bounded w(out, capacity);
  if (form.encoding == Encoding::kIso2022Jp)
    WriteJis(sjis, w);
  else if (form.encoding == Encoding::kEucJp)
    WriteEuc(sjis, w);
  else
    WriteSjis(sjis, w);
  return w.Finish();
}

}  // namespace qv::nkf
