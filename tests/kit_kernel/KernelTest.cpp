#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "kit/kernel/OdAnsiString.h"
#include "kit/kernel/OdArray.h"
#include "kit/kernel/OdCharMapper.h"
#include "kit/kernel/OdError.h"
#include "kit/kernel/OdSmallObjectPool.h"
#include "kit/kernel/OdStreamBuf.h"
#include "kit/kernel/OdString.h"
#include "kit/kernel/RxObject.h"

TEST(OdString, DefaultConversionKeepsEveryByte) {
  std::string bytes;
  for (int i = 1; i < 256; ++i) bytes += static_cast<char>(i);
  OdString wide(bytes.c_str());
  ASSERT_EQ(wide.getLength(), 255);
  for (int i = 1; i < 256; ++i) EXPECT_EQ(wide[i - 1], static_cast<OdChar>(i));
  EXPECT_EQ(OdAnsiString(wide).str(), bytes);
  // A character beyond 255 has no byte of its own.
  EXPECT_EQ(OdAnsiString(OdString(L"a\u20ACb")).str(), "a?b");
}

TEST(OdString, CaseMappingCoversLatinGreekAndCyrillic) {
  OdString s(L"straße élan ωμέγα привет");
  s.makeUpper();
  EXPECT_EQ(s, OdString(L"STRAßE ÉLAN ΩΜΈΓΑ ПРИВЕТ"));
  EXPECT_EQ(OdString(L"ÉLAN Ω").makeLower(), OdString(L"élan ω"));
  EXPECT_EQ(OdString(L"Привет").iCompare(L"ПРИВЕТ"), 0);
  EXPECT_LT(OdString(L"abc").iCompare(L"ABD"), 0);
  EXPECT_GT(OdString(L"abcd").iCompare(L"ABC"), 0);
}

TEST(OdString, EditingOperations) {
  OdString s(L"  a.b.c  ");
  EXPECT_EQ(OdString(s).trim(), OdString(L"a.b.c"));
  EXPECT_EQ(OdString(s).trimLeft(), OdString(L"a.b.c  "));
  OdString t(L"a.b.c");
  EXPECT_EQ(t.find(L'.'), 1);
  EXPECT_EQ(t.find(L'.', 2), 3);
  EXPECT_EQ(t.reverseFind(L'.'), 3);
  EXPECT_EQ(t.find(L"x"), -1);
  EXPECT_EQ(t.left(1), OdString(L"a"));
  EXPECT_EQ(t.right(1), OdString(L"c"));
  EXPECT_EQ(t.mid(2), OdString(L"b.c"));
  EXPECT_EQ(t.mid(2, 1), OdString(L"b"));
  EXPECT_EQ(t.mid(99), OdString());
  EXPECT_EQ(t.left(-1), OdString());
  EXPECT_EQ(t.replace(L".", L"::"), 2);
  EXPECT_EQ(t, OdString(L"a::b::c"));
  EXPECT_EQ(t.replace(L"", L"x"), 0);
  EXPECT_EQ(OdString().format(L"%d-%ls-%s-%.2f", 7, L"w", "n", 1.5), OdString(L"7-w-n-1.50"));
  EXPECT_EQ(OdString(L"x") + L"y" + OdString("z"), OdString(L"xyz"));
}

TEST(OdCharMapper, Utf8RoundTripAndBadBytes) {
  OdString s(L"Grüße \u4E2D\U0001F600");
  std::string utf8 = OdCharMapper::wideToUtf8(s);
  EXPECT_EQ(utf8, "Gr\xC3\xBC\xC3\x9F" "e \xE4\xB8\xAD\xF0\x9F\x98\x80");
  EXPECT_EQ(OdCharMapper::utf8ToWide(utf8), s);
  EXPECT_TRUE(OdCharMapper::isValidUtf8(utf8.data(), utf8.size()));
  // A lone continuation byte, an overlong form and a truncated sequence each become U+FFFD.
  OdString bad = OdCharMapper::utf8ToWide(std::string("a\x80" "b\xC0\xAF" "c\xE4\xB8"));
  EXPECT_EQ(bad, OdString(L"a\uFFFDb\uFFFD\uFFFDc\uFFFD\uFFFD"));
}

TEST(OdCharMapper, CodePages) {
  EXPECT_EQ(OdCharMapper::codepageDescToId(L"ANSI_1252"), CP_ANSI_1252);
  EXPECT_EQ(OdCharMapper::codepageDescToId(L"ansi_1251"), CP_ANSI_1251);
  EXPECT_EQ(OdCharMapper::codepageDescToId(L"nonsense"), CP_UNDEFINED);
  EXPECT_EQ(OdCharMapper::codepageIdToDesc(CP_UTF_8), OdString(L"UTF_8"));
  EXPECT_EQ(OdCharMapper::toWide("\x80", 1, CP_ANSI_1252), OdString(L"\u20AC"));
  EXPECT_EQ(OdCharMapper::toWide("\xCF\xF0\xE8", 3, CP_ANSI_1251), OdString(L"При"));
  EXPECT_EQ(OdCharMapper::toWide("\x93\xfa", 2, CP_ANSI_932), OdString(L"\u65E5"));
  EXPECT_EQ(OdCharMapper::fromWide(OdString(L"\u20AC"), CP_ANSI_1252), "\x80");
  EXPECT_EQ(OdString("\xE9", CP_ANSI_1252), OdString(L"é"));
}

TEST(OdArray, BoundsAreChecked) {
  OdArray<int> a{1, 2, 3};
  a.append(4);
  EXPECT_EQ(a.size(), 4u);
  EXPECT_TRUE(a.contains(3));
  OdArray<int>::size_type at = 0;
  EXPECT_TRUE(a.find(4, at));
  EXPECT_EQ(at, 3u);
  a.removeAt(0);
  EXPECT_EQ(a.first(), 2);
  EXPECT_THROW(a[3], OdError);
  EXPECT_THROW(OdArray<int>().last(), OdError);
  EXPECT_THROW(a.insertAt(9, 1), OdError);
}

namespace {
class Animal : public OdRxObject {
 public:
  ODRX_DECLARE_MEMBERS(Animal)
  static int alive;
  Animal() { ++alive; }
  ~Animal() override { --alive; }
};
class Dog : public Animal {
 public:
  ODRX_DECLARE_MEMBERS(Dog)
};
class Stone : public OdRxObject {
 public:
  ODRX_DECLARE_MEMBERS(Stone)
};
// A C++ class of its own without a run-time class of its own: its isA() is Dog's.
class Puppy : public Dog {};
int Animal::alive = 0;
ODRX_DEFINE_MEMBERS(Animal, OdRxObject, L"ANIMAL")
ODRX_DEFINE_MEMBERS(Dog, Animal, L"DOG")
ODRX_DEFINE_MEMBERS(Stone, OdRxObject, L"")
}  // namespace

TEST(OdRxObject, ReferenceCountingAndRunTimeClasses) {
  {
    OdSmartPtr<Dog> dog = Dog::createObject();
    EXPECT_EQ(Animal::alive, 1);
    OdSmartPtr<Animal> animal = dog;  // up-cast
    EXPECT_EQ(dog->numRefs(), 2);
    OdRxObjectPtr any = animal;
    EXPECT_TRUE(any->isKindOf(Animal::desc()));
    EXPECT_TRUE(any->isA() == Dog::desc());
    EXPECT_FALSE(any->isKindOf(Stone::desc()));
    EXPECT_FALSE(Animal::cast(any).isNull());
    EXPECT_TRUE(Stone::cast(any).isNull());
    OdSmartPtr<Dog> back = any;  // checked down-cast
    EXPECT_EQ(back.get(), dog.get());
    EXPECT_THROW(OdSmartPtr<Stone> wrong = any, OdError);
    EXPECT_EQ(OdRxClass::findByDxfName(L"DOG"), Dog::desc());
    EXPECT_EQ(Dog::desc()->name(), OdString(L"Dog"));
    EXPECT_FALSE(Dog::desc()->create().isNull());
  }
  EXPECT_EQ(Animal::alive, 0);
  {
    OdStaticRxObject<Dog> onStack;
    OdSmartPtr<Dog> p(&onStack);
    p.release();  // must not delete a stack object
    EXPECT_EQ(Animal::alive, 1);
  }
  EXPECT_EQ(Animal::alive, 0);
  OdSmartPtr<Dog> empty;
  EXPECT_THROW(empty->numRefs(), OdError);
}

// The cast that spares the type search for objects of exactly the asked type (or of a class
// derived from it that it is told) answers as dynamic_cast does for every object: of the type,
// derived from it (with or without a run-time class of its own), of an unrelated type, and none.
TEST(OdRxObject, ExactTypeCastAnswersAsDynamicCast) {
  OdSmartPtr<Dog> dog = Dog::createObject();
  OdSmartPtr<Animal> animal = Animal::createObject();
  OdSmartPtr<Stone> stone = Stone::createObject();
  OdSmartPtr<Puppy> puppy(new Puppy);
  OdStaticRxObject<Dog> onStack;
  const OdRxObject* objects[] = {dog.get(), animal.get(), stone.get(), puppy.get(), &onStack, nullptr};
  for (const OdRxObject* o : objects) {
    EXPECT_EQ(odDynamicCast<const Dog>(o), dynamic_cast<const Dog*>(o));
    EXPECT_EQ(odDynamicCast<const Animal>(o), dynamic_cast<const Animal*>(o));
    EXPECT_EQ(odDynamicCast<const Puppy>(o), dynamic_cast<const Puppy*>(o));
    EXPECT_EQ(odDynamicCast<const Stone>(o), dynamic_cast<const Stone*>(o));
    // Told the class the objects mostly are, for a cast to a class above it.
    EXPECT_EQ((odDynamicCast<const Animal, const Dog>(o)), dynamic_cast<const Animal*>(o));
    EXPECT_EQ((odDynamicCast<const OdRxObject, const Puppy>(o)), dynamic_cast<const OdRxObject*>(o));
  }
  // From a class of the hierarchy, and to a class that is no kit object's.
  const Animal* asAnimal = puppy.get();
  EXPECT_EQ(odDynamicCast<const Puppy>(asAnimal), puppy.get());
  EXPECT_EQ(odDynamicCast<const Dog>(static_cast<const Animal*>(animal.get())), nullptr);
  EXPECT_EQ(odDynamicCast<const std::exception>(asAnimal), nullptr);
}

// Chunks of the small-object pool made on several threads at once and freed on others (as a
// reader makes a database's objects on worker threads that end before the database is freed)
// are each handed to one holder at a time: what a holder writes stays until it frees the chunk.
TEST(OdSmallObjectPool, ThreadsMakingAndFreeingAtOnceNeverShareAChunk) {
  struct Chunk {
    unsigned char* p;
    size_t size;
    unsigned char mark;
  };
  constexpr int kThreads = 6;
  constexpr int kRounds = 3;
  std::vector<std::vector<Chunk>> made(kThreads);
  auto check = [](const Chunk& c) {
    for (size_t k = 0; k < c.size; ++k)
      if (c.p[k] != c.mark) return false;
    return true;
  };
  for (int round = 0; round < kRounds; ++round) {
    std::vector<std::thread> threads;
    std::vector<int> bad(kThreads, 0);
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] {
        // Each thread makes chunks of many sizes, freeing every third at once (into the
        // thread's own cache, for its next chunks) and keeping the rest.
        std::vector<Chunk>& mine = made[t];
        std::vector<Chunk> kept;
        for (int i = 0; i < 3000; ++i) {
          const size_t size = 8 + (i * 37 + t * 11) % 200;
          Chunk c{static_cast<unsigned char*>(OdSmallObjectPool::allocate(size)), size,
                  static_cast<unsigned char>(1 + (t * 31 + i) % 250)};
          std::memset(c.p, c.mark, size);
          if (i % 3 == 0) {
            bad[t] += !check(c);
            OdSmallObjectPool::release(c.p, c.size);
          } else {
            kept.push_back(c);
          }
        }
        for (const Chunk& c : kept) bad[t] += !check(c);
        mine.insert(mine.end(), kept.begin(), kept.end());
      });
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(bad[t], 0) << "round " << round << " thread " << t;
    // The threads have ended: their chunks are freed here, on another thread than made them,
    // every other round (the rest stay held while the next round makes more).
    for (std::vector<Chunk>& list : made) {
      for (const Chunk& c : list) ASSERT_TRUE(check(c)) << "round " << round;
      if (round % 2 == 0) continue;
      for (const Chunk& c : list) OdSmallObjectPool::release(c.p, c.size);
      list.clear();
    }
  }
  for (std::vector<Chunk>& list : made)
    for (const Chunk& c : list) OdSmallObjectPool::release(c.p, c.size);
}

TEST(OdError, DescriptionNamesTheCodeAndTheDetail) {
  EXPECT_EQ(OdError(eFileNotFound, L"a.dxf").description(), OdString(L"File not found: a.dxf"));
  EXPECT_EQ(OdError(OdString(L"Something odd")).description(), OdString(L"Something odd"));
  EXPECT_STREQ(OdError(eInvalidInput).what(), "Invalid input");
}

TEST(OdStreamBuf, FilesAndMemory) {
  OdString name = OdString(KV_BINARY_DIR "/stream_test_\xC3\xA9.bin");
  {
    auto out = OdWrFileBuf::createObject(name);
    out->putBytes("hello", 5);
    out->putByte('!');
    out->close();
  }
  auto in = OdRdFileBuf::createObject(name);
  EXPECT_EQ(in->length(), 6u);
  char buf[6];
  in->getBytes(buf, 6);
  EXPECT_EQ(std::string(buf, 6), "hello!");
  EXPECT_TRUE(in->isEof());
  EXPECT_THROW(in->getByte(), OdError);
  EXPECT_THROW(OdRdFileBuf::createObject(L"/nonexistent/file.dxf"), OdError);
  EXPECT_THROW(OdWrFileBuf::createObject(L"/nonexistent/dir/file.dxf"), OdError);
  auto mem = OdMemoryStream::createObject({});
  mem->putBytes("abc", 3);
  mem->rewind();
  EXPECT_EQ(mem->getByte(), 'a');
  std::remove(odFileNameBytes(name).c_str());
}

// A file is read whole whatever its size (mapped, or read where its size is not told); its bytes
// are those it had when opened even when a new file takes its name.
TEST(OdStreamBuf, ReadFilesHoldEveryByte) {
  const std::string name = KV_BINARY_DIR "/stream_read_test.bin";
  for (size_t size : {size_t(0), size_t(1), size_t(4095), size_t(4096), size_t(4097), size_t(200001)}) {
    SCOPED_TRACE(size);
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7919) >> 3);
    {
      std::ofstream out(name, std::ios::binary | std::ios::trunc);
      out << bytes;
    }
    auto in = OdRdFileBuf::createObject(OdString(name.c_str()));
    ASSERT_EQ(in->length(), size);
    EXPECT_EQ(std::string(in->data().data(), in->data().size()), bytes);
    if (size > 2) {
      in->seek(-2, OdDb::kSeekFromEnd);
      char tail[2];
      in->getBytes(tail, 2);
      EXPECT_EQ(std::string(tail, 2), bytes.substr(size - 2));
      EXPECT_TRUE(in->isEof());
    }
    in->seek(0, OdDb::kSeekFromEnd);
    EXPECT_THROW(in->getByte(), OdError);
    // Reopened on another file, the stream holds that one.
    in->open(OdString(KV_BINARY_DIR "/CMakeCache.txt"));
    EXPECT_GT(in->length(), 0u);
    EXPECT_EQ(in->tell(), 0u);
  }
  // Replaced under its name after it was opened: the stream keeps what it opened.
  {
    std::ofstream(name, std::ios::binary | std::ios::trunc) << "first contents";
  }
  auto kept = OdRdFileBuf::createObject(OdString(name.c_str()));
  const std::string replacement = name + ".new";
  std::ofstream(replacement, std::ios::binary | std::ios::trunc) << "second";
  ASSERT_EQ(std::rename(replacement.c_str(), name.c_str()), 0);
  EXPECT_EQ(std::string(kept->data().data(), kept->data().size()), "first contents");
  std::remove(name.c_str());
  // A file whose size the system does not tell is read to its end.
  auto status = OdRdFileBuf::createObject(L"/proc/self/status");
  EXPECT_NE(std::string(status->data().data(), status->data().size()).find("VmRSS"), std::string::npos);
}

// A file written whole replaces a file of that name, but a pipe (or a device such as /dev/null)
// is written in place and stays what it is: a file renamed over it would take its place. A link
// stays a link; the file it names is replaced.
TEST(OdStreamBuf, WholeFilesReplaceFilesButNotPipesOrLinks) {
  const std::string folder = KV_BINARY_DIR "/stream_whole_test";
  ::mkdir(folder.c_str(), 0755);
  const std::string file = folder + "/plain.bin", pipe = folder + "/pipe.bin";
  std::remove(file.c_str());
  std::remove(pipe.c_str());
  auto write = [](const char* text) {
    return [text](OdStreamBuf& out) { out.putBytes(text, static_cast<OdUInt32>(std::strlen(text))); };
  };
  odWriteFileReplacing(OdString(file.c_str()), write("first"));
  odWriteFileReplacing(OdString(file.c_str()), write("second"));
  auto in = OdRdFileBuf::createObject(OdString(file.c_str()));
  EXPECT_EQ(in->length(), 6u);

  const std::string link = folder + "/link.bin";
  std::remove(link.c_str());
  ASSERT_EQ(::symlink("plain.bin", link.c_str()), 0);
  odWriteFileReplacing(OdString(link.c_str()), write("through the link"));
  struct stat linkStat {};
  ASSERT_EQ(::lstat(link.c_str(), &linkStat), 0);
  EXPECT_TRUE(S_ISLNK(linkStat.st_mode));
  EXPECT_EQ(OdRdFileBuf::createObject(OdString(file.c_str()))->length(), 16u);
  std::remove(link.c_str());

  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  // A reader that does not wait, so that the writer can open the pipe and its few bytes fit.
  const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  odWriteFileReplacing(OdString(pipe.c_str()), write("through the pipe"));
  char buffer[64] = {};
  const ssize_t got = ::read(reader, buffer, sizeof(buffer));
  ::close(reader);
  EXPECT_EQ(std::string(buffer, got > 0 ? static_cast<size_t>(got) : 0), "through the pipe");
  struct stat st {};
  ASSERT_EQ(::lstat(pipe.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  std::remove(file.c_str());
  std::remove(pipe.c_str());
  ::rmdir(folder.c_str());
}
