/*
 * Runs external programs for the office tests and turns report files (HTML, CSV, flat ODT, flat
 * ODS, PDF) into plain structures the tests can compare. RunProgram is the base for the soffice
 * conversions and for the PDF reader; the markup readers go through libxml2 and its node tree.
 * Each tree reader walks siblings in a loop and children by recursion, so the collected lists keep
 * document order. For flat ODT and ODS the styles are gathered in one pass and the tables in a
 * second, since cells refer to styles by name. Parsed is set only after libxml2 has returned a
 * document, so a caller checks it before looking at the rest.
 */
#include "tests/reports/office/officerun.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <functional>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/testing/timefactor.h"

namespace qor::office {

namespace {

// Cuts blanks from both ends by moving two indexes inwards, b from the left and e from the right,
// and copies once at the end. A text of blanks alone ends with b == e and gives "".
std::string Trim(const std::string& s) {
  const char* blanks = " \t\r\n\xC2\xA0";
  std::size_t b = 0, e = s.size();
  // A no-break blank is two bytes in UTF-8.
  for (;;) {
    // strchr also finds the terminating zero of its list, so the extra test of s[b] keeps a zero
    // byte in the text from counting as a blank.
    if (b < e && std::strchr(" \t\r\n", s[b]) && s[b]) ++b;
    else if (b + 1 < e && s.compare(b, 2, "\xC2\xA0") == 0) b += 2;
    else break;
  }
  for (;;) {
    // The e >= b + 2 test below keeps the two-byte comparison from reaching back over what the
    // first loop has already cut.
    if (e > b && std::strchr(" \t\r\n", s[e - 1]) && s[e - 1]) --e;
    else if (e >= b + 2 && s.compare(e - 2, 2, "\xC2\xA0") == 0) e -= 2;
    else break;
  }
  (void)blanks;
  return s.substr(b, e - b);
}

// Folds A to Z only, whatever the locale; the bytes of multi-byte UTF-8 letters pass through
// unchanged, so Cyrillic text is not damaged but is not folded either.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// libxml2 hands over an allocated copy of the text, which is freed here once the std::string holds
// its own. A null result becomes "".
std::string Content(xmlNode* n) {
  xmlChar* c = xmlNodeGetContent(n);
  std::string s = c ? reinterpret_cast<const char*>(c) : "";
  xmlFree(c);
  return s;
}

// A missing attribute and an empty one both give "", so callers can't tell them apart.
std::string Attr(xmlNode* n, const char* name) {
  xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>(name));
  std::string s = v ? reinterpret_cast<const char*>(v) : "";
  xmlFree(v);
  return s;
}

// Compares without regard to case on the document's side only; name has to be given in lower case.
// The type test comes first because text and comment nodes are no elements, whatever their names
// say.
bool Named(xmlNode* n, const char* name) {
  return n->type == XML_ELEMENT_NODE && Lower(reinterpret_cast<const char*>(n->name)) == name;
}

}  // namespace

// Tries the directories in PATH order and returns the first full path that may be executed, or ""
// when there is none. Without a PATH variable it searches /usr/bin and /bin.
std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream ss(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(ss, dir, ':')) {
    const std::string full = dir + "/" + name;
    if (::access(full.c_str(), X_OK) == 0) return full;
  }
  return "";
}

// An empty result means the program is there; otherwise the text is a message ready to be shown as
// the reason a test failed. The conversions below return it as their own error.
std::string MissingProgram(const std::string& name, const std::string& package) {
  if (!FindOnPath(name).empty()) return "";
  return "\"" + name + "\" is not on PATH: install the package " + package + " (scripts/setup.sh does)";
}

// Starts argv[0] in a process group of its own and collects stdout and stderr together in Output
// until it exits or the time is up. argv must hold at least the program's name. Failures to start
// are reported in Output, not thrown.
TProgramResult RunProgram(const std::vector<std::string>& argv, int timeoutSeconds) {
  TProgramResult r;
  int pipeFds[2];
  // Close-on-exec shuts the two original pipe ends when the program starts, while the copies dup2
  // makes on 1 and 2 stay open. A write end left open elsewhere would keep the parent from seeing
  // the end of the output.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    r.Output = "pipe failed";
    return r;
  }
  // Both sides call setpgid for the child, since either may run first after the fork; the group
  // must exist before the parent signals -pid.
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    ::dup2(pipeFds[1], 1);
    ::dup2(pipeFds[1], 2);
    // execvp wants a null-terminated array of char*. The pointers lead into argv's own strings,
    // which live until the program image is replaced.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    // Reached only when execvp has failed. stderr is the pipe by now, so the message lands in the
    // parent's Output, and 127 is the exit code shells use for a command not found. _exit leaves
    // without running the exit handlers inherited from the parent.
    std::fprintf(stderr, "cannot start %s: %s\n", args[0], std::strerror(errno));
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  if (pid < 0) {
    ::close(pipeFds[0]);
    r.Output = "fork failed";
    return r;
  }
  ::setpgid(pid, pid);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  char buf[4096];
  bool open = true;
  int status = 0;
  // Reading and waiting take turns: a child that fills the pipe would block for good if the parent
  // only waited for its exit. The 100 ms poll limit makes sure the exit and the deadline are
  // looked at even while the program is silent.
  for (;;) {
    if (open) {
      pollfd p{pipeFds[0], POLLIN, 0};
      // A closed write end wakes poll as well; read then returns 0 and open goes false. From there
      // on the loop sleeps in short steps instead of spinning on a pipe that is always ready.
      if (::poll(&p, 1, 100) > 0) {
        const ssize_t n = ::read(pipeFds[0], buf, sizeof buf);
        if (n > 0) r.Output.append(buf, static_cast<std::size_t>(n));
        else open = false;
      }
    } else {
      ::usleep(50000);
    }
    const pid_t w = ::waitpid(pid, &status, WNOHANG);
    if (w == pid) break;
    // The deadline is tested after waitpid, so a program that finished just in time is not counted
    // as timed out. The kill goes to the whole group, and the blocking waitpid after it reaps the
    // child and fills status.
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(-pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      r.TimedOut = true;
      break;
    }
  }
  // What the program wrote last, and no child of it left behind.
  while (open) {
    // End of file may never come if a grandchild still holds the write end, so 200 ms without
    // output ends the reading too.
    pollfd p{pipeFds[0], POLLIN, 0};
    if (::poll(&p, 1, 200) <= 0) break;
    const ssize_t n = ::read(pipeFds[0], buf, sizeof buf);
    if (n <= 0) break;
    r.Output.append(buf, static_cast<std::size_t>(n));
  }
  ::kill(-pid, SIGKILL);
  ::close(pipeFds[0]);
  // A program ended by a signal has no exit code and gives -1; that includes the one killed at the
  // deadline, which TimedOut tells apart.
  r.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::string ConvertAll(const std::string& profileDir, const std::vector<std::string>& files,
                       const std::string& inFilter, const std::string& convertTo, const std::string& outDir,
                       const std::string& outExt) {
  if (std::string m = MissingProgram("soffice", "libreoffice-writer-nogui and libreoffice-calc-nogui"); !m.empty())
    return m;
  std::filesystem::create_directories(outDir);
  std::vector<std::string> argv = {"soffice", "-env:UserInstallation=file://" + profileDir, "--headless",
                                   "--norestore", "--nolockcheck"};
  // An empty inFilter leaves the choice of the import filter to soffice.
  if (!inFilter.empty()) argv.push_back("--infilter=" + inFilter);
  argv.insert(argv.end(), {"--convert-to", convertTo, "--outdir", outDir});
  argv.insert(argv.end(), files.begin(), files.end());
  const int limit = int(test::ScaledSeconds(120).count());
  const TProgramResult r = RunProgram(argv, limit);
  // Success is judged by the files found, not by the exit code, which only appears in the message.
  // For "plain.rtf" and outExt "fodt" the name looked for is outDir/plain.fodt, so the inputs need
  // different stems.
  std::string missing;
  for (const std::string& f : files) {
    const std::string out = outDir + "/" + std::filesystem::path(f).stem().string() + "." + outExt;
    if (!std::filesystem::exists(out)) missing += " " + out;
  }
  // The timeout is reported before missing files, since a run cut short usually lacks some and the
  // time is the real reason.
  if (r.TimedOut) return "soffice did not finish in " + std::to_string(limit) + " s:\n" + r.Output;
  if (!missing.empty()) return "soffice left no" + missing + " (exit code " + std::to_string(r.ExitCode) + "):\n" + r.Output;
  return "";
}

// Like ConvertAll, but for targets where one workbook may become several files, one per sheet, so
// the result names can't be worked out beforehand and the directory is searched instead.
std::string ConvertSheets(const std::string& profileDir, const std::vector<std::string>& files,
                          const std::string& convertTo, const std::string& outDir) {
  if (std::string m = MissingProgram("soffice", "libreoffice-calc-nogui"); !m.empty()) return m;
  std::filesystem::create_directories(outDir);
  std::vector<std::string> argv = {"soffice", "-env:UserInstallation=file://" + profileDir, "--headless",
                                   "--norestore", "--nolockcheck", "--convert-to", convertTo, "--outdir", outDir};
  argv.insert(argv.end(), files.begin(), files.end());
  const int limit = int(test::ScaledSeconds(120).count());
  const TProgramResult r = RunProgram(argv, limit);
  if (r.TimedOut) return "soffice did not finish in " + std::to_string(limit) + " s:\n" + r.Output;
  std::string missing;
  for (const std::string& f : files) {
    const std::string stem = std::filesystem::path(f).stem().string();
    // For "book.xls" a file such as "book-Sheet1.csv" counts, and so does plain "book.csv". With
    // the error code given, a directory that can't be opened yields no entries, and the stem is
    // reported as missing instead of an exception being thrown.
    bool found = false;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(outDir, ec))
      if (e.path().filename().string().rfind(stem + "-", 0) == 0 || e.path().stem().string() == stem) found = true;
    if (!found) missing += " " + stem;
  }
  if (!missing.empty()) return "soffice left no sheet of" + missing + ":\n" + r.Output;
  return "";
}

// Binary mode keeps the bytes as they are, line ends included. A file that can't be opened gives
// "", the same as an empty one.
std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// ---- HTML

namespace {

// Gathers the text of n, its following siblings and all below them, leaving out style sheets and
// scripts.
void CollectText(xmlNode* n, std::string& out) {
  for (xmlNode* c = n; c; c = c->next) {
    if (c->type == XML_TEXT_NODE) {
      out += reinterpret_cast<const char*>(c->content);
      // The blank keeps texts of neighbouring elements from running together: cells "a" and "b"
      // give "a b ". A word split by inline markup is parted in the same way.
      out += ' ';
    } else if (c->type == XML_ELEMENT_NODE && !Named(c, "style") && !Named(c, "script")) {
      CollectText(c->children, out);
    }
  }
}

// Lays a table's rows and cells into a grid as a browser does: a cell takes the first free
// position of its row, and its row and column spans cover the positions after it.
THtmlTable LayTable(xmlNode* table) {
  THtmlTable t;
  std::vector<xmlNode*> rows;
  // Rows are found through the section elements but not inside a tr, so the list holds this
  // table's own rows. It is a std::function because the lambda calls itself.
  std::function<void(xmlNode*)> findRows = [&](xmlNode* n) {
    for (xmlNode* c = n; c; c = c->next) {
      if (Named(c, "tr")) rows.push_back(c);
      else if (Named(c, "col")) t.ColStyles.push_back(Attr(c, "style"));
      else if (Named(c, "tbody") || Named(c, "thead") || Named(c, "tfoot") || Named(c, "colgroup")) findRows(c->children);
    }
  };
  findRows(table->children);
  std::vector<std::vector<int>> taken;  // 1 where a span covers the position
  // Grows the five parallel grids together, so one pair of indexes is valid in all of them. It
  // never shrinks a row: a rowspan from above may already have made it longer.
  auto ensure = [&](std::size_t r, std::size_t c) {
    while (t.Texts.size() <= r) {
      t.Texts.emplace_back();
      t.Classes.emplace_back();
      t.Starts.emplace_back();
      t.Formulas.emplace_back();
      taken.emplace_back();
    }
    if (t.Texts[r].size() <= c) {
      t.Texts[r].resize(c + 1);
      t.Classes[r].resize(c + 1);
      t.Starts[r].resize(c + 1);
      t.Formulas[r].resize(c + 1);
      taken[r].resize(c + 1);
    }
  };
  for (std::size_t r = 0; r < rows.size(); ++r) {
    // A row without cells still gets one empty position, which keeps the row numbers in step with
    // the tr elements.
    ensure(r, 0);
    std::size_t col = 0;
    for (xmlNode* c = rows[r]->children; c; c = c->next) {
      if (!Named(c, "td") && !Named(c, "th")) continue;
      while (col < taken[r].size() && taken[r][col]) ++col;
      // atoi gives 0 for a missing attribute, and max turns that into a span of 1.
      const int cs = std::max(1, std::atoi(Attr(c, "colspan").c_str()));
      const int rs = std::max(1, std::atoi(Attr(c, "rowspan").c_str()));
      const std::string text = Trim(Content(c));
      // The text is repeated at every position the cell covers. If row 0 holds "G" with rowspan 2
      // and then a cell with colspan 3, they take column 0 and columns 1 to 3; in row 1 column 0
      // is already taken, so its first cell goes to column 1. A rowspan past the last tr adds rows
      // to the grid.
      for (int dr = 0; dr < rs; ++dr)
        for (int dc = 0; dc < cs; ++dc) {
          ensure(r + static_cast<std::size_t>(dr), col + static_cast<std::size_t>(dc));
          taken[r + static_cast<std::size_t>(dr)][col + static_cast<std::size_t>(dc)] = 1;
          t.Texts[r + static_cast<std::size_t>(dr)][col + static_cast<std::size_t>(dc)] = text;
        }
      // Class, formula and start mark are kept at the top left position only; at the others they
      // stay empty, which is how a covered position can be told from a cell.
      t.Classes[r][col] = Attr(c, "class");
      t.Formulas[r][col] = Attr(c, "x:fmla");
      t.Starts[r][col] = true;
      col += static_cast<std::size_t>(cs);
    }
  }
  return t;
}

// Splits flat rules at their braces: ".a{color:red}" becomes styles[".a"] = "color:red". The key
// is the whole selector text, dot included, and a repeated selector replaces the earlier rule.
// Nested blocks are not understood.
void ParseStyleSheet(const std::string& css, std::map<std::string, std::string>& styles) {
  std::size_t i = 0;
  while (i < css.size()) {
    const std::size_t open = css.find('{', i);
    if (open == std::string::npos) break;
    const std::size_t close = css.find('}', open);
    if (close == std::string::npos) break;
    std::string sel = Trim(css.substr(i, open - i));
    // An opening comment mark would otherwise become part of the first selector. The closing one
    // has no brace after it and so ends the loop.
    if (sel.rfind("<!--", 0) == 0) sel = Trim(sel.substr(4));
    styles[sel] = css.substr(open + 1, close - open - 1);
    i = close + 1;
  }
}

void WalkHtml(xmlNode* n, THtmlDoc& d) {
  for (xmlNode* c = n; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    if (Named(c, "table")) {
      d.Tables.push_back(LayTable(c));
      // Tables inside cells are not written by the reports.
      continue;
    }
    if (Named(c, "style")) ParseStyleSheet(Content(c), d.Styles);
    if (Named(c, "title")) d.Title = Trim(Content(c));
    if (Named(c, "meta")) {
      const std::string content = Lower(Attr(c, "content"));
      // Takes all that follows "charset=": "text/html; charset=windows-1251" gives "windows-1251".
      if (const std::size_t p = content.find("charset="); p != std::string::npos) d.Charset = content.substr(p + 8);
    }
    WalkHtml(c->children, d);
  }
}

}  // namespace

THtmlDoc ReadHtml(const std::string& bytes) {
  THtmlDoc d;
  // The charset the META declares decodes the file (libxml2 switches too late for a title before it).
  std::string charset;
  // The declaration is looked for in the first 4096 bytes only, in lower case, and works on the
  // raw bytes since the encoding isn't known yet.
  const std::string lower = Lower(bytes.substr(0, 4096));
  if (const std::size_t p = lower.find("charset="); p != std::string::npos) {
    std::size_t e = p + 8;
    while (e < lower.size() && (std::isalnum(static_cast<unsigned char>(lower[e])) || lower[e] == '-' || lower[e] == '_')) ++e;
    charset = lower.substr(p + 8, e - p - 8);
  }
  htmlDocPtr doc = htmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "report.html",
                                  charset.empty() ? nullptr : charset.c_str(),
                                  HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
  // The recover option makes libxml2 return a tree for badly formed markup too, so Parsed says
  // that there is a document, not that its markup is correct.
  if (!doc) return d;
  d.Parsed = true;
  xmlNode* root = xmlDocGetRootElement(doc);
  WalkHtml(root, d);
  for (xmlNode* c = root ? root->children : nullptr; c; c = c->next)
    if (Named(c, "body")) CollectText(c->children, d.BodyText);
  xmlFreeDoc(doc);
  return d;
}

// Returns the value of the first declaration with that name, or "". Names are compared without
// case, the value keeps its own. Splitting at ";" means a value can't contain one.
std::string CssValue(const std::string& declarations, const std::string& name) {
  std::stringstream ss(declarations);
  std::string item;
  while (std::getline(ss, item, ';')) {
    // Only the first colon separates name and value, so mso-number-format:"EXCEL:0\.00" gives the
    // value "EXCEL:0\.00" with its quotes and inner colon.
    const std::size_t colon = item.find(':');
    if (colon == std::string::npos) continue;
    if (Lower(Trim(item.substr(0, colon))) == Lower(name)) return Trim(item.substr(colon + 1));
  }
  return "";
}

namespace {

// Writes each element without child elements as "path=text", using local names: x:A holding x:B
// with text 1 gives "/A/B=1". The node passed in is not part of the path, and attributes are not
// recorded.
void CollectIsland(xmlNode* node, const std::string& path, std::vector<std::string>& items) {
  for (xmlNode* n = node->children; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    const std::string p = path + "/" + reinterpret_cast<const char*>(n->name);
    bool leaf = true;
    for (xmlNode* c = n->children; c; c = c->next)
      if (c->type == XML_ELEMENT_NODE) leaf = false;
    if (!leaf) {
      CollectIsland(n, p, items);
      continue;
    }
    xmlChar* text = xmlNodeGetContent(n);
    items.push_back(p + "=" + (text ? reinterpret_cast<const char*>(text) : ""));
    xmlFree(text);
  }
}

}  // namespace

// Matches a whole item, path and value together, not a part of it.
bool TExcelIsland::Has(const std::string& item) const {
  return std::find(Items.begin(), Items.end(), item) != Items.end();
}

TExcelIsland ReadExcelIsland(const std::string& bytes) {
  TExcelIsland r;
  const std::size_t from = bytes.find("<xml>"), to = bytes.find("</xml>");
  if (from == std::string::npos || to == std::string::npos || to < from) return r;
  // The island's elements use prefixes that nothing inside it declares, so it is wrapped in a root
  // that binds x and o. The 5 is the length of "<xml>". The bytes are decoded as windows-1251,
  // because the fragment carries no declaration of its own.
  const std::string doc = "<island xmlns:x=\"urn:schemas-microsoft-com:office:excel\" "
                          "xmlns:o=\"urn:schemas-microsoft-com:office:office\">" +
                          bytes.substr(from + 5, to - from - 5) + "</island>";
  xmlDocPtr d = xmlReadMemory(doc.data(), static_cast<int>(doc.size()), "island.xml", "windows-1251",
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!d) return r;
  r.Parsed = true;
  CollectIsland(xmlDocGetRootElement(d), "", r.Items);
  xmlFreeDoc(d);
  return r;
}

// Reads the file character by character with one state, inside or outside quotes. Commas and line
// ends inside quotes belong to the field. Fields are trimmed, quoted ones as well.
std::vector<std::vector<std::string>> ReadCsv(const std::string& fileName) {
  const std::string s = ReadFile(fileName);
  std::vector<std::vector<std::string>> rows(1);
  std::string field;
  bool quoted = false, any = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (quoted) {
      // Two quotes inside a quoted field stand for one, and the second is skipped: "a""b" is read
      // as a"b.
      if (c == '"' && i + 1 < s.size() && s[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
      any = true;
    } else if (c == ',') {
      rows.back().push_back(Trim(field));
      field.clear();
    } else if (c == '\n' || c == '\r') {
      // A CR LF pair counts as one line end; a single CR or LF ends a row too.
      if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
      rows.back().push_back(Trim(field));
      field.clear();
      rows.emplace_back();
    } else {
      field += c;
      any = true;
    }
  }
  if (!field.empty() || any) rows.back().push_back(Trim(field));
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

// ---- flat ODT

namespace {

// Style name to attributes, keyed by prefixed names such as fo:background-color.
struct TOdtStyles {
  std::map<std::string, std::map<std::string, std::string>> CellProps;
  std::map<std::string, std::map<std::string, std::string>> Layouts;
};

// Uses the prefix as written in the document, not the namespace address, so the comparisons below
// depend on the usual OpenDocument prefixes.
std::string QName(xmlNode* n) {
  std::string s;
  if (n->ns && n->ns->prefix) s = std::string(reinterpret_cast<const char*>(n->ns->prefix)) + ":";
  return s + reinterpret_cast<const char*>(n->name);
}

// Keys carry their prefix because OpenDocument has attributes with the same local name in
// different namespaces. The value is an allocated string and is freed after the copy.
std::map<std::string, std::string> AllAttrs(xmlNode* n) {
  std::map<std::string, std::string> m;
  for (xmlAttr* a = n->properties; a; a = a->next) {
    std::string name = reinterpret_cast<const char*>(a->name);
    if (a->ns && a->ns->prefix) name = std::string(reinterpret_cast<const char*>(a->ns->prefix)) + ":" + name;
    xmlChar* v = xmlNodeListGetString(n->doc, a->children, 1);
    m[name] = v ? reinterpret_cast<const char*>(v) : "";
    xmlFree(v);
  }
  return m;
}

std::string NsAttr(xmlNode* n, const std::string& qname) {
  const auto m = AllAttrs(n);
  const auto it = m.find(qname);
  return it == m.end() ? "" : it->second;
}

// Descends into everything, so common and automatic styles are both found wherever they stand; of
// two with the same name the later one stays.
void CollectStyles(xmlNode* n, TOdtStyles& s) {
  for (xmlNode* c = n; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    const std::string q = QName(c);
    if (q == "style:style" && NsAttr(c, "style:family") == "table-cell") {
      for (xmlNode* p = c->children; p; p = p->next)
        if (p->type == XML_ELEMENT_NODE && QName(p) == "style:table-cell-properties")
          s.CellProps[NsAttr(c, "style:name")] = AllAttrs(p);
    }
    if (q == "style:page-layout")
      for (xmlNode* p = c->children; p; p = p->next)
        if (p->type == XML_ELEMENT_NODE && QName(p) == "style:page-layout-properties")
          s.Layouts[NsAttr(c, "style:name")] = AllAttrs(p);
    CollectStyles(c->children, s);
  }
}

// Paragraph texts: a paragraph's text with its line breaks, paragraphs joined by "\n".
std::string ParagraphsText(xmlNode* n) {
  std::string out;
  for (xmlNode* c = n; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    const std::string q = QName(c);
    if (q == "text:p" || q == "text:h") {
      // The break is added only once there is text before it: "a", "" and "b" give "a\n\nb", while
      // an empty first paragraph leaves no trace.
      if (!out.empty()) out += '\n';
      out += Content(c);
    } else {
      const std::string inner = ParagraphsText(c->children);
      if (!inner.empty()) {
        if (!out.empty()) out += '\n';
        out += inner;
      }
    }
  }
  return out;
}

// Sorts the body into tables and running text. Table text stays out of d.Text because the walk
// doesn't go below a table, whereas header and footer paragraphs are recorded on their own and
// then reach d.Text as well through the recursion.
void WalkOdt(xmlNode* n, TOdtDoc& d, const TOdtStyles& styles) {
  for (xmlNode* c = n; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    const std::string q = QName(c);
    if (q == "table:table") {
      std::vector<std::vector<TOdtCell>> table;
      std::function<void(xmlNode*)> rows = [&](xmlNode* r) {
        for (xmlNode* x = r; x; x = x->next) {
          if (x->type != XML_ELEMENT_NODE) continue;
          const std::string rq = QName(x);
          if (rq == "table:table-row") {
            table.emplace_back();
            for (xmlNode* cell = x->children; cell; cell = cell->next) {
              if (cell->type != XML_ELEMENT_NODE) continue;
              const std::string cq = QName(cell);
              // Covered cells are kept as entries, so the index in a row stays the column number
              // beside merged cells.
              if (cq != "table:table-cell" && cq != "table:covered-table-cell") continue;
              TOdtCell oc;
              oc.Covered = cq == "table:covered-table-cell";
              oc.Text = ParagraphsText(cell->children);
              const auto it = styles.CellProps.find(NsAttr(cell, "table:style-name"));
              if (it != styles.CellProps.end()) oc.Props = it->second;
              table.back().push_back(oc);
            }
          } else if (rq == "table:table-header-rows" || rq == "table:table-rows") {
            rows(x->children);
          }
        }
      };
      rows(c->children);
      d.Tables.push_back(std::move(table));
      continue;
    }
    if (q == "style:header") d.Headers.push_back(ParagraphsText(c->children));
    if (q == "style:footer") d.Footers.push_back(ParagraphsText(c->children));
    if (q == "text:p" || q == "text:h") {
      if (!d.Text.empty()) d.Text += '\n';
      d.Text += Content(c);
      continue;
    }
    WalkOdt(c->children, d, styles);
  }
}

}  // namespace

TOdtDoc ReadFlatOdt(const std::string& fileName) {
  TOdtDoc d;
  // XML_PARSE_HUGE lifts libxml2's built-in size limits, and NONET keeps it from fetching anything
  // over the network.
  xmlDocPtr doc = xmlReadFile(fileName.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_HUGE);
  if (!doc) return d;
  d.Parsed = true;
  TOdtStyles styles;
  xmlNode* root = xmlDocGetRootElement(doc);
  CollectStyles(root, styles);
  // Layouts come in the order of their names, as the map sorts them, not in document order.
  for (const auto& [name, props] : styles.Layouts) d.Layouts.push_back({props});
  WalkOdt(root, d, styles);
  xmlFreeDoc(doc);
  return d;
}

// ---- flat ODS

namespace {

void CollectXmlError(void* out, xmlErrorPtr e) {
  if (!e) return;
  auto* text = static_cast<std::string*>(out);
  *text += "line " + std::to_string(e->line) + ": " + (e->message ? e->message : "?");
}

// The default stands in for an absent or empty attribute only; a text that is no number gives 0.
int IntAttr(xmlNode* n, const char* qname, int def) {
  const std::string v = NsAttr(n, qname);
  return v.empty() ? def : std::atoi(v.c_str());
}

// Fills the style maps of d that CellProp and DataStyleOf look things up in later.
void ReadOdsStyles(xmlNode* n, TOdsDoc& d) {
  for (xmlNode* c = n; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    const std::string q = QName(c);
    const std::string name = NsAttr(c, "style:name");
    if (q == "style:style") {
      const std::string family = NsAttr(c, "style:family");
      if (family == "table-cell" && !NsAttr(c, "style:data-style-name").empty())
        d.CellDataStyle[name] = NsAttr(c, "style:data-style-name");
      for (xmlNode* p = c->children; p; p = p->next) {
        if (p->type != XML_ELEMENT_NODE) continue;
        if (QName(p) == "style:table-row-properties") d.RowHeights[name] = NsAttr(p, "style:row-height");
        if (QName(p) == "style:table-column-properties") d.ColumnWidths[name] = NsAttr(p, "style:column-width");
        // Cell and text properties share one map per style, so background and font colour are
        // asked for in the same way.
        if (family == "table-cell" && (QName(p) == "style:table-cell-properties" || QName(p) == "style:text-properties"))
          for (const auto& [k, v] : AllAttrs(p)) d.CellProps[name][k] = v;
      }
    } else if (q.rfind("number:", 0) == 0 && q.size() > 13 && q.compare(q.size() - 6, 6, "-style") == 0) {
      // The kind is what stands between "number:" (7 characters) and "-style" (6):
      // "number:currency-style" has 21 characters, and 21 - 13 = 8 leaves "currency".
      TOdsDataStyle s;
      s.Kind = q.substr(7, q.size() - 13);
      for (xmlNode* p = c->children; p; p = p->next) {
        if (p->type != XML_ELEMENT_NODE) continue;
        const std::string e = QName(p);
        if (e == "style:map") {
          // Only the name of the conditional style is kept, because that style may not have been
          // read yet; DataStyleOf resolves it.
          s.Maps.emplace_back(NsAttr(p, "style:condition"), NsAttr(p, "style:apply-style-name"));
          continue;
        }
        std::string item = e.substr(e.find(':') + 1);
        if (e == "number:number") {
          // Two decimals with grouping and one integer digit give "number(dec=2,group,int=1)", so
          // a test can compare a whole format as one string.
          item += "(dec=" + NsAttr(p, "number:decimal-places") + (NsAttr(p, "number:grouping") == "true" ? ",group" : "") +
                  ",int=" + NsAttr(p, "number:min-integer-digits") + ")";
        } else if (e == "number:text") {
          item += "(" + Content(p) + ")";
        } else if (e == "style:text-properties") {
          item = "color(" + Lower(NsAttr(p, "fo:color")) + ")";
        } else {
          // Parts such as days and months show their options, for example "month(long,textual)",
          // or empty brackets when they have none.
          std::string opts = NsAttr(p, "number:style");
          if (NsAttr(p, "number:textual") == "true") opts += opts.empty() ? "textual" : ",textual";
          item += "(" + opts + ")";
        }
        if (!s.Content.empty()) s.Content += ' ';
        s.Content += item;
      }
      d.DataStyles[name] = s;
    } else if (q == "style:page-layout") {
      for (xmlNode* p = c->children; p; p = p->next)
        if (p->type == XML_ELEMENT_NODE && QName(p) == "style:page-layout-properties") d.PageLayouts[name] = AllAttrs(p);
    } else if (q == "style:master-page") {
      for (xmlNode* p = c->children; p; p = p->next) {
        if (p->type != XML_ELEMENT_NODE) continue;
        if (QName(p) == "style:header") d.Headers.push_back(ParagraphsText(p->children));
        if (QName(p) == "style:footer") d.Footers.push_back(ParagraphsText(p->children));
      }
    }
    ReadOdsStyles(c->children, d);
  }
}

// Flattens nested groups and header sections into t's columns and rows. The nesting is not lost:
// depth grows by one with each group entered, and header is true for all below a header section.
void ReadOdsTable(xmlNode* n, TOdsSheet& t, int depth, bool header) {
  for (xmlNode* c = n; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    const std::string q = QName(c);
    if (q == "table:table-column-group") {
      ReadOdsTable(c->children, t, depth + 1, header);
    } else if (q == "table:table-header-columns" || q == "table:table-header-rows") {
      ReadOdsTable(c->children, t, depth, true);
    } else if (q == "table:table-row-group" || q == "table:table-rows") {
      ReadOdsTable(c->children, t, q == "table:table-row-group" ? depth + 1 : depth, header);
    } else if (q == "table:table-column") {
      // A repeated element is written out as single entries so that an index is a column number.
      // Runs are cut at 64, as the filler after the data can span the rest of the sheet; positions
      // after a longer run no longer match the sheet's.
      const int n = std::min(IntAttr(c, "table:number-columns-repeated", 1), 64);
      for (int i = 0; i < n; ++i)
        t.Columns.push_back({NsAttr(c, "table:visibility") == "collapse", header, depth, NsAttr(c, "table:style-name"),
                             NsAttr(c, "table:default-cell-style-name")});
    } else if (q == "table:table-row") {
      TOdsRow row;
      row.Hidden = NsAttr(c, "table:visibility") == "collapse";
      row.Header = header;
      row.GroupDepth = depth;
      row.Style = NsAttr(c, "table:style-name");
      for (xmlNode* x = c->children; x; x = x->next) {
        if (x->type != XML_ELEMENT_NODE) continue;
        const std::string cq = QName(x);
        if (cq != "table:table-cell" && cq != "table:covered-table-cell") continue;
        TOdsCell cell;
        cell.Covered = cq == "table:covered-table-cell";
        cell.Type = NsAttr(x, "office:value-type");
        // The value sits in a different attribute for each type, so the date and boolean ones are
        // tried when there is no number. For text cells it stays empty and Text has the content.
        cell.Value = NsAttr(x, "office:value");
        if (cell.Value.empty()) cell.Value = NsAttr(x, "office:date-value");
        if (cell.Value.empty()) cell.Value = NsAttr(x, "office:boolean-value");
        cell.Style = NsAttr(x, "table:style-name");
        cell.ColSpan = IntAttr(x, "table:number-columns-spanned", 1);
        cell.RowSpan = IntAttr(x, "table:number-rows-spanned", 1);
        cell.Text = ParagraphsText(x->children);
        const int n = std::min(IntAttr(x, "table:number-columns-repeated", 1), 64);
        for (int i = 0; i < n; ++i) row.Cells.push_back(cell);
      }
      const int n = std::min(IntAttr(c, "table:number-rows-repeated", 1), 64);
      for (int i = 0; i < n; ++i) t.Rows.push_back(row);
    }
  }
}

void ReadOdsBody(xmlNode* n, TOdsDoc& d) {
  for (xmlNode* c = n; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    if (QName(c) == "table:table") {
      TOdsSheet t;
      t.Name = NsAttr(c, "table:name");
      ReadOdsTable(c->children, t, 0, false);
      d.Sheets.push_back(std::move(t));
      continue;
    }
    ReadOdsBody(c->children, d);
  }
}

}  // namespace

// Returns "" for a file that parses without complaint, else all of libxml2's messages with their
// line numbers.
std::string CheckXml(const std::string& fileName) {
  std::string errors;
  xmlSetStructuredErrorFunc(&errors, CollectXmlError);
  xmlDocPtr doc = xmlReadFile(fileName.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_HUGE);
  // The handler holds a pointer to the local string, so it has to be removed before this function
  // returns.
  xmlSetStructuredErrorFunc(nullptr, nullptr);
  if (!doc && errors.empty()) errors = "not read";
  if (doc) xmlFreeDoc(doc);
  return errors;
}

// Looks up the cell's own style, or the column's default when the cell names none or the row is
// shorter than c. A cell with a style that lacks the property gives "", without asking the column
// or a parent style.
std::string TOdsDoc::CellProp(const TOdsSheet& s, std::size_t r, std::size_t c, const std::string& name) const {
  if (r >= s.Rows.size()) return "";
  std::string style = c < s.Rows[r].Cells.size() ? s.Rows[r].Cells[c].Style : "";
  if (style.empty() && c < s.Columns.size()) style = s.Columns[c].CellStyle;
  const auto it = CellProps.find(style);
  if (it == CellProps.end()) return "";
  const auto p = it->second.find(name);
  return p == it->second.end() ? "" : p->second;
}

// Describes a cell's number format as kind[content], followed by " condition:kind[content]" for
// each conditional part. An empty result means the cell's style names no format; "missing" marks a
// name no style was read for.
std::string TOdsDoc::DataStyleOf(const TOdsCell& cell) const {
  const auto ds = CellDataStyle.find(cell.Style);
  if (ds == CellDataStyle.end()) return "";
  const auto s = DataStyles.find(ds->second);
  if (s == DataStyles.end()) return "missing " + ds->second;
  std::string out = s->second.Kind + "[" + s->second.Content + "]";
  for (const auto& [condition, name] : s->second.Maps) {
    const auto m = DataStyles.find(name);
    out += " " + condition + ":" + (m == DataStyles.end() ? "missing" : m->second.Kind + "[" + m->second.Content + "]");
  }
  return out;
}

TOdsDoc ReadFlatOds(const std::string& fileName) {
  TOdsDoc d;
  xmlDocPtr doc = xmlReadFile(fileName.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_HUGE);
  if (!doc) return d;
  d.Parsed = true;
  xmlNode* root = xmlDocGetRootElement(doc);
  ReadOdsStyles(root, d);
  ReadOdsBody(root, d);
  xmlFreeDoc(doc);
  return d;
}

TPdfInfo ReadPdf(const std::string& fileName) {
  TPdfInfo info;
  // With a page range pdfinfo prints a size line for each page instead of a single one for the
  // document.
  const TProgramResult r = RunProgram({"pdfinfo", "-f", "1", "-l", "1000", fileName}, 60);
  std::stringstream ss(r.Output);
  std::string line;
  while (std::getline(ss, line)) {
    if (line.rfind("Pages:", 0) == 0) info.Pages = std::atoi(line.substr(6).c_str());
    if (line.rfind("Page ", 0) == 0 && line.find("size:") != std::string::npos) {
      // From "Page    1 size: 595 x 842 pts" the scan starts after "size:" and yields 595 and 842,
      // in points.
      const std::size_t p = line.find("size:") + 5;
      double w = 0, h = 0;
      if (std::sscanf(line.c_str() + p, " %lf x %lf", &w, &h) == 2) info.PageSizes.emplace_back(w, h);
    }
  }
  const TProgramResult t = RunProgram({"pdftotext", "-layout", fileName, "-"}, 60);
  std::string page;
  for (const char c : t.Output) {
    // pdftotext ends each page with a form feed, so an empty page still gets its entry and the
    // index is the page number less one.
    if (c == '\f') {
      info.PageTexts.push_back(page);
      page.clear();
    } else {
      page += c;
    }
  }
  // After the last form feed there is normally nothing left; only real text makes one more page.
  if (!Trim(page).empty()) info.PageTexts.push_back(page);
  return info;
}

}  // namespace qor::office
