// Generator of synthetic chat histories for the benchmark and the demo samples: ICQ 2003b tables
// (.dbf + .fpt), trees of ICQ XML month files and folders of QIP text files. It writes every byte
// itself and shares no code with the program's readers and writers.
//
//   parlovex-gen table --rows N --contacts C --months M --out DIR [--owner NUMBER] [--seed S]
//   parlovex-gen xml --rows N --contacts C --months M --source DIR --target DIR [--seed S]
//   parlovex-gen qip --rows N --contacts C --months M --source DIR --target DIR [--seed S]
//   parlovex-gen samples DIR
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------- text
constexpr std::array<std::string_view, 48> kWords{
    "ahoj",      "jak",        "se",     "máš",      "dnes",  "večer",
    "přijdu",    "určitě",     "díky",   "moc",      "hello", "see",
    "you",       "later",      "ok",     "tomorrow", "škola", "práce",
    "žluťoučký", "kůň",        "úterý",  "čtvrtek",  "ještě", "nevím",
    "the",       "meeting",    "is",     "at",       "five",  "o'clock",
    "bring",     "pizza",      "Příliš", "řeka",     "ďábel", "ťukání",
    "ňadro",     "óda",        "ýbr",    "Štěpán",   "link",  "http://example.org/a?b=1&c=2",
    "<3",        "\"quoted\"", ":-)",    "Brno",     "Praha", "Ostrava"};
// Words outside the code page: a message marked foreign takes one of these for every third word.
constexpr std::array<std::string_view, 6> kForeign{"Привет", "как дела", "Ελλάδα",
                                                   "日本語", "ça va",    "Grüße"};

// Draws are a fixed sequence for a seed, so the same Params give byte-identical output. Next(n)
// needs n above zero.
struct Rng {
  std::mt19937_64 engine;
  explicit Rng(std::uint64_t seed) : engine(seed) {}
  std::uint64_t Next(std::uint64_t n) { return engine() % n; }
};

std::string MakeText(Rng& rng, bool& foreign) {
  // Length by roll: 60 in 100 give 1..8 words, 30 give 8..25, 9 give 25..79, and 1 gives 80..299.
  const auto roll = rng.Next(100);
  std::size_t words = roll < 60   ? 1 + rng.Next(8)
                      : roll < 90 ? 8 + rng.Next(18)
                      : roll < 99 ? 25 + rng.Next(55)
                                  : 80 + rng.Next(220);
  // About 4 in 100 texts are foreign.
  foreign = rng.Next(100) < 4;
  std::string text;
  for (std::size_t i = 0; i < words; ++i) {
    // Only texts over 20 words get line breaks, at about one gap in 15.
    if (i) text += (words > 20 && rng.Next(15) == 0) ? "\r\n" : " ";
    // In a foreign text, the words at positions 0, 3, 6 and so on are foreign.
    if (foreign && i % 3 == 0)
      text += kForeign[rng.Next(kForeign.size())];
    else
      text += kWords[rng.Next(kWords.size())];
  }
  // The tab replaces the whole text; its draw is made for every non-foreign text, so later draws
  // do not shift.
  if (!foreign && rng.Next(50) == 0) text = "\t";  // a lone TAB: stored as an empty text
  return text;
}

// UTF-8 decoding to code points.
std::vector<std::uint32_t> CodePoints(std::string_view s) {
  std::vector<std::uint32_t> out;
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::uint32_t cp = c;
    std::size_t n = 1;
    // The lead byte gives the sequence length and its own payload bits, and each continuation byte
    // adds six more. For C3 A1: 0x03, then (0x03 << 6) | 0x21 = 0xE1. A sequence cut off at the
    // end keeps only the bytes present.
    if (c >= 0xF0) {
      cp = c & 0x07;
      n = 4;
    } else if (c >= 0xE0) {
      cp = c & 0x0F;
      n = 3;
    } else if (c >= 0xC0) {
      cp = c & 0x1F;
      n = 2;
    }
    for (std::size_t k = 1; k < n && i + k < s.size(); ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(cp);
    i += n;
  }
  return out;
}

// windows-1250 for the letters the word list uses; anything else becomes "?".
char ToCp1250(std::uint32_t cp) {
  if (cp < 0x80) return static_cast<char>(cp);
  // Code points missing from the table become '?'.
  static const std::map<std::uint32_t, unsigned char> table{
      {0xE1, 0xE1},  {0x10D, 0xE8}, {0x10F, 0xEF}, {0xE9, 0xE9},  {0x11B, 0xEC},
      {0xED, 0xED},  {0x148, 0xF2}, {0xF3, 0xF3},  {0x159, 0xF8}, {0x161, 0x9A},
      {0x165, 0x9D}, {0xFA, 0xFA},  {0x16F, 0xF9}, {0xFD, 0xFD},  {0x17E, 0x9E},
      {0x158, 0xD8}, {0x160, 0x8A}, {0xE7, 0xE7},  {0xFC, 0xFC},  {0xDF, 0xDF}};
  const auto it = table.find(cp);
  return it == table.end() ? '?' : static_cast<char>(it->second);
}

std::string Utf8ToCp1250(std::string_view s) {
  std::string out;
  for (auto cp : CodePoints(s)) out += ToCp1250(cp);
  return out;
}

// Each 16-bit unit is written low byte first.
std::string Utf8ToUtf16LE(std::string_view s) {
  std::string out;
  auto unit = [&out](std::uint32_t u) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  };
  for (auto cp : CodePoints(s)) {
    // Code points above the BMP become a surrogate pair. For 0x10437: 0x0437 after the
    // subtraction, high unit 0xD800 + 1 = 0xD801, low unit 0xDC00 + 0x37 = 0xDC37.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      unit(0xD800 + (cp >> 10));
      unit(0xDC00 + (cp & 0x3FF));
    } else {
      unit(cp);
    }
  }
  return out;
}

// The apostrophe is written as a numeric reference; every other byte is copied as is, multi-byte
// UTF-8 included.
std::string XmlEscape(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#039;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The stored form of a message text: a lone TAB is empty, trailing blanks go.
std::string Normalized(std::string s) {
  if (s == "\t") return {};
  // Besides spaces and tabs, CR, LF, NUL and VT count as trailing blanks.
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' ||
                        s.back() == '\n' || s.back() == '\0' || s.back() == '\v'))
    s.pop_back();
  return s;
}

// ---------------------------------------------------------------- calendar
std::int64_t DaysFromCivil(int y, unsigned m, unsigned d) {
  // Counts days from 1970-01-01. The year starts in March, so the leap day falls at its end. For
  // (1970, 1, 1): y = 1969, era 4, yoe 369, doy 306, doe 135080, and 4 * 146097 + 135080 - 719468
  // = 0.
  y -= m <= 2;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097LL + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
  int y;
  unsigned m, d, hh, mm, ss;
};

Civil CivilFromUnix(std::int64_t t) {
  // Floor division, so negative times still give a seconds-of-day from 0 to 86399. For example, t
  // = 86399 gives 1970-01-01 23:59:59.
  std::int64_t z = (t >= 0 ? t : t - 86399) / 86400;
  const std::int64_t secs = t - z * 86400;
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  const int y = static_cast<int>(yoe + era * 400) + (m <= 2);
  return {y,
          m,
          d,
          static_cast<unsigned>(secs / 3600),
          static_cast<unsigned>(secs / 60 % 60),
          static_cast<unsigned>(secs % 60)};
}

// ---------------------------------------------------------------- messages
struct Message {
  std::uint32_t contact;  // index
  bool incoming;
  std::int64_t time;  // Unix seconds, clock reading
  unsigned millis;
  std::string text;  // UTF-8, raw (not escaped)
  bool foreign;
};

struct Params {
  // Defaults used when an option is not given.
  std::uint64_t rows = 1000;
  std::uint32_t contacts = 20;
  std::uint32_t months = 12;
  std::uint64_t seed = 1;
  std::string owner = "12345678";
};

std::int64_t ContactNumber(std::uint32_t index) {
  // Distinct indexes give distinct numbers; index 2 gives 115838.
  return 100000 + std::int64_t{index} * 7919;
}

std::vector<Message> MakeMessages(const Params& p) {
  Rng rng(p.seed);
  std::vector<Message> out;
  out.reserve(p.rows);
  // Times span from 2003-01-01 to the first day of the month after the last. For months = 12, that
  // is 2004-01-01; for months = 3, it is 2003-04-01.
  const std::int64_t start = DaysFromCivil(2003, 1, 1) * 86400;
  const int endYear = 2003 + static_cast<int>(p.months / 12);
  const unsigned endMonth = 1 + p.months % 12;
  const std::int64_t span = DaysFromCivil(endYear, endMonth, 1) * 86400 - start;
  for (std::uint64_t i = 0; i < p.rows; ++i) {
    Message m;
    const auto roll = rng.Next(10);
    // Twenty in a hundred messages go to contact 0, thirty to the first tenth of the contacts (at
    // least one), and the rest to any contact.
    m.contact =
        roll < 2 ? 0
        : roll < 5
            ? static_cast<std::uint32_t>(rng.Next(std::max<std::uint32_t>(1, p.contacts / 10)))
            : static_cast<std::uint32_t>(rng.Next(p.contacts));
    m.incoming = rng.Next(2) == 0;
    // Row i gets a time in [i, i + 1) twentieths... in [i, i + 1) shares of span / rows, so times
    // never decrease with i. rows must not be zero; main rejects it.
    m.time = start + static_cast<std::int64_t>(
                         (static_cast<long double>(i) + rng.Next(1000) / 1000.0L) * span / p.rows);
    m.millis = static_cast<unsigned>(rng.Next(1000));
    m.text = MakeText(rng, m.foreign);
    out.push_back(std::move(m));
  }
  return out;
}

void WriteFile(const fs::path& path, std::string_view bytes) {
  // Missing folders are created first. Any write failure ends the program with exit code 1.
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::cerr << "cannot write " << path << "\n";
    std::exit(1);
  }
}

// ---------------------------------------------------------------- table
struct Field {
  std::string_view name;
  char type;
  unsigned width;
};
// The widths add up to 111, so a record takes 112 bytes with its deletion flag. Each 'M' field
// holds a 4-byte little-endian block number.
constexpr std::array<Field, 10> kFields{{{"ID", 'N', 10},
                                         {"USERID", 'C', 20},
                                         {"SUBJECT", 'M', 4},
                                         {"FOLDERID", 'N', 5},
                                         {"GUID", 'C', 38},
                                         {"EXTID", 'N', 5},
                                         {"TIME", 'C', 20},
                                         {"UNREAD", 'L', 1},
                                         {"ALL", 'M', 4},
                                         {"ALL2", 'M', 4}}};
constexpr std::uint32_t kBlockSize = 64;

void PutLE32(std::string& s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
void PutBE32(std::string& s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
}

class MemoWriter {
 public:
  // The first 512 bytes are the header, so the first memo lands in block 8. The block size goes at
  // offset 4, and Finish writes the next free block at offset 0.
  MemoWriter() : data_(512, '\0') { PutBE32(data_, 4, kBlockSize); }
  std::uint32_t Add(std::string_view bytes) {
    // An empty value stores nothing and refers to block 0.
    if (bytes.empty()) return 0;
    const auto block = static_cast<std::uint32_t>(data_.size() / kBlockSize);
    const std::size_t at = data_.size();
    // Each memo is an 8-byte head (type 1, length) and its bytes, rounded up to whole blocks. Ten
    // bytes take 18, which rounds to 64, one block.
    const std::size_t total = (8 + bytes.size() + kBlockSize - 1) / kBlockSize * kBlockSize;
    data_.resize(at + total, '\0');
    PutBE32(data_, at, 1);
    PutBE32(data_, at + 4, static_cast<std::uint32_t>(bytes.size()));
    data_.replace(at + 8, bytes.size(), bytes);
    return block;
  }
  std::string Finish() {
    PutBE32(data_, 0, static_cast<std::uint32_t>(data_.size() / kBlockSize));
    // The buffer is moved out, so the writer holds nothing usable after this.
    return std::move(data_);
  }

 private:
  std::string data_;
};

// The ALL memo: a 42-byte record head, the ANSI text length and the text, a short tail.
std::string AllMemo(std::string_view ansi, Rng& rng) {
  // 42 random head bytes, a little-endian length at 42, the text and five zeros, padded to at
  // least 69 bytes. An empty text gives 51 bytes, padded to 69.
  std::string memo(46, '\0');
  for (std::size_t i = 0; i < 42; ++i) memo[i] = static_cast<char>(rng.Next(256));
  PutLE32(memo, 42, static_cast<std::uint32_t>(ansi.size()));
  memo += ansi;
  memo.append(5, '\0');
  if (memo.size() < 69) memo.resize(69, '\0');
  return memo;
}

void Field(std::string& rec, std::size_t& at, unsigned width, std::string_view value, bool right) {
  // Values longer than the width are cut, and shorter ones are padded with spaces. "7"
  // right-aligned in 10 gives nine spaces then 7.
  std::string v(value.substr(0, width));
  std::string cell(width, ' ');
  cell.replace(right ? width - v.size() : 0, v.size(), v);
  rec.replace(at, width, cell);
  at += width;
}

struct TableRow {
  // Points into the message vector, which must outlive the rows.
  const Message* m;
  bool deleted = false;
  bool emptySubject = false;
};

void WriteTable(const fs::path& dbfPath, const std::vector<TableRow>& rows, std::uint64_t seed) {
  // XOR with a constant gives this table its own draw sequence, apart from the one that made the
  // messages.
  Rng rng(seed ^ 0x5eed);
  const std::size_t recordSize = 1 + [] {
    unsigned s = 0;
    for (const auto& f : kFields) s += f.width;
    return s;
  }();
  // A 32-byte head, one 32-byte descriptor per field and the 0x0D terminator: 353 bytes.
  const std::size_t headerSize = 32 + 32 * kFields.size() + 1;
  std::string dbf(headerSize, '\0');
  dbf[0] = 0x30;  // Visual FoxPro
  dbf[1] = 7;     // 2007-06-15
  dbf[2] = 6;
  dbf[3] = 15;
  PutLE32(dbf, 4, static_cast<std::uint32_t>(rows.size()));
  dbf[8] = static_cast<char>(headerSize & 0xFF);
  dbf[9] = static_cast<char>(headerSize >> 8);
  dbf[10] = static_cast<char>(recordSize & 0xFF);
  dbf[11] = static_cast<char>(recordSize >> 8);
  for (std::size_t i = 0; i < kFields.size(); ++i) {
    const std::size_t at = 32 + 32 * i;
    dbf.replace(at, kFields[i].name.size(), kFields[i].name);
    dbf[at + 11] = kFields[i].type;
    dbf[at + 16] = static_cast<char>(kFields[i].width);
  }
  dbf[headerSize - 1] = 0x0D;
  dbf.reserve(headerSize + rows.size() * recordSize + 1);

  MemoWriter memo;
  std::string rec(recordSize, ' ');
  char buf[64];
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const Message& m = *rows[r].m;
    rec.assign(recordSize, ' ');
    // '*' marks a deleted record.
    rec[0] = rows[r].deleted ? '*' : ' ';
    std::size_t at = 1;
    Field(rec, at, 10, std::to_string(r + 1), true);
    Field(rec, at, 20, std::to_string(ContactNumber(m.contact)), false);
    // SUBJECT: a memo with the start of the text; an empty one refers to no block.
    std::string subject = rows[r].emptySubject ? std::string() : Utf8ToCp1250(m.text).substr(0, 30);
    PutLE32(rec, at, memo.Add(subject));
    at += 4;
    Field(rec, at, 5, m.incoming ? "5" : "4", true);
    // 38 characters, braces included. The last group is the row index, which keeps each GUID
    // distinct.
    std::snprintf(buf, sizeof buf, "{%08llX-0000-4000-8000-%012llX}",
                  static_cast<unsigned long long>(rng.Next(0xFFFFFFFFull)),
                  static_cast<unsigned long long>(r));
    Field(rec, at, 38, buf, false);
    Field(rec, at, 5, "0", true);
    const Civil c = CivilFromUnix(m.time);
    // Twenty characters with no gap between date and time, such as 2003010514:07:09.123.
    std::snprintf(buf, sizeof buf, "%04d%02u%02u%02u:%02u:%02u.%03u", c.y, c.m, c.d, c.hh, c.mm,
                  c.ss, m.millis);
    Field(rec, at, 20, buf, false);
    Field(rec, at, 1, rng.Next(2) ? "T" : "F", false);
    // Texts outside windows-1250 live only in ALL2; ALL then carries an empty ANSI text.
    const std::uint32_t all = memo.Add(AllMemo(m.foreign ? "" : Utf8ToCp1250(m.text), rng));
    const std::uint32_t all2 = memo.Add(Utf8ToUtf16LE(m.text));
    PutLE32(rec, at, all);
    PutLE32(rec, at + 4, all2);
    dbf += rec;
  }
  // 0x1A ends the record area.
  dbf += '\x1A';
  fs::path fptPath = dbfPath;
  fptPath.replace_extension(".fpt");
  WriteFile(dbfPath, dbf);
  WriteFile(fptPath, memo.Finish());
}

// ---------------------------------------------------------------- XML and QIP trees
std::string XmlFile(const std::vector<const Message*>& events) {
  // A UTF-8 byte-order mark, then CRLF lines.
  std::string s = "\xEF\xBB\xBF<root>\r\n<version>0x00140020</version>\r\n";
  for (const Message* m : events) {
    s += "<event>\r\n\t<type>0</type>\r\n\t<incoming>";
    s += m->incoming ? "Yes" : "No";
    s += "</incoming>\r\n\t<time>" + std::to_string(m->time) + "</time>\r\n";
    // Escaping comes before normalizing. A text that ends up empty gets no text element, and the
    // closing tag starts its own line.
    const std::string text = Normalized(XmlEscape(m->text));
    if (!text.empty()) s += "\t<text>" + text + "\r\n</text>\r\n";
    s += "</event>\r\n";
  }
  s += "</root>\r\n";
  return s;
}

std::string QipFile(const std::vector<const Message*>& events, const std::string& contactName,
                    const std::string& userName) {
  std::string s;
  char buf[64];
  for (const Message* m : events) {
    s += m->incoming ? "--------------------------------------<-\r\n"
                     : "-------------------------------------->-\r\n";
    // An incoming message is headed by the contact's number. An outgoing one is headed by the
    // user's name, or by nothing when it is empty.
    s += m->incoming ? contactName + " " : (userName.empty() ? "" : userName + " ");
    const Civil c = CivilFromUnix(m->time);
    // The day has no zero padding: 5 February 2003 at 14:07:09 gives (14:07:09 5/02/2003).
    std::snprintf(buf, sizeof buf, "(%02u:%02u:%02u %u/%02u/%04d)\r\n", c.hh, c.mm, c.ss, c.d, c.m,
                  c.y);
    s += buf;
    s += Utf8ToCp1250(Normalized(m->text));
    s += "\r\n\r\n";
  }
  return s;
}

using Groups = std::map<std::pair<std::uint32_t, std::int64_t>, std::vector<const Message*>>;

// Source: every message; target: files of even group number with the messages of even index, so
// that half of the files merge and the other half are copied.
void WriteTrees(const std::vector<Message>& msgs, bool xml, const fs::path& source,
                const fs::path& target, const std::string& userName) {
  Groups groups;
  for (const Message& m : msgs) {
    if (!xml && m.foreign) continue;  // QIP files are windows-1250 text
    const Civil c = CivilFromUnix(m.time);
    // XML groups by contact and month, for example 2003-02 gives 302. QIP uses key 0, so each
    // contact gets one file.
    const std::int64_t key = xml ? c.y % 100 * 100 + c.m : 0;
    groups[{m.contact, key}].push_back(&m);
  }
  std::size_t g = 0;
  char name[64];
  for (const auto& [key, events] : groups) {
    const std::string uid = std::to_string(ContactNumber(key.first));
    std::string rel;
    if (xml) {
      // Month then two-digit year: key 302 gives <number>-0203.xml inside a folder named after the
      // number.
      std::snprintf(name, sizeof name, "%s-%02lld%02lld.xml", uid.c_str(),
                    static_cast<long long>(key.second % 100),
                    static_cast<long long>(key.second / 100));
      rel = uid + "/" + name;
    } else {
      rel = uid + ".txt";
    }
    const auto content = [&](const std::vector<const Message*>& ev) {
      return xml ? XmlFile(ev) : QipFile(ev, uid, userName);
    };
    WriteFile(source / rel, content(events));
    // Groups are counted in map order, by contact and then month. The even-numbered ones get a
    // target file with the events at indexes 0, 2, 4 and so on.
    if (g++ % 2 == 0) {
      std::vector<const Message*> half;
      for (std::size_t i = 0; i < events.size(); i += 2) half.push_back(events[i]);
      WriteFile(target / rel, content(half));
    }
  }
  // Made even when no target file was written, so the target folder always exists.
  fs::create_directories(target);
}

std::vector<TableRow> AllRows(const std::vector<Message>& msgs) {
  std::vector<TableRow> rows;
  rows.reserve(msgs.size());
  // Each row points into msgs, which must outlive the result.
  for (const Message& m : msgs) rows.push_back({&m});
  return rows;
}

// ---------------------------------------------------------------- samples
void WriteSamples(const fs::path& dir) {
  Params p;
  p.rows = 40;
  p.contacts = 4;
  p.months = 3;
  p.seed = 2011;
  const auto msgs = MakeMessages(p);
  auto rows = AllRows(msgs);
  // Rows 6 and 11 must exist, which the 40 rows above make sure of.
  rows[6].deleted = true;
  rows[11].emptySubject = true;
  WriteTable(dir / "ICQ" / p.owner / "Messages12345678.dbf", rows, p.seed);

  // Contact list of the owner: group;number;name;remark
  std::string list = "# group;number;name;remark\r\n";
  // Only the first three contact numbers get a name; the fourth contact is left out of the list.
  const std::array<std::string_view, 3> names{"Jana", "Petr Novák", "Lucie"};
  for (std::uint32_t i = 0; i < names.size(); ++i)
    list += "General;" + std::to_string(ContactNumber(i)) + ";" + Utf8ToCp1250(names[i]) + ";\r\n";
  WriteFile(dir / "Contact List" / (p.owner + ".clb"), list);

  Params q = p;
  q.rows = 30;
  q.seed = 2012;
  const auto more = MakeMessages(q);
  // The XML tree gets an empty user name, and the QIP tree gets "Me".
  WriteTrees(more, true, dir / "xml" / "source", dir / "xml" / "target", "");
  WriteTrees(more, false, dir / "qip" / "source", dir / "qip" / "target", "Me");
}

int Usage() {
  std::cerr << "usage: parlovex-gen table|xml|qip --rows N --contacts C --months M "
               "(--out DIR | --source DIR --target DIR) [--owner NUMBER] [--seed S]\n"
               "       parlovex-gen samples DIR\n";
  return 2;
}

}  // namespace

// Options come in key and value pairs; a key without a value at the end is ignored.
int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string mode = argv[1];
  if (mode == "samples") {
    WriteSamples(argv[2]);
    return 0;
  }
  Params p;
  std::string out, source, target, userName = "Me";
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string key = argv[i], value = argv[i + 1];
    if (key == "--rows")
      p.rows = std::stoull(value);
    else if (key == "--contacts")
      p.contacts = static_cast<std::uint32_t>(std::stoul(value));
    else if (key == "--months")
      p.months = static_cast<std::uint32_t>(std::stoul(value));
    else if (key == "--seed")
      p.seed = std::stoull(value);
    else if (key == "--owner")
      p.owner = value;
    else if (key == "--out")
      out = value;
    else if (key == "--source")
      source = value;
    else if (key == "--target")
      target = value;
    else if (key == "--user-name")
      userName = value;
    else
      return Usage();
  }
  // Zero rows, contacts or months are refused, because MakeMessages divides by rows and draws over
  // the contact count.
  if (p.rows == 0 || p.contacts == 0 || p.months == 0) return Usage();
  const auto msgs = MakeMessages(p);
  // Each mode needs its own paths; without them, the usage text is printed and the exit code is 2.
  if (mode == "table" && !out.empty()) {
    WriteTable(fs::path(out) / ("Messages" + p.owner + ".dbf"), AllRows(msgs), p.seed);
  } else if ((mode == "xml" || mode == "qip") && !source.empty() && !target.empty()) {
    WriteTrees(msgs, mode == "xml", source, target, userName);
  } else {
    return Usage();
  }
  return 0;
}
