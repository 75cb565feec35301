/*
 * Prints an entity file as indented text, one line for the header, the class name, each block and
 * each record. The dump walks one stream strictly forwards: entityFile reads the front and hands
 * over to block, which calls record once per entry, and record passes the bytes it took to value
 * for display. A payload that is itself an entity file or a block goes from value through nested
 * back into the same methods. Failures deep in this recursion meet in the flag ok, which runDump
 * turns into the exit status after the output is flushed.
 */
#include "tools/keztool/ent_command.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/file/file.h"
#include "engine/file/manager/file_manager.h"
#include "engine/file/string_file.h"
#include "engine/stream/binary_header.h"
#include "engine/stream/binary_stream.h"
#include "game/entity/estream.h"
#include "game/entity/record_bytes.h"
#include "tools/keztool/game_mount.h"
#include "tools/keztool/quoted_text.h"

namespace {

constexpr const char* usageText =
    "usage: keztool ent [-path FOLDERS]... dump FILE\n"
    "  reads FILE as an entity file (each -path folder, then its *.kez archives,\n"
    "  then \"core\", relative to the current folder) and prints its header, its\n"
    "  class name and every record of its fields: name, type, size and value;\n"
    "  embedded entity files and nested records are printed indented below\n"
    "  their record\n";

// Status 2 marks a wrong call; runDump answers 1 when a file cannot be opened, printed or read
// whole.
int usage() {
  std::fputs(usageText, stderr);
  return 2;
}

// Indexed by the type number stored in a record. The range test in record repeats the last index,
// 26, so a new name has to change both. Entry 0 only fills the gap: that test shows type 0 as
// unknown.
const char* const typeNames[] = {"",          "bool",     "real",   "int",    "text",    "colour", "remap",
                                 "inventory", "sprite",   "choice", "path",   "blob",    "handle", "frame",
                                 "rect",      "handles",  "text16", "player", "number",  "unit",   "quantity",
                                 "zone",      "modifier", "random", "none",   "mission", "sound"};

// Callers count the prefix's closing zero byte in the length: "<entity>" has 8 characters and is
// compared over 9 bytes. A text that merely begins with the same characters therefore does not
// match.
bool startsWith(const String& bytes, const char* prefix, std::size_t length) {
  return bytes.length() >= length && std::memcmp(bytes.text(), prefix, length) == 0;
}

class Dumper {
 public:
  // False once anything could not be read.
  bool ok = true;

  // An entity file: header, class name, its block.
  void entityFile(BIStream& input, int depth) {
    BinaryHeader header;
    header.read(input);
    // Printed before the check, so that a refused file still shows the tag and version that were
    // read.
    line(depth, "header " + quoted(header.tag) + " version " + std::to_string(header.version));
    if (!(header.tag == "<entity>") || header.version < 1 || header.version > 2) {
      line(depth, "not an entity file");
      ok = false;
      return;
    }
    String name;
    input >> name;
    if (input.failed()) {
      line(depth, "cut before the class name");
      ok = false;
      return;
    }
    line(depth, "class " + quoted(name));
    block(input, depth);
  }

  // A tagged block: its header and count, then each record.
  void block(BIStream& input, int depth) {
    // Each level of nesting indents a record and its contents.
    if (depth > 2 * NestingLevel::maxDepth) {
      // An embedded block starts two levels below the one that holds it: from depth 0, its record
      // prints at 1 and the inner block at 2. Hence the doubled limit, which also bounds the
      // recursion.
      line(depth, "nested too deep: not shown");
      ok = false;
      return;
    }
    BinaryHeader header;
    header.read(input);
    std::uint32_t count = 0;
    input >> count;
    line(depth, "block " + quoted(header.tag) + " version " + std::to_string(header.version) + ", " +
                    std::to_string(count) + " records");
    if (!(header.tag == "<esh>") || input.failed()) {
      line(depth, "not a tagged block");
      ok = false;
      return;
    }
    // The count comes from the file and is not checked beforehand. The loop ends at the first
    // record cut short, since the start of the next one can no longer be found.
    for (std::uint32_t i = 0; i < count; ++i)
      if (!record(input, depth + 1)) {
        ok = false;
        return;
      }
  }

 private:
  // False means the stream cannot be followed any further. A record shown as default still gives
  // true: its payload was consumed, so the next record starts in the right place.
  bool record(BIStream& input, int depth) {
    String name;
    std::int32_t type = 0;
    std::uint32_t size = 0;
    input >> name >> type >> size;
    // Never more than the file holds: a size from the file is checked
    // before anything is made of it.
    const std::int64_t left = input.bytesLeft();
    // A negative number of bytes left is ruled out before the cast, which would turn it into a
    // huge one and let every size through.
    if (input.failed() || left < 0 || size > static_cast<std::uint64_t>(left)) {
      line(depth, "record " + quoted(name) + " cut short");
      return false;
    }
    // Taken whole before it is interpreted, so the stream stands at the next record however much
    // of the payload value goes on to use.
    std::vector<unsigned char> payload(size);
    if (size > 0) input.read(payload.data(), static_cast<std::int32_t>(size));
    const char* typeName = type > 0 && type <= 26 ? typeNames[type] : "unknown";
    const std::string head =
        quoted(name) + " " + typeName + "(" + std::to_string(type) + ") " + std::to_string(size) + ": ";
    // The game takes the default for a record it does not take whole (a
    // fixed-size value of another size, an inventory with bytes left over),
    // whatever its first bytes hold: so does the dump.
    if (!recordPayloadTaken(static_cast<StreamType>(type), payload.data(), size)) {
      const std::int32_t fixedSize = fixedPayloadSize(static_cast<StreamType>(type));
      if (fixedSize >= 0) {
        line(depth, head + "default (wrong size: " + std::to_string(fixedSize) +
                        (fixedSize == 1 ? " byte" : " bytes") + " for type " + typeName + ")");
      } else {
        line(depth, head + "default (not exactly one value of type " + typeName + ")");
      }
      return true;
    }
    Payload p(payload.data(), size);
    value(p, type, head, depth);
    return true;
  }

  // T sets the width taken and has to match the stored field. A byte is promoted to int by
  // to_string and so prints as a number, not as a character.
  template <typename T>
  static std::string number(Payload& p) {
    T v{};
    p.get(v);
    return std::to_string(v);
  }
  static std::string real(Payload& p) {
    float v = 0;
    p.get(v);
    char text[32];
    // Six significant digits at most: 1234567 is shown as 1.23457e+06. The output is for reading,
    // not for restoring the exact value.
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
  }
  static std::string reals(Payload& p, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
      if (i > 0) out += " ";
      out += real(p);
    }
    return out;
  }
  // Values of the payload in order, each shown by its reader, joined by the
  // separator.
  template <typename... Readers>
  static std::string sequence(Payload& p, const char* separator, Readers... readers) {
    std::string out;
    // The fold below uses the comma operator, which works left to right, so the readers take their
    // bytes in the order listed. The flag keeps the separator from standing before the first
    // value.
    bool first = true;
    ((out += (first ? "" : separator), first = false, out += readers(p)), ...);
    return out;
  }
  static std::string text(Payload& p) {
    String s;
    return p.text(s) ? quoted(s) : "<cut>";
  }
  static std::string handle(Payload& p) {
    std::uint16_t index = 0;
    std::int16_t serial = 0;
    p.get(index);
    p.get(serial);
    return "index " + std::to_string(index) + " serial " + std::to_string(serial);
  }

  // The case numbers are indexes into typeNames. Most cases only fill in shown, printed after the
  // switch; those that print several lines of their own return early.
  void value(Payload& p, std::int32_t type, const std::string& head, int depth) {
    std::string shown;
    switch (type) {
      case 1: {
        std::uint8_t b = 0;
        p.get(b);
        shown = b != 0 ? "true" : "false";
        break;
      }
      case 2:
        shown = real(p);
        break;
      case 3:
        shown = number<std::int32_t>(p);
        break;
      case 5:
        shown = reals(p, 3);
        break;
      case 6:
        shown = reals(p, 5);
        break;
      case 7: {
        std::uint32_t count = 0;
        p.get(count);
        shown = std::to_string(count) + " entries";
        for (std::uint32_t i = 0; i < count && p.left() >= 12; ++i) {
          // Read into locals first: the operands of + may be evaluated in any order, and each call
          // takes the next bytes of the payload.
          const std::string carried = number<std::int32_t>(p);
          const std::string kept = number<std::int32_t>(p);
          shown += "; " + carried + " x " + kept + " kept " + text(p);
        }
        break;
      }
      case 12:
        shown = handle(p);
        break;
      case 13:
        shown = reals(p, 12);
        break;
      case 14:
        shown = sequence(p, " ", number<std::int32_t>, number<std::int32_t>, number<std::int32_t>,
                         number<std::int32_t>);
        break;
      case 15: {
        std::uint32_t count = 0;
        p.get(count);
        shown = std::to_string(count) + " handles";
        // A handle takes 4 bytes, two for the index and two for the serial, so the loop stops
        // before one that is not whole.
        for (std::uint32_t i = 0; i < count && p.left() >= 4; ++i) shown += "; " + handle(p);
        break;
      }
      case 17:
        // The separator doubles as a label: the bytes 2 and 5 give "mode 2 player 5".
        shown = "mode " + sequence(p, " player ", number<std::uint8_t>, number<std::uint8_t>);
        break;
      case 18:
        shown = "mode " + sequence(p, " ", number<std::uint8_t>, number<std::int16_t>, number<std::int16_t>);
        break;
      case 20:
        shown = sequence(p, " ", text, text);
        break;
      case 22:
        shown =
            "operation " + sequence(p, " ", number<std::uint8_t>, number<std::int16_t>, number<std::int16_t>);
        break;
      case 23:
        shown = sequence(p, " ", number<std::int16_t>, number<std::int16_t>);
        break;
      case 4:
      case 11: {
        String bytes;
        if (!p.text(bytes)) {
          shown = "<cut>";
          break;
        }
        // What a text holds may be a whole entity file or a nested block.
        if (startsWith(bytes, "<entity>", 9)) {
          line(depth, head + "entity file of " + std::to_string(bytes.length()) + " bytes");
          nested(bytes, depth, true);
          return;
        }
        if (startsWith(bytes, "<esh>", 6)) {
          line(depth, head + "nested record of " + std::to_string(bytes.length()) + " bytes");
          nested(bytes, depth, false);
          return;
        }
        // A squad Controller's memory: its threats and its events.
        if (type == 11 && startsWith(bytes, "<controller>", 13)) {
          line(depth, head + "controller block of " + std::to_string(bytes.length()) + " bytes");
          controllerBlock(bytes, depth + 1);
          return;
        }
        shown = type == 11 ? std::to_string(bytes.length()) + " bytes" : quoted(bytes);
        break;
      }
      case 24:
        break;
      // Types without a case of their own, such as sprite or path, and unknown numbers are tried
      // as a text; failing that, only a byte count is shown.
      default: {
        String s;
        shown = p.text(s) ? quoted(s) : std::to_string(p.left()) + " bytes";
        break;
      }
    }
    line(depth, head + shown);
  }

  static std::string handleOf(BIStream& in) {
    std::uint16_t index = 0;
    std::int16_t serial = 0;
    in >> index >> serial;
    return "index " + std::to_string(index) + " serial " + std::to_string(serial);
  }
  static std::string realOf(BIStream& in) {
    float v = 0;
    in >> v;
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
  }
  static std::string pointOf(BIStream& in) {
    const std::string x = realOf(in);
    const std::string y = realOf(in);
    return x + " " + y + " " + realOf(in);
  }

  // "<controller>": a line per threat; "<gameEvent>": a line per event.
  // Counts are checked against the bytes left before anything is shown.
  void controllerBlock(const String& bytes, int depth) {
    // Declared before the stream that reads from it, so that it is destroyed after it.
    StringFile file(bytes);
    BIStream in(true, &file);
    BinaryHeader header;
    header.read(in);
    std::uint32_t count = 0;
    in >> count;
    line(depth, "threats " + std::to_string(count));
    // A threat takes 20 bytes: handle 4, weight 4, point 12. The count is widened first, since
    // 300000000 threats would need 6000000000 bytes, which wraps in 32 bits.
    if (in.failed() || static_cast<std::int64_t>(count) * 20 > in.bytesLeft()) {
      line(depth, "threats cut short");
      ok = false;
      return;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::string who = handleOf(in);
      const std::string weight = realOf(in);
      line(depth + 1, "threat " + who + " weight " + weight + " at " + pointOf(in));
    }
    header.read(in);
    // When no second header can be read after the threats, no events line is printed and ok stays
    // as it was.
    if (in.failed()) return;
    in >> count;
    line(depth, "events " + std::to_string(count));
    // Apart from its name an event takes 36 bytes: index 4, two handles 8, point 12, value 4, time
    // 8. The check allows 8 more for the name.
    if (!(header.tag == "<gameEvent>") || in.failed() ||
        static_cast<std::int64_t>(count) * 44 > in.bytesLeft()) {
      line(depth, "events cut short");
      ok = false;
      return;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
      std::int32_t index = 0;
      String name;
      in >> index >> name;
      const std::string source = handleOf(in);
      const std::string subject = handleOf(in);
      const std::string at = pointOf(in);
      const std::string value = realOf(in);
      std::int64_t time = 0;
      in >> time;
      // Names vary in length, so the check before the loop cannot vouch for every event as it does
      // for the threats. Events already printed stay.
      if (in.failed()) {
        line(depth, "events cut short");
        ok = false;
        return;
      }
      line(depth + 1, "event " + std::to_string(index) + " " + quoted(name) + " source " + source +
                          " subject " + subject + " at " + at + " value " + value + " time " +
                          std::to_string(time));
    }
  }

  void nested(const String& bytes, int depth, bool isEntityFile) {
    StringFile file(bytes);
    BIStream input(true, &file);
    if (isEntityFile) {
      entityFile(input, depth + 1);
    } else {
      block(input, depth + 1);
    }
  }

  static void line(int depth, const std::string& text) {
    // The empty string is padded to the given width, two spaces a level: depth 3 indents by six.
    std::printf("%*s%s\n", depth * 2, "", text.c_str());
  }
};

int runDump(const char* path) {
  File* file = fileManager.open(path, fileMode::read);
  if (file == nullptr) {
    std::fprintf(stderr, "keztool ent: cannot open %s\n", path);
    return 1;
  }
  BIStream input(false, file);
  Dumper dumper;
  dumper.entityFile(input, 0);
  // This also flushes the dump, so its lines come out before the message about an incomplete file.
  if (!streamDelivered(stdout)) {
    std::fprintf(stderr, "keztool ent: cannot write standard output for %s\n", path);
    return 1;
  }
  if (!dumper.ok) {
    std::fprintf(stderr, "keztool ent: %s is not a whole entity file\n", path);
    return 1;
  }
  return 0;
}

}  // namespace

int runEnt(std::span<char*> args) { return runFileDumpCommand(args, usage, runDump); }
