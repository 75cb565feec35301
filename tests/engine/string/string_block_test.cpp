// Block sharing, copy on write and the editing operations.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/string/string.h"
#include "tests/engine/string/string_test_support.h"

namespace {

using string_test::bytesOf;

// The shared empty block, seen through a probe that holds one reference itself.
const void* emptyBlock() { return String().block(); }

// Each row reaches an empty String by a different route, and each must end on the one static block
// with length and capacity 0 instead of allocating a block of its own.
TEST(StringBlock, EmptyStringsShareTheStaticBlock) {
  // Static storage lets the lambdas name the array without capturing it; source is a local, so the
  // rows that use it capture by reference.
  static const char abc[] = "abc";
  const String source("abc");
  struct Case {
    const char* name;
    std::function<String()> make;
  };
  const Case cases[] = {
      {"default", [] { return String(); }},
      {"null text", [] { return String(static_cast<const char*>(nullptr)); }},
      {"empty text", [] { return String(""); }},
      {"count 0", [] { return String(abc, 0u); }},
      {"range past the end", [] { return String(abc, 3u, 5u); }},
      {"null range", [] { return String(static_cast<const char*>(nullptr), 0u, 4u); }},
      {"empty sub-string", [&] { return String(source, 3u, 2u); }},
      {"substr at the end", [&] { return source.substr(3); }},
      {"no bytes", [] { return String::fromBytes(abc, 0); }},
      {"no fill", [] { return String::allocateFilled(0, 'x'); }},
      {"assigned empty text", [] {
         String s("xyz");
         s = "";
         return s;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The probe's own reference is in both readings of the count, so the difference shows only
    // what s adds.
    const String probe;
    const std::int32_t before = probe.referenceCount();
    {
      // The inner scope ends the life of s before the last check, which then proves that its
      // destructor gave the reference back.
      String s = c.make();
      EXPECT_EQ(s.block(), probe.block());
      EXPECT_TRUE(s.sharesBlockWith(probe));
      EXPECT_EQ(s.length(), 0u);
      EXPECT_EQ(s.capacity(), 0u);
      EXPECT_STREQ(s.text(), "");
      EXPECT_TRUE(s.isEmpty());
      // Holding an empty String holds one reference on the shared block.
      EXPECT_EQ(probe.referenceCount(), before + 1);
    }
    EXPECT_EQ(probe.referenceCount(), before);
  }
}

// The static block is counted like any other block but must outlive its references: 1000 empty
// Strings raise the count by exactly 1000, and their end brings it back down.
TEST(StringBlock, SharedEmptyBlockCountsReferencesAndSurvivesThemAll) {
  const void* block = emptyBlock();
  // The temporary counts itself here and in the later readings too, so it cancels out and only the
  // vector's elements remain in the difference.
  std::int32_t before = String().referenceCount();
  {
    std::vector<String> many(1000);
    EXPECT_EQ(String().referenceCount(), before + 1000);
    for (const String& s : many) EXPECT_EQ(s.block(), block);
  }
  EXPECT_EQ(String().referenceCount(), before);
  // Every reference given back, and the block is still there and still empty.
  String again;
  EXPECT_EQ(again.block(), block);
  // Only a lower bound can be checked: other empty Strings alive in the process hold references on
  // the same block.
  EXPECT_GE(again.referenceCount(), 1);
  EXPECT_STREQ(again.text(), "");
}

// Copy construction, assignment, assign and a range that covers the whole source each add a
// reference and copy no bytes. With a, b, c, whole and assigned alive the count is 5.
TEST(StringBlock, CopiesShareTheBlock) {
  String a("hello");
  EXPECT_EQ(a.referenceCount(), 1);
  EXPECT_EQ(a.capacity(), 5u);
  {
    String b(a);
    EXPECT_TRUE(b.sharesBlockWith(a));
    EXPECT_EQ(a.referenceCount(), 2);
    String c;
    c = b;
    EXPECT_EQ(c.block(), a.block());
    EXPECT_EQ(a.referenceCount(), 3);
    // A range from 0 with String::all covers the whole source, so it is shared; a shorter range
    // would need a block of its own.
    String whole(a, 0, String::all);
    EXPECT_EQ(whole.block(), a.block());
    String assigned;
    assigned.assign(a);
    EXPECT_EQ(assigned.block(), a.block());
    EXPECT_EQ(a.referenceCount(), 5);
  }
  // The four sharers ended with the scope, leaving a as the sole owner again.
  EXPECT_EQ(a.referenceCount(), 1);
}

// Assigning a String to itself must not drop the last reference before taking the new one, or the
// text would be freed while still in use. It is tried with one reference, then with two.
TEST(StringBlock, SelfAssignmentChangesNothing) {
  String a("hello");
  // The reference names the same object without writing a = a, which compilers can warn about.
  String& alias = a;
  a = alias;
  EXPECT_EQ(a.referenceCount(), 1);
  EXPECT_EQ(bytesOf(a), "hello");

  String b(a);
  a = alias;
  EXPECT_EQ(a.referenceCount(), 2);
  EXPECT_TRUE(a.sharesBlockWith(b));

  // A move that empties its source would empty the target too when both are one object. The text
  // must stay, and the count must still be 2 for a and b.
  a = std::move(alias);
  EXPECT_EQ(bytesOf(a), "hello");
  EXPECT_EQ(a.referenceCount(), 2);

  a.assign(alias);
  EXPECT_EQ(a.referenceCount(), 2);
  EXPECT_EQ(bytesOf(a), "hello");
}

// A move hands the reference over instead of adding one: the receiver holds the same block with a
// count of 1, and the source falls back to the shared empty block.
TEST(StringBlock, MoveLeavesTheSourceOnTheEmptyBlock) {
  String a("hello");
  const void* block = a.block();
  const std::int32_t emptyBefore = String().referenceCount();

  String b(std::move(a));
  EXPECT_EQ(b.block(), block);
  EXPECT_EQ(b.referenceCount(), 1);
  EXPECT_EQ(a.block(), emptyBlock());  // a moved-from String is empty, not invalid
  // The one extra reference is held by a, which now stands on the empty block; the temporary
  // counts itself in both readings.
  EXPECT_EQ(String().referenceCount(), emptyBefore + 1);

  String c("other");
  // Unlike the move construction above, the target already owns a block here. It gives up "other"
  // and takes over the block of b, whose count stays 1.
  c = std::move(b);
  EXPECT_EQ(c.block(), block);
  EXPECT_EQ(c.referenceCount(), 1);
  EXPECT_EQ(b.block(), emptyBlock());
  EXPECT_EQ(bytesOf(c), "hello");
}

// Appending to a shared block leaves the other owner untouched and moves the writer to a new
// block. "hello" plus "!" needs 6 bytes, but twice the old capacity is 10, so 10 wins; "abc" plus
// "defghij" needs 10 against 6, so the length wins.
TEST(StringBlock, WriteThroughASharerCopiesWithDoubledCapacity) {
  struct Case {
    const char* start;
    const char* added;
    std::uint32_t capacity;  // max(new length, 2 x old capacity)
  };
  const Case cases[] = {
      {"hello", "!", 10},
      {"ab", "cdefgh", 8},
      {"abc", "defghij", 10},
      {"x", "y", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    String a(c.start);
    String b(a);
    b.append(c.added);
    EXPECT_EQ(bytesOf(a), c.start);
    // Back to 1, because b gave up its reference when it took the new block.
    EXPECT_EQ(a.referenceCount(), 1);
    EXPECT_EQ(bytesOf(b), std::string(c.start) + c.added);
    EXPECT_EQ(b.referenceCount(), 1);
    EXPECT_NE(b.block(), a.block());
    EXPECT_EQ(b.capacity(), c.capacity);
  }
}

// A new block made only because the old one is shared, or holds the source,
// doubles the room the text needed, not the room the old block had: each
// such edit would otherwise double the capacity again, however little the
// text grew.
TEST(StringBlock, RepeatedCopyingEditsKeepTheCapacityNearTheLength) {
  struct Case {
    const char* name;
    std::function<void(String&, std::vector<String>&)> edit;
  };
  const Case cases[] = {
      {"s = s + x", [](String& s, std::vector<String>&) { s = s + "x"; }},
      {"s = x + s", [](String& s, std::vector<String>&) { s = "x" + s; }},
      {"keep a copy, then append",
       [](String& s, std::vector<String>& kept) {
         // The kept copy makes the block shared, so the append that follows has to build a new one
         // on each round.
         kept.push_back(s);
         s.append("x");
       }},
      {"insert a byte of itself", [](String& s, std::vector<String>&) { s.insert(0, s, 0, 1); }},
      {"replace a byte by two of itself", [](String& s, std::vector<String>&) { s.replace(0, 1, s, 0, 2); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    String s("abc");
    std::vector<String> kept;
    // Each edit adds one byte. If the old capacity were doubled every time, 3 would become 6 and
    // then 12 at length 5, breaking the limit of 10 on the second edit.
    for (int i = 0; i < 28; ++i) {
      c.edit(s, kept);
      ASSERT_LE(s.capacity(), 2 * s.length()) << "after " << i + 1 << " edits";
    }
    // The replace row also grows by one, since one byte goes out and two come in, so all rows end
    // at 31 bytes.
    EXPECT_EQ(bytesOf(s).size(), 3u + 28u);
  }
}

// An unshared block is reused as long as the result fits, so its address stays the same through
// append, insert and erase. Only a result longer than the capacity brings a new block.
TEST(StringBlock, PrivateBlockWithRoomIsEditedInPlace) {
  String s("hello");
  s.append("!");  // grows to capacity 10
  const void* block = s.block();
  EXPECT_EQ(s.capacity(), 10u);
  s.append("abc");
  // This fills the block to the last byte, 6 + 3 + 1 = 10: an exact fit must still be edited in
  // place.
  s.insert(0, String(">"));
  EXPECT_EQ(s.block(), block);
  EXPECT_EQ(bytesOf(s), ">hello!abc");
  s.erase(1, 5);
  EXPECT_EQ(s.block(), block);
  EXPECT_EQ(bytesOf(s), ">!abc");
  // After the erase the old bytes are still behind the text, so the ending zero has to be written
  // again at the new length of 5.
  EXPECT_EQ(s.text()[s.length()], 0);
  // One more than fits: doubles.
  s.append("123456");
  // The text had 5 bytes and needs 11, one more than the capacity of 10, so the block doubles to
  // 20.
  EXPECT_NE(s.block(), block);
  EXPECT_EQ(s.capacity(), 20u);
  EXPECT_EQ(bytesOf(s), ">!abc123456");
}

// An edit that leaves no text gives up its block for the static one instead of keeping a private
// block of length 0. This holds whether the old block was shared or not.
TEST(StringBlock, ReplaceYieldingNothingReturnsToTheSharedBlock) {
  // Just the address is kept; the temporary's reference is gone at once, which is fine because the
  // static block stays.
  const void* empty = emptyBlock();
  struct Case {
    const char* name;
    std::function<void(String&)> edit;
  };
  const Case cases[] = {
      {"erase all", [](String& s) { s.erase(0); }},
      {"replace all by nothing", [](String& s) { s.replace(0, String::all, String()); }},
      {"resize 0", [](String& s) { s.resize(0); }},
      {"assign empty range", [](String& s) { s.assign(String("xyz"), 1, 0); }},
      {"replaceAll of the whole", [](String& s) { s.replaceAll(String("hello"), String()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool shared : {false, true}) {
      String s("hello");
      String other;
      if (shared) other = s;
      c.edit(s);
      EXPECT_EQ(s.block(), empty);
      EXPECT_EQ(s.length(), 0u);
      EXPECT_STREQ(s.text(), "");
      if (shared) {
        EXPECT_EQ(bytesOf(other), "hello");
        // The remaining count of 1 shows that s released its reference on the old block.
        EXPECT_EQ(other.referenceCount(), 1);
      }
    }
  }
}

// Target and source are the same String in these rows, so an edit in place could overwrite bytes
// it still has to read. insert(1, s) on "abc" must give "a", then the old "abc", then "bc".
TEST(StringBlock, SourceInsideTheTargetIsCopiedFirst) {
  struct Case {
    const char* name;
    std::function<void(String&)> edit;
    const char* expected;
  };
  const Case cases[] = {
      {"append itself", [](String& s) { s.append(s); }, "abcabc"},
      {"+= itself", [](String& s) { s += s; }, "abcabc"},
      {"insert itself", [](String& s) { s.insert(1, s); }, "aabcbc"},
      {"replace by a part of itself", [](String& s) { s.replace(0, 1, s, 1, 2); }, "bcbc"},
      {"assign a part of itself", [](String& s) { s.assign(s, 1, 1); }, "b"},
      {"replaceAll with itself", [](String& s) { s.replaceAll(String("b"), s); }, "aabcc"},
      {"replaceAll of itself", [](String& s) { s.replaceAll(s, String("xy")); }, "xy"},
      {"replaceAll of itself by itself", [](String& s) { s.replaceAll(s, s); }, "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both a block with no room and one with plenty: the room must not tempt
    // an in-place edit that reads bytes it has already moved.
    for (std::uint32_t room : {0u, 64u}) {
      String s;
      // Reserving before the append puts "abc" into a block of capacity 64; without it the append
      // to an empty String makes a block of exactly 3.
      if (room) s.reserve(room);
      s.append("abc");
      // With a single owner, sharing cannot be the reason for a copy in the edit below, only the
      // overlap of source and target.
      EXPECT_EQ(s.referenceCount(), 1);
      const std::uint32_t oldCapacity = s.capacity();
      c.edit(s);
      EXPECT_EQ(bytesOf(s), c.expected);
      EXPECT_EQ(s.text()[s.length()], 0);
      if (std::string(c.name) == "append itself") {
        // The block with no room grows by doubling; the one with room was
        // copied only for the source, and doubles the new length.
        EXPECT_EQ(s.capacity(), std::max<std::uint32_t>(6, 2 * std::min<std::uint32_t>(oldCapacity, 6)));
        // Without room the old capacity is 3, so max(6, 2 x 3) gives 6; with 64 reserved it is
        // max(6, 2 x 6) = 12, far below twice 64.
        EXPECT_EQ(s.capacity(), room ? 12u : 6u);
      }
    }
  }
}

// Positions and counts are cut to the text they apply to: erase(2, 100) on "hello" removes the 3
// bytes left, and a start past the end counts as the end, so replace(9, 1, "!") appends.
TEST(StringBlock, EditingOperations) {
  const String world("world");
  struct Case {
    const char* name;
    std::function<void(String&)> edit;
    const char* expected;
  };
  const Case cases[] = {
      {"erase middle", [](String& s) { s.erase(1, 2); }, "hlo"},
      {"erase to end", [](String& s) { s.erase(3); }, "hel"},
      {"erase more than there is", [](String& s) { s.erase(2, 100); }, "he"},
      {"erase nothing at the end", [](String& s) { s.erase(5, 3); }, "hello"},
      {"insert at start", [](String& s) { s.insert(0, String("ab")); }, "abhello"},
      {"insert at end", [](String& s) { s.insert(5, String("x")); }, "hellox"},
      {"insert a range", [&](String& s) { s.insert(2, world, 1, 2); }, "heorllo"},
      {"insert a range past its end", [&](String& s) { s.insert(2, world, 3, 50); }, "heldllo"},
      {"append a range", [&](String& s) { s.append(world, 4); }, "hellod"},
      {"replace shorter", [](String& s) { s.replace(1, 3, String("XY")); }, "hXYo"},
      {"replace longer", [](String& s) { s.replace(1, 1, String("EEE")); }, "hEEEllo"},
      {"replace count past the end", [](String& s) { s.replace(3, String::all, String("p!")); }, "help!"},
      {"resize down", [](String& s) { s.resize(3); }, "hel"},
      {"resize up", [](String& s) { s.resize(7, '.'); }, "hello.."},
      {"resize same", [](String& s) { s.resize(5, '.'); }, "hello"},
      {"appendFill", [](String& s) { s.appendFill(3, 'z'); }, "hellozzz"},
      {"appendFill none", [](String& s) { s.appendFill(0, 'z'); }, "hello"},
      {"assign a range", [&](String& s) { s.assign(world, 1, 3); }, "orl"},
      {"assign a range past its end", [&](String& s) { s.assign(world, 2, 99); }, "rld"},
      {"assign text", [](String& s) { s = "text"; }, "text"},
      {"toUpper", [](String& s) { s.toUpper(); }, "HELLO"},
      {"toLower", [](String& s) {
         s = "MiXeD 1!";
         s.toLower();
       },
       "mixed 1!"},
      // Positions past the end are limited instead of writing outside the block.
      {"erase from past the end", [](String& s) { s.erase(10, 2); }, "hello"},
      {"replace from past the end", [](String& s) { s.replace(9, 1, String("!")); }, "hello!"},
      {"range from past the source's end", [&](String& s) { s.append(world, 9, 2); }, "hello"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row runs on a fresh "hello", first as sole owner and then with a second owner, because
    // the two cases take different ways through the edit. The second owner must keep its text.
    for (bool shared : {false, true}) {
      String s("hello");
      String other;
      if (shared) other = s;
      c.edit(s);
      EXPECT_EQ(bytesOf(s), c.expected);
      EXPECT_EQ(s.text()[s.length()], 0);
      // The length may reach the capacity but not pass it; the ending zero checked above is not
      // counted in either.
      EXPECT_LE(s.length(), s.capacity());
      if (shared) {
        EXPECT_EQ(bytesOf(other), "hello");
      }
    }
  }
}

// The returned address lies in the block as it is after the edit. A pointer taken before may be
// stale, since the edit can move the text.
TEST(StringBlock, ReplaceReturnsTheAddressOfItsPosition) {
  String s("hello");
  // Going from 5 to 6 bytes exceeds the capacity of 5, so this call changes blocks and its result
  // must point into the new one.
  char* at = s.replace(2, 1, String("LL"));
  EXPECT_EQ(at, s.text() + 2);
  EXPECT_EQ(bytesOf(s), "heLLlo");
  // Position 6 is the length, so nothing is replaced and the "!" is appended; the result points at
  // the new byte.
  at = s.replace(6, 0, String("!"));
  EXPECT_EQ(at, s.text() + 6);
  EXPECT_EQ(*at, '!');
}

// The count is limited to what follows the position: (4, 10) gives "o", and a start equal to the
// length gives an empty text.
TEST(StringBlock, Substr) {
  const String s("hello");
  struct Case {
    std::uint32_t pos, count;
    const char* expected;
  };
  const Case cases[] = {
      {1, 3, "ell"}, {2, String::all, "llo"}, {0, 2, "he"}, {4, 10, "o"}, {5, 1, ""}, {0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pos << "," << c.count);
    EXPECT_EQ(bytesOf(s.substr(c.pos, c.count)), c.expected);
  }
  // The whole of it needs no new block.
  EXPECT_EQ(s.substr(0).block(), s.block());
}

// A count or range is cut to the text, and a start past its end gives an empty String, for C text
// and for a String source alike.
TEST(StringBlock, ConstructorsFromTextAndRanges) {
  static const char text[] = "hello world";
  const String source("hello world");
  struct Case {
    const char* name;
    String made;
    const char* expected;
  };
  const Case cases[] = {
      {"text", String(text), "hello world"},
      {"text, count", String(text, 5u), "hello"},
      {"text, count past its end", String(text, 500u), "hello world"},
      {"text range", String(text, 6u, 3u), "wor"},
      {"text range past its end", String(text, 6u, 99u), "world"},
      {"text range from past its end", String(text, 99u, 2u), ""},
      {"String range", String(source, 6, 3), "wor"},
      {"String range past its end", String(source, 2, 99), "llo world"},
      {"String range from past its end", String(source, 20, 1), ""},
      {"filled", String::allocateFilled(4, '*'), "****"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(bytesOf(c.made), c.expected);
    EXPECT_EQ(c.made.text()[c.made.length()], 0);
    // Blocks built from text are exactly as large as their text.
    EXPECT_EQ(c.made.capacity(), c.made.length());
  }
}

// Reserving sets the capacity exactly, up or down. It gives an empty String a private block, cuts
// a text longer than the new room, and with 0 returns to the static block.
TEST(StringBlock, Reserve) {
  String s;
  s.reserve(128);
  EXPECT_EQ(s.capacity(), 128u);
  EXPECT_EQ(s.length(), 0u);
  EXPECT_STREQ(s.text(), "");
  const void* block = s.block();
  // 32 appends of 4 bytes fill exactly the 128 reserved, so the address must not change even on
  // the last one.
  for (int i = 0; i < 32; ++i) s.append("abcd");
  EXPECT_EQ(s.block(), block);
  EXPECT_EQ(s.length(), 128u);

  String t("hello");
  String keep(t);
  // Room for 2 bytes keeps only "he". The block is shared with keep, so the cut has to happen in a
  // new block.
  t.reserve(2);
  EXPECT_EQ(bytesOf(t), "he");
  EXPECT_EQ(t.capacity(), 2u);
  EXPECT_EQ(bytesOf(keep), "hello");
  EXPECT_EQ(keep.referenceCount(), 1);

  t.reserve(0);
  EXPECT_EQ(t.block(), emptyBlock());
}

TEST(StringBlock, UnshareAndWritableText) {
  String a("hello");
  const void* block = a.block();
  a.unshare();  // private already: nothing to do
  EXPECT_EQ(a.block(), block);

  String b(a);
  b.unshare();
  EXPECT_NE(b.block(), a.block());
  // Unsharing copies into a block as large as the text, with none of the doubling that an append
  // brings.
  EXPECT_EQ(b.capacity(), b.length());
  EXPECT_EQ(a.referenceCount(), 1);
  EXPECT_EQ(b.referenceCount(), 1);

  String c(a);
  // The call gives c a block of its own before handing out the pointer; otherwise the write below
  // would show up in a as well.
  char* p = c.writableText();
  p[0] = 'j';
  EXPECT_EQ(bytesOf(c), "jello");
  EXPECT_EQ(bytesOf(a), "hello");
  // The String that asked for write access is the one that moves; a keeps the block it had from
  // the start.
  EXPECT_EQ(a.block(), block);
  // A private block is written where it is.
  EXPECT_EQ(a.writableText(), a.text());
}

TEST(StringBlock, CaseConversionUnsharesAndLeavesHighBytes) {
  // The z ends the hex escape because it is no hex digit; a letter from a to f there would have
  // been read as part of it.
  String a("Abc\xC9z");
  String b(a);
  // The block is shared with a, so the conversion copies first, and the returned pointer must be
  // into the new block.
  char* upper = b.toUpper();
  EXPECT_EQ(upper, b.text());
  // The C locale maps ASCII letters only.
  EXPECT_EQ(bytesOf(b), "ABC\xC9Z");
  EXPECT_EQ(bytesOf(a), "Abc\xC9z");
  String c(a);
  c.toLower();
  EXPECT_EQ(bytesOf(c), "abc\xC9z");
  String empty;
  // Nothing is there to convert, so the call must not exchange the static block for a private one.
  EXPECT_STREQ(empty.toUpper(), "");
  EXPECT_EQ(empty.block(), emptyBlock());
}

// The count is limited to the bytes after the position, and the result tells how many were copied:
// 10 from position 3 of "hello" copies 2. From the end or beyond it copies none.
TEST(StringBlock, CopyOut) {
  const String s("hello");
  struct Case {
    std::uint32_t count, pos, copied;
    const char* expected;  // the buffer afterwards, '#' where nothing was written
  };
  const Case cases[] = {
      {3, 1, 3, "ell#####"}, {10, 3, 2, "lo######"}, {5, 0, 5, "hello###"}, {2, 5, 0, "########"},
      {2, 9, 0, "########"}, {0, 0, 0, "########"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << "," << c.pos);
    // Eight marks and a zero: the marks left after the copied bytes show that copy adds no ending
    // zero of its own.
    char buffer[9] = "########";
    EXPECT_EQ(s.copy(buffer, c.count, c.pos), c.copied);
    EXPECT_STREQ(buffer, c.expected);
  }
}

TEST(StringBlock, Concatenation) {
  const String a("foo");
  const String b("bar");
  EXPECT_EQ(bytesOf(a + b), "foobar");
  EXPECT_EQ(bytesOf(a + "baz"), "foobaz");
  EXPECT_EQ(bytesOf("pre" + b), "prebar");
  EXPECT_EQ(bytesOf(String() + ""), "");
  EXPECT_EQ(bytesOf(a), "foo");
  // The sums above got blocks of their own, so no reference on a is left over.
  EXPECT_EQ(a.referenceCount(), 1);
  String c(a);
  // c shares its block with a at this point, so += has to copy before it adds.
  c += b;
  EXPECT_EQ(bytesOf(c), "foobar");
  EXPECT_EQ(bytesOf(a), "foo");
}

}  // namespace
